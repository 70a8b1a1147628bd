// The pointers to the start of a compressed stream ("-unpack"): every place that holds the
// offset of its header under a reading of the base (the one given, or the file's header's); a
// stream has no text to walk, and a value that holds a stream's very start is seldom chance.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pointers/filewindow.h"
#include "text/textpointers.h"
#include "util/result.h"

namespace quorvel {

// The pointers to the stream whose header lies at `start` of the file `window` reads, by their
// offsets; a notice, and none searched for, where the setup knows no base.
Result<PointerReport> findStreamPointers(const PointerSetup& setup, FileWindow& window,
                                         std::uint64_t start);

// The number of pointers to each of the streams at `starts`, in one pass over the file; zeros
// where the setup knows no base.
Result<std::vector<std::uint64_t>> countStreamPointers(const PointerSetup& setup,
                                                       FileWindow& window,
                                                       std::span<const std::uint64_t> starts);

// The lines a report of a hit in a stream gains: the base's source where a header gave it, then
// a "Pointer: ..." line for each or "Pointers: none found.".
std::string streamPointerReportText(const PointerReport& report, const PointerSetup& setup);

}  // namespace quorvel
