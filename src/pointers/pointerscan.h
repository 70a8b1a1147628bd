// The pointer search over one block of bytes: a relative search over values (three entries a
// stride apart whose values differ as three texts' starts do) and an exact search for the values
// that point at known texts, with the plain reference search the fast path is held against.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "pointers/pointerformat.h"

namespace quorvel {

// Three consecutive texts start `first` and `first + second` bytes apart: a table lists them in
// entries whose values differ by the same amounts.
struct RelativePointers {
  std::uint32_t first = 0;   // > 0
  std::uint32_t second = 0;  // > 0
};

// The values pointers to known texts hold, each of a width (16, 24 or 32 bits) and with the
// number of the text it stands for.
class PointerTargets {
 public:
  // A value that a pointer of `bytes` bytes (2, 3 or 4) to text `id` holds; one of that width
  // and value at most (the first added wins). `before` and `after` are the values that pointers
  // of that width to the texts before and after it hold, if known: an entry beside it, up to
  // kMaxPointerStride bytes away, that holds one of them puts the pointer in a table in text
  // order (PointerHit::ordered).
  void add(std::uint32_t value, std::size_t bytes, std::uint32_t id,
           std::optional<std::uint32_t> before = std::nullopt,
           std::optional<std::uint32_t> after = std::nullopt);
  // Makes the look-ups; call once, after the last add.
  void finish();

  struct Target {
    std::uint32_t value;
    std::uint32_t id;
    std::optional<std::uint32_t> before, after;
  };
  // The text that a value of `bytes` bytes points at, or none.
  const Target* find(std::uint32_t value, std::size_t bytes) const;
  bool empty() const { return size_ == 0; }

  // The distinct low 16 bits of the values, when they are few enough for the vector filter.
  static constexpr std::size_t kMaxKeys = 8;
  std::span<const std::uint16_t> keys() const { return {keys_.data(), keyCount_}; }
  bool manyKeys() const { return manyKeys_; }
  // Whether some value has these low 16 bits; of `bytes` bytes.
  bool mayHold(std::uint16_t low16) const { return (bitmap_[low16 >> 6] >> (low16 & 63) & 1) != 0; }
  bool mayHold(std::uint16_t low16, std::size_t bytes) const {
    const auto& bits = widthBitmaps_[bytes - 2];
    return (bits[low16 >> 6] >> (low16 & 63) & 1) != 0;
  }

 private:
  // By width: 16, 24 and 32 bits; (value, id) sorted by value.
  std::vector<Target> values_[3];
  std::vector<std::uint64_t> bitmap_ = std::vector<std::uint64_t>(1024);
  std::vector<std::uint64_t> widthBitmaps_[3] = {std::vector<std::uint64_t>(1024),
                                                 std::vector<std::uint64_t>(1024),
                                                 std::vector<std::uint64_t>(1024)};
  std::array<std::uint16_t, kMaxKeys> keys_{};
  std::size_t keyCount_ = 0;
  bool manyKeys_ = false;
  std::size_t size_ = 0;
};

// What a block is searched for: either or both.
struct PointerQuery {
  const RelativePointers* relative = nullptr;
  const PointerTargets* targets = nullptr;
};

// A pointer found: a value stored at `offset` in `format`. For the relative search, the first of
// three entries `stride` bytes apart; for the exact search, stride 0 and the text it points at.
struct PointerHit {
  std::uint64_t offset = 0;
  PointerFormat format = PointerFormat::k16le;
  std::uint8_t stride = 0;
  std::uint32_t value = 0;
  std::uint32_t target = 0;
  bool ordered = false;  // exact: an entry beside it points at the text before or after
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
//   exact: data[q] is the low byte of a key and data[q+1] or data[q-1] its high byte.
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
using ExactKernel = void (*)(std::span<const std::uint16_t> keys, const std::uint8_t* data,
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
