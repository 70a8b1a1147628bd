// The RLE streams of the BIOS: a flag byte a step; with bit 7 set, the next byte repeated
// (flag & 0x7F) + 3 times (a run, 3 to 130 bytes); clear, the next (flag & 0x7F) + 1 bytes as
// they are (literals, 1 to 128 of them).
#pragma once

#include <cstdint>
#include <span>

#include "unpack/packedinput.h"
#include "unpack/streamformat.h"

namespace quorvel {

inline constexpr std::uint32_t kRleLongestRun = 130;
inline constexpr std::uint32_t kRleLongestLiterals = 128;

// One step of an RLE stream, from its flag byte.
struct RleStep {
  bool run = false;
  std::uint32_t length = 0;  // of the bytes it yields
  std::uint32_t packed = 0;  // of its bytes, the flag's included

  explicit RleStep(std::uint8_t flag)
      : run((flag & 0x80) != 0),
        length(run ? (flag & 0x7Fu) + 3 : (flag & 0x7Fu) + 1),
        packed(run ? 2 : length + 1) {}
};

// Whether an encoder writes step `next` straight after `last` (StreamRules::kEncoded): literals
// after literals only when the first are the longest, a run of the same byte after a run only
// when the first is the longest. `lastByte` and `nextByte` are the bytes of runs.
inline bool rleEncoderWrites(const RleStep& last, std::uint8_t lastByte, const RleStep& next,
                             std::uint8_t nextByte) {
  if (last.run != next.run) return true;
  if (!last.run) return last.length == kRleLongestLiterals;
  return last.length == kRleLongestRun || lastByte != nextByte;
}

// Decodes the data after an RLE header from `in` into `out`, whose size is the size the header
// claims: sound when the steps yield exactly that many bytes (and, under kEncoded, each step is
// one an encoder writes after the one before). Nothing past the last step is read.
DecodeResult decodeRle(PackedInput& in, std::span<std::uint8_t> out, StreamRules rules);

}  // namespace quorvel
