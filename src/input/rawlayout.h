// The layout of the sectors of a raw range, read from their headers before the range is scanned
// in stretches on several threads: which of them are of Form 2 (what the offset of a byte in a
// file of the disc counts of the sectors before it) and the first that holds no data (which the
// one warning of the range's scan names), both known to every stretch at once.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>

#include "input/form2sectors.h"
#include "input/input.h"
#include "util/result.h"

namespace quorvel {

struct RawLayout {
  Form2Sectors forms;
  std::optional<std::uint64_t> firstNoData;  // the number of the first sector with no data
};

// Reads the header of every sector of the raw range `range` of `file` (which stays the
// caller's), a block of sectors at a time on up to `threads` threads.
Result<RawLayout> readRawLayout(std::FILE* file, const PartRange& range, unsigned threads);

// Reads the layouts of the raw ranges of `input` of more than `bytes` bytes, which are then
// scanned in stretches (scanUnits); the failure to read one.
Status readRawLayouts(Input& input, std::uint64_t bytes, unsigned threads);

}  // namespace quorvel
