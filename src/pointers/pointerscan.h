// The pointer search over one block of bytes: a relative search over values (three entries a
// stride apart whose values differ as three texts' starts do) and an exact search for the values
// that point at known texts, with the plain reference search the fast path is held against.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "pointers/pointerformat.h"
#include "pointers/splitscan.h"

namespace quorvel {

// Three consecutive texts start `first` and `first + second` bytes apart: a table lists them in
// entries whose values differ by the same amounts.
struct RelativePointers {
  std::uint32_t first = 0;   // > 0
  std::uint32_t second = 0;  // > 0
};

// A run of the low 16 bits of values within one high byte: (high << 8 | low) to
// (high << 8 | low + span). The exact filter's keys.
struct ValueKey {
  std::uint8_t high = 0;
  std::uint8_t low = 0;
  std::uint8_t span = 0;
  bool operator==(const ValueKey&) const = default;
};

// The values pointers to known texts hold: runs of consecutive values of one width, each value
// standing for one place a text may start at (the candidate starts of a text under one base).
class PointerTargets {
 public:
  struct Range {
    std::uint32_t first = 0;  // the lowest value
    std::uint32_t last = 0;   // the highest
    std::size_t bytes = 2;    // of the pointers: 2, 3 or 4
    FormatSet formats = kAllFormats;  // the formats of that width they may be stored in
    std::uint32_t id = 0;     // what the caller knows the range by
    // What pointers to the starts of the same kind before and after a value's place hold, as a
    // difference from it: an entry up to kMaxPointerStride bytes from a pointer that holds
    // value + next (or value - previous) puts it in a table in text order (PointerHit::ordered).
    std::optional<std::int64_t> previous, next;
  };

  // Adds the values of `range`, cut to those its width can hold; none where none are left.
  void add(Range range);
  // One value, pointing at text `id`; `before` and `after` are the values that pointers of that
  // width to the texts before and after it hold, if known.
  void add(std::uint32_t value, std::size_t bytes, std::uint32_t id,
           std::optional<std::uint32_t> before = std::nullopt,
           std::optional<std::uint32_t> after = std::nullopt);
  // Makes the look-ups; call once, after the last add.
  void finish();

  // The ranges in the order they were added: a hit's `target` is an index into them.
  const std::vector<Range>& ranges() const { return ranges_; }
  // Calls each(index) for every range of the width of `format` that holds `value` in that
  // format; finish() must have been called.
  template <class Each>
  void forEachHolding(std::uint32_t value, PointerFormat format, Each&& each) const {
    // The ranges of the width by their first value: those that start at `value` or before it,
    // back to the longest one's reach.
    const std::size_t width = formatBytes(format) - 2;
    const std::vector<std::uint32_t>& sorted = byWidth_[width];
    std::size_t end = static_cast<std::size_t>(
        std::upper_bound(sorted.begin(), sorted.end(), value,
                         [&](std::uint32_t v, std::uint32_t index) { return v < ranges_[index].first; }) -
        sorted.begin());
    const std::uint64_t reach = longest_[width];
    while (end-- > 0) {
      const Range& range = ranges_[sorted[end]];
      if (std::uint64_t{value} - range.first > reach) break;
      if (value <= range.last && hasFormat(range.formats, format)) each(sorted[end]);
    }
  }
  bool empty() const { return ranges_.empty(); }

  // The keys of the vector filter: every value's low 16 bits lie in one of them. Empty when
  // they are too many (manyKeys).
  static constexpr std::size_t kMaxKeys = 8;
  std::span<const ValueKey> keys() const { return {keys_.data(), keyCount_}; }
  bool manyKeys() const { return manyKeys_; }
  // Whether some value has these low 16 bits; of `bytes` bytes.
  bool mayHold(std::uint16_t low16) const { return (bitmap_[low16 >> 6] >> (low16 & 63) & 1) != 0; }
  bool mayHold(std::uint16_t low16, std::size_t bytes) const {
    const auto& bits = widthBitmaps_[bytes - 2];
    return (bits[low16 >> 6] >> (low16 & 63) & 1) != 0;
  }

 private:
  std::vector<Range> ranges_;
  // Indices of the ranges of 16, 24 and 32 bits, by their first value once finished, and the
  // most values one of them holds less one.
  std::vector<std::uint32_t> byWidth_[3];
  std::uint64_t longest_[3] = {0, 0, 0};
  std::vector<std::uint64_t> bitmap_ = std::vector<std::uint64_t>(1024);
  std::vector<std::uint64_t> widthBitmaps_[3] = {std::vector<std::uint64_t>(1024),
                                                 std::vector<std::uint64_t>(1024),
                                                 std::vector<std::uint64_t>(1024)};
  std::array<ValueKey, kMaxKeys> keys_{};
  std::size_t keyCount_ = 0;
  bool manyKeys_ = false;
};

// What a block is searched for: any of them. searchPointers searches the first two; the pass
// over a file (pointerpass.h) the split rows too.
struct PointerQuery {
  const RelativePointers* relative = nullptr;
  const PointerTargets* targets = nullptr;
  FormatSet relativeFormats = kAllFormats;  // what the relative search reads
  const SplitTargets* split = nullptr;
  const SplitRelative* splitRelative = nullptr;  // split tables the relative way
  std::uint64_t splitEnd = UINT64_MAX;  // the rows of split tables start before this offset
};

// A pointer found: a value stored at `offset` in `format`. For the relative search, the first of
// three entries `stride` bytes apart; for the exact search, stride 0 and the index of the range
// of PointerTargets that holds the value (one hit for each range that holds it).
struct PointerHit {
  std::uint64_t offset = 0;
  PointerFormat format = PointerFormat::k16le;
  std::uint8_t stride = 0;
  std::uint32_t value = 0;
  std::uint32_t target = 0;
  bool ordered = false;  // exact: an entry beside it points at the start before or after
  bool operator==(const PointerHit&) const = default;
};

// Where a pointer's lowest byte lies: its value is read from there forwards (low byte first) or
// backwards.
constexpr std::uint64_t lowByteOffset(const PointerHit& hit) {
  return hit.offset + lowByteIndex(hit.format);
}

// Bytes the search of a position reads before it and after it: a block owns the positions it
// searches, and its data reaches this far on either side of them (but at the file's ends).
inline constexpr std::size_t kPointerReachBefore = kMaxPointerStride + 8;
inline constexpr std::size_t kPointerReachAfter = 2 * kMaxPointerStride + 8;

// Searches data[0, size), which stands at file offset `base`, for pointers whose lowest byte lies
// in [from, to), and appends them to `out`. Of the formats of one byte order that hold a match at
// one lowest byte (and stride), only the widest is kept: "11 08 00 00" is one 32-bit pointer, not
// also a 16- and a 24-bit one. An entry that would reach outside the data is not found. Hits come
// in rising order of their lowest byte; those of one byte, in no fixed order.
void searchPointers(const PointerQuery& query, const std::uint8_t* data, std::size_t size,
                    std::size_t from, std::size_t to, std::uint64_t base,
                    std::vector<PointerHit>& out);

// The same through a given candidate filter (pointerImplementations()).
struct PointerImplementation;
void searchPointersWith(const PointerImplementation& implementation, const PointerQuery& query,
                        const std::uint8_t* data, std::size_t size, std::size_t from,
                        std::size_t to, std::uint64_t base, std::vector<PointerHit>& out);

// The plain search that the fast one is held against: every start offset, every format and
// stride, the values read whole and compared, then the widest of each place kept.
void searchPointersReference(const PointerQuery& query, const std::uint8_t* data,
                             std::size_t size, std::size_t from, std::size_t to,
                             std::uint64_t base, std::vector<PointerHit>& out);

// The candidate filters: byte tests that every pointer passes and few other places do, over a
// run of positions. Each calls sink(context, q) for the positions q in [from, to) that pass, in
// rising order; data[from - kPointerReachBefore, to + kPointerReachAfter) must be readable.
//   relative: for some stride N from 2 to 16, data[q+N] == data[q] + first and
//             data[q+2N] == data[q+N] + second, modulo 256 (the lowest bytes of three entries),
//             and when `secondByte`, the next bytes' difference is the high byte of `first`
//             or one more (a carry), low byte first or high byte first;
//   exact: data[q] - low is at most span, modulo 256, for a key whose high byte data[q+1] or
//          data[q-1] is.
struct RelativeFilter {
  std::uint8_t first;
  std::uint8_t second;
  std::uint8_t firstHigh;  // bits 8 to 15 of the first difference
  bool secondByte;         // checked where runs and tile numbers would pass the low bytes
};
using PointerSink = void (*)(void* context, std::size_t q);
using RelativeKernel = void (*)(const RelativeFilter& filter, const std::uint8_t* data,
                                std::size_t from, std::size_t to, PointerSink sink,
                                void* context);
using ExactKernel = void (*)(std::span<const ValueKey> keys, const std::uint8_t* data,
                             std::size_t from, std::size_t to, PointerSink sink, void* context);

struct PointerImplementation {
  const char* name;
  RelativeKernel relative;
  ExactKernel exact;
};

// The implementations this processor runs, the fastest first; searchPointers uses the first.
std::span<const PointerImplementation> pointerImplementations();

// The filter for `relative`.
RelativeFilter relativeFilter(const RelativePointers& relative);

}  // namespace quorvel
