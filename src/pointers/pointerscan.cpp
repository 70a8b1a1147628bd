// The pointer search over a block: the candidate filter of the chosen implementation, then each
// candidate's values read whole and compared; and the plain reference search.
#include "pointers/pointerscan.h"

#include <algorithm>

#include "scan/kernelchoice.h"

namespace quorvel {

namespace {

// The formats of one byte order, widest first.
constexpr std::array<PointerFormat, 3> kLowFirst = {PointerFormat::k32le, PointerFormat::k24le,
                                                    PointerFormat::k16le};
constexpr std::array<PointerFormat, 3> kHighFirst = {PointerFormat::k32be, PointerFormat::k24be,
                                                     PointerFormat::k16be};
constexpr std::array<std::array<PointerFormat, 3>, 2> kOrders = {kLowFirst, kHighFirst};

// Where a value whose lowest byte is at q starts, if it lies in [0, size) with `reach` more bytes
// after its start.
bool startOf(PointerFormat format, std::size_t q, std::size_t size, std::size_t reach,
             std::size_t& start) {
  const std::size_t back = lowByteIndex(format);
  if (q < back) return false;
  start = q - back;
  return start + reach <= size;
}

// The widest entry of each byte order the search reads at lowest byte q, stride n, that starts
// three entries differing as the texts do.
void verifyRelative(const RelativePointers& r, FormatSet formats, const std::uint8_t* data,
                    std::size_t size, std::size_t q, std::size_t n, std::uint64_t base,
                    std::vector<PointerHit>& out) {
  for (const auto& order : kOrders) {
    for (const PointerFormat format : order) {
      const std::size_t bytes = formatBytes(format);
      std::size_t s;
      if (!hasFormat(formats, format) || bytes > n ||
          !startOf(format, q, size, 2 * n + bytes, s)) {
        continue;
      }
      const std::uint64_t v0 = readPointer(data + s, format);
      const std::uint64_t v1 = readPointer(data + s + n, format);
      const std::uint64_t v2 = readPointer(data + s + 2 * n, format);
      if (v1 == v0 + r.first && v2 == v1 + r.second) {
        out.push_back({base + s, format, static_cast<std::uint8_t>(n),
                       static_cast<std::uint32_t>(v0), 0});
        break;
      }
    }
  }
}

// Whether an entry up to kMaxPointerStride bytes from the value at `s` holds `wanted`, in a
// format of kBytes bytes and that byte order. A value out of the format's reach is in none.
template <std::size_t kBytes, bool kBigEndian>
bool entryNear(const std::uint8_t* data, std::size_t size, std::size_t s, std::int64_t wanted,
               int direction) {
  if (wanted < 0 || wanted > static_cast<std::int64_t>(formatMax(kBigEndian ? kPointerFormats[2 * (kBytes - 2) + 1]
                                                                            : kPointerFormats[2 * (kBytes - 2)]))) {
    return false;
  }
  const auto value = static_cast<std::uint32_t>(wanted);
  for (std::size_t n = kBytes; n <= kMaxPointerStride; ++n) {
    std::size_t at;
    if (direction > 0) {
      if (s + n + kBytes > size) break;
      at = s + n;
    } else {
      if (s < n) break;
      at = s - n;
    }
    std::uint32_t read = 0;
    for (std::size_t i = 0; i < kBytes; ++i) {
      read |= std::uint32_t{data[at + i]} << (8 * (kBigEndian ? kBytes - 1 - i : i));
    }
    if (read == value) return true;
  }
  return false;
}

template <std::size_t kBytes, bool kBigEndian>
bool besideNeighbourIn(const PointerTargets::Range& range, std::uint32_t value,
                       const std::uint8_t* data, std::size_t size, std::size_t s) {
  const std::int64_t v = value;
  return (range.next && entryNear<kBytes, kBigEndian>(data, size, s, v + *range.next, 1)) ||
         (range.previous && entryNear<kBytes, kBigEndian>(data, size, s, v - *range.previous, -1));
}

// Whether an entry up to kMaxPointerStride bytes from the value at `s` holds the value of a
// pointer to the start before or after the one `value` points at, in the same format.
bool besideNeighbour(const PointerTargets::Range& range, std::uint32_t value,
                     const std::uint8_t* data, std::size_t size, std::size_t s,
                     PointerFormat format) {
  switch (format) {
    case PointerFormat::k16le: return besideNeighbourIn<2, false>(range, value, data, size, s);
    case PointerFormat::k16be: return besideNeighbourIn<2, true>(range, value, data, size, s);
    case PointerFormat::k24le: return besideNeighbourIn<3, false>(range, value, data, size, s);
    case PointerFormat::k24be: return besideNeighbourIn<3, true>(range, value, data, size, s);
    case PointerFormat::k32le: return besideNeighbourIn<4, false>(range, value, data, size, s);
    case PointerFormat::k32be: return besideNeighbourIn<4, true>(range, value, data, size, s);
  }
  return false;
}

// Every range that holds the value at `s` in `format`, as hits; whether there was one.
bool holdingHits(const PointerTargets& targets, const std::uint8_t* data, std::size_t size,
                 std::size_t s, PointerFormat format, std::uint64_t base,
                 std::vector<PointerHit>& out) {
  const std::uint32_t value = readPointer(data + s, format);
  bool found = false;
  targets.forEachHolding(value, format, [&](std::uint32_t index) {
    out.push_back({base + s, format, 0, value, index,
                   besideNeighbour(targets.ranges()[index], value, data, size, s, format)});
    found = true;
  });
  return found;
}

// The widest value of each byte order with lowest byte q that some range holds.
void verifyExact(const PointerTargets& targets, const std::uint8_t* data, std::size_t size,
                 std::size_t q, std::uint64_t base, std::vector<PointerHit>& out) {
  for (const auto& order : kOrders) {
    for (const PointerFormat format : order) {
      std::size_t s;
      if (!startOf(format, q, size, formatBytes(format), s)) continue;
      // Most places that pass the filter hold none of the values: a bitmap of each width's low
      // 16 bits says so before they are looked up.
      const auto low16 = static_cast<std::uint16_t>(readPointer(data + s, format));
      if (!targets.mayHold(low16, formatBytes(format))) continue;
      if (holdingHits(targets, data, size, s, format, base, out)) break;
    }
  }
}

struct Verifier {
  const PointerQuery& query;
  const std::uint8_t* data;
  std::size_t size;
  std::uint64_t base;
  std::vector<PointerHit>& out;

  static void relative(void* context, std::size_t q) {
    auto& v = *static_cast<Verifier*>(context);
    for (std::size_t n = 2; n <= kMaxPointerStride; ++n) {
      verifyRelative(*v.query.relative, v.query.relativeFormats, v.data, v.size, q, n, v.base,
                     v.out);
    }
  }
  static void exact(void* context, std::size_t q) {
    auto& v = *static_cast<Verifier*>(context);
    verifyExact(*v.query.targets, v.data, v.size, q, v.base, v.out);
  }
};

// Sets the bits of the low 16 bits [from, to] in `bits`.
void setBits(std::vector<std::uint64_t>& bits, std::uint32_t from, std::uint32_t to) {
  for (std::uint32_t v = from; v <= to; ++v) bits[v >> 6] |= std::uint64_t{1} << (v & 63);
}

}  // namespace

void PointerTargets::add(Range range) {
  if (range.bytes < 2 || range.bytes > 4 || range.first > range.last) return;
  if (range.bytes < 4) {
    const std::uint32_t most = (std::uint32_t{1} << (8 * range.bytes)) - 1;
    if (range.first > most) return;
    range.last = std::min(range.last, most);
  }
  byWidth_[range.bytes - 2].push_back(static_cast<std::uint32_t>(ranges_.size()));
  ranges_.push_back(range);
}

void PointerTargets::add(std::uint32_t value, std::size_t bytes, std::uint32_t id,
                         std::optional<std::uint32_t> before, std::optional<std::uint32_t> after) {
  Range range{value, value, bytes, kAllFormats, id, std::nullopt, std::nullopt};
  if (before) range.previous = std::int64_t{value} - *before;
  if (after) range.next = std::int64_t{*after} - value;
  add(range);
}

void PointerTargets::finish() {
  for (std::size_t width = 0; width < 3; ++width) {
    std::stable_sort(byWidth_[width].begin(), byWidth_[width].end(),
                     [&](std::uint32_t a, std::uint32_t b) { return ranges_[a].first < ranges_[b].first; });
    for (const std::uint32_t index : byWidth_[width]) {
      longest_[width] = std::max<std::uint64_t>(longest_[width], ranges_[index].last - ranges_[index].first);
    }
  }
  // The low 16 bits of every range, as runs within one high byte.
  std::vector<ValueKey> keys;
  auto addKeys = [&](std::uint32_t from, std::uint32_t to) {  // low 16 bits, from <= to
    for (std::uint32_t at = from; at <= to;) {
      const std::uint32_t end = std::min(to, at | 0xFF);
      keys.push_back({static_cast<std::uint8_t>(at >> 8), static_cast<std::uint8_t>(at),
                      static_cast<std::uint8_t>(end - at)});
      at = end + 1;
    }
  };
  for (const Range& range : ranges_) {
    auto& widthBits = widthBitmaps_[range.bytes - 2];
    auto mark = [&](std::uint32_t from, std::uint32_t to) {
      setBits(bitmap_, from, to);
      setBits(widthBits, from, to);
      addKeys(from, to);
    };
    if (range.last - range.first >= 0xFFFF) {
      mark(0, 0xFFFF);
      continue;
    }
    const std::uint32_t from = range.first & 0xFFFF, to = range.last & 0xFFFF;
    if (from <= to) {
      mark(from, to);
    } else {
      mark(from, 0xFFFF);
      mark(0, to);
    }
  }
  // Runs that overlap or touch are one key.
  std::sort(keys.begin(), keys.end(), [](const ValueKey& a, const ValueKey& b) {
    return a.high != b.high ? a.high < b.high : a.low < b.low;
  });
  std::vector<ValueKey> merged;
  for (const ValueKey& key : keys) {
    if (!merged.empty() && merged.back().high == key.high &&
        key.low <= merged.back().low + merged.back().span + 1) {
      const unsigned end = std::max<unsigned>(merged.back().low + merged.back().span,
                                              key.low + key.span);
      merged.back().span = static_cast<std::uint8_t>(end - merged.back().low);
    } else {
      merged.push_back(key);
    }
  }
  if (merged.size() > kMaxKeys) {
    // Too many runs: the filter tests the high bytes alone, when they are few, and the bitmap
    // sorts out what passes.
    std::vector<ValueKey> highs;
    for (const ValueKey& key : merged) {
      if (highs.empty() || highs.back().high != key.high) highs.push_back({key.high, 0, 0xFF});
    }
    merged = std::move(highs);
  }
  manyKeys_ = merged.size() > kMaxKeys;
  keyCount_ = manyKeys_ ? 0 : merged.size();
  std::copy_n(merged.begin(), keyCount_, keys_.begin());
}

RelativeFilter relativeFilter(const RelativePointers& relative) {
  RelativeFilter filter;
  filter.first = static_cast<std::uint8_t>(relative.first);
  filter.second = static_cast<std::uint8_t>(relative.second);
  filter.firstHigh = static_cast<std::uint8_t>(relative.first >> 8);
  // Equal low bytes are what runs (0) and rising numbers (the stride, or a multiple of it) give.
  filter.secondByte = filter.first == filter.second;
  return filter;
}

void searchPointersWith(const PointerImplementation& implementation, const PointerQuery& query,
                        const std::uint8_t* data, std::size_t size, std::size_t from,
                        std::size_t to, std::uint64_t base, std::vector<PointerHit>& out) {
  // The filters read around each position: those too near the data's ends go through the
  // plain loop, which checks each read.
  const std::size_t safeFrom = std::max(from, kPointerReachBefore);
  const std::size_t safeTo =
      size >= kPointerReachAfter ? std::min(to, size - kPointerReachAfter) : 0;
  Verifier verifier{query, data, size, base, out};
  auto edges = [&](std::size_t a, std::size_t b, auto&& each) {
    for (std::size_t q = a; q < b; ++q) each(q);
  };
  const bool middle = safeFrom < safeTo;
  const std::size_t edgeTo = middle ? safeFrom : to;
  if (query.relative != nullptr) {
    const RelativeFilter filter = relativeFilter(*query.relative);
    edges(from, edgeTo, [&](std::size_t q) { Verifier::relative(&verifier, q); });
    if (middle) implementation.relative(filter, data, safeFrom, safeTo, Verifier::relative, &verifier);
    if (middle) edges(safeTo, to, [&](std::size_t q) { Verifier::relative(&verifier, q); });
  }
  if (query.targets != nullptr && !query.targets->empty()) {
    const PointerTargets& targets = *query.targets;
    auto each = [&](std::size_t q) { Verifier::exact(&verifier, q); };
    edges(from, edgeTo, each);
    if (middle) {
      if (targets.manyKeys()) {
        // Too many values for the vector filter: a bitmap of their low 16 bits, one look-up for
        // each byte order.
        for (std::size_t q = safeFrom; q < safeTo; ++q) {
          const std::uint16_t lowFirst = static_cast<std::uint16_t>(data[q] | data[q + 1] << 8);
          const std::uint16_t highFirst = static_cast<std::uint16_t>(data[q] | data[q - 1] << 8);
          if (targets.mayHold(lowFirst) || targets.mayHold(highFirst)) each(q);
        }
      } else {
        implementation.exact(targets.keys(), data, safeFrom, safeTo, Verifier::exact, &verifier);
      }
      edges(safeTo, to, each);
    }
  }
}

void searchPointers(const PointerQuery& query, const std::uint8_t* data, std::size_t size,
                    std::size_t from, std::size_t to, std::uint64_t base,
                    std::vector<PointerHit>& out) {
  static const PointerImplementation chosen = chosenOf(pointerImplementations());
  searchPointersWith(chosen, query, data, size, from, to, base, out);
}

void searchPointersReference(const PointerQuery& query, const std::uint8_t* data,
                             std::size_t size, std::size_t from, std::size_t to,
                             std::uint64_t base, std::vector<PointerHit>& out) {
  // Every match at every start, then of those with one lowest byte, byte order and stride, the
  // widest.
  std::vector<PointerHit> all;
  for (std::size_t s = 0; s < size; ++s) {
    for (const PointerFormat format : kPointerFormats) {
      const std::size_t bytes = formatBytes(format);
      const std::size_t q = s + lowByteIndex(format);
      if (q < from || q >= to || s + bytes > size) continue;
      const std::uint32_t value = readPointer(data + s, format);
      if (query.targets != nullptr) holdingHits(*query.targets, data, size, s, format, base, all);
      if (query.relative == nullptr || !hasFormat(query.relativeFormats, format)) continue;
      for (std::size_t n = bytes; n <= kMaxPointerStride; ++n) {
        if (s + 2 * n + bytes > size) break;
        const std::int64_t v0 = value;
        const std::int64_t v1 = readPointer(data + s + n, format);
        const std::int64_t v2 = readPointer(data + s + 2 * n, format);
        if (v1 - v0 == query.relative->first && v2 - v1 == query.relative->second) {
          all.push_back({base + s, format, static_cast<std::uint8_t>(n), value, 0});
        }
      }
    }
  }
  for (const PointerHit& hit : all) {
    const bool wider = std::any_of(all.begin(), all.end(), [&](const PointerHit& other) {
      return lowByteOffset(other) == lowByteOffset(hit) && other.stride == hit.stride &&
             formatBigEndian(other.format) == formatBigEndian(hit.format) &&
             formatBytes(other.format) > formatBytes(hit.format);
    });
    if (!wider) out.push_back(hit);
  }
}

}  // namespace quorvel
