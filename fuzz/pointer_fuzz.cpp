// libFuzzer target of the pointer search. Invariant: for any data, any pair of differences of the
// relative search and any values of the exact search (few, through the vector filters, or many,
// through the bitmap), every implementation this processor runs and searchPointers find what
// the reference finds, over any stretch of the data: the same pointers, no more, no fewer.
//
// Input: bytes 0 to 7 the two differences (32 bits each, little-endian; 0 leaves the relative
// search out), byte 8 the number of ranges of values (0 to 255: more than 8 runs of low bytes
// take the keys of the high byte alone, and those of more than 8 high bytes the bitmap), bytes 9
// and 10 where the searched stretch starts and ends inside the data; the rest is the data. Each
// range starts a little below a value read from the data at a place the input picks, in a width
// it picks, so that most are found, and reaches up to a few hundred values on, in that width's
// formats or in one of them; its neighbours' differences (which make a hit ordered) come from
// the data too.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "pointers/pointerscan.h"

namespace {

std::uint32_t read32(const std::uint8_t* at) {
  return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 |
         std::uint32_t{at[3]} << 24;
}

bool sameHits(std::vector<quorvel::PointerHit> a, std::vector<quorvel::PointerHit> b) {
  auto order = [](const quorvel::PointerHit& x, const quorvel::PointerHit& y) {
    if (x.offset != y.offset) return x.offset < y.offset;
    if (x.format != y.format) return x.format < y.format;
    if (x.stride != y.stride) return x.stride < y.stride;
    return x.target < y.target;
  };
  std::sort(a.begin(), a.end(), order);
  std::sort(b.begin(), b.end(), order);
  return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
  using namespace quorvel;
  if (size < 11) return 0;
  const RelativePointers relative{read32(input), read32(input + 4)};
  const std::size_t values = input[8];
  // A copy of the exact size, so that a read past the data is caught by AddressSanitizer.
  const std::vector<std::uint8_t> data(input + 11, input + size);
  const std::size_t from = data.empty() ? 0 : input[9] % (data.size() + 1);
  const std::size_t to = std::max(from, data.size() - (data.empty() ? 0 : input[10] % (data.size() + 1)));
  PointerTargets targets;
  for (std::size_t k = 0; k < values && data.size() >= 4; ++k) {
    const std::size_t at = (k * 7919 + input[9]) % (data.size() - 3);
    const PointerFormat format = kPointerFormats[(k + input[10]) % 6];
    const std::uint8_t shape = data[(at + 1) % data.size()];
    const std::uint32_t value = readPointer(data.data() + at, format);
    const std::uint32_t below = std::min<std::uint32_t>(value, shape & 0x0F);
    PointerTargets::Range range{value - below, value - below + (shape & 0x10 ? shape * 3u : shape & 0x07),
                                formatBytes(format),
                                static_cast<FormatSet>(shape & 0x20 ? formatBit(format) : kAllFormats),
                                static_cast<std::uint32_t>(k), std::nullopt, std::nullopt};
    if (shape & 0x40) range.next = data[(at + 2) % data.size()] + 1;
    if (shape & 0x80) range.previous = data[(at + 3) % data.size()] + 1;
    if (range.last < range.first) range.last = 0xFFFFFFFF;  // the top of 32 bits
    targets.add(range);
  }
  targets.finish();
  const bool withRelative = relative.first != 0 && relative.second != 0;
  const PointerQuery query{withRelative ? &relative : nullptr, values != 0 ? &targets : nullptr};
  std::vector<PointerHit> expected;
  searchPointersReference(query, data.data(), data.size(), from, to, 0, expected);
  for (const PointerImplementation& implementation : pointerImplementations()) {
    std::vector<PointerHit> found;
    searchPointersWith(implementation, query, data.data(), data.size(), from, to, 0, found);
    if (!sameHits(found, expected)) std::abort();
  }
  std::vector<PointerHit> found;
  searchPointers(query, data.data(), data.size(), from, to, 0, found);
  if (!sameHits(found, expected)) std::abort();
  return 0;
}
