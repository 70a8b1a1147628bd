// The look for a known type where no vector kernel is built: eight words at a time through a
// table, without a branch for each (most hold no type, and which do follows no pattern a branch
// predictor could learn), then the plain loop.
#include <array>
#include <cstddef>

#include "unpack/streamformat.h"
#include "unpack/typescan.h"

namespace quorvel {
namespace {

constexpr std::array<std::uint8_t, 256> kIsType = [] {
  std::array<std::uint8_t, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    table[byte] = isStreamType(static_cast<std::uint8_t>(byte)) ? 1 : 0;
  }
  return table;
}();

}  // namespace

const std::uint8_t* findStreamType(const std::uint8_t* from, const std::uint8_t* to) {
  const auto bytes = static_cast<std::size_t>(to - from);
  std::size_t at = 0;
  for (; at + 32 <= bytes; at += 32) {
    const std::uint8_t* const words = from + at;
    const unsigned any = kIsType[words[0]] | kIsType[words[4]] | kIsType[words[8]] |
                         kIsType[words[12]] | kIsType[words[16]] | kIsType[words[20]] |
                         kIsType[words[24]] | kIsType[words[28]];
    if (any != 0) break;
  }
  return findStreamTypePlain(from + at, to);
}

}  // namespace quorvel
