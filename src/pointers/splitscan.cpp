// The rows of split tables: one plain pass a block, as split tables are searched for in the ROMs
// of 8-bit and 16-bit consoles alone (a few MiB), and the pairing of the rows after it.
#include "pointers/splitscan.h"

#include <algorithm>
#include <map>
#include <utility>

namespace quorvel {
namespace {

// Whether the low byte `x` is that of a value of [first, last].
bool lowIn(std::uint8_t x, std::uint32_t first, std::uint32_t last) {
  if (last - first >= 0xFF) return true;
  return static_cast<std::uint8_t>(x - first) <= last - first;
}

// The high bytes of value + delta for the values of [first, last] whose high byte is `high`:
// [from, to], none where they leave 16 bits.
std::optional<std::pair<std::uint32_t, std::uint32_t>> highsBeside(std::uint32_t first,
                                                                   std::uint32_t last,
                                                                   std::uint8_t high,
                                                                   std::int64_t delta) {
  const std::int64_t lowest = std::max<std::int64_t>(first, std::int64_t{high} << 8) + delta;
  const std::int64_t highest = std::min<std::int64_t>(last, std::int64_t{high} << 8 | 0xFF) + delta;
  if (highest < 0 || lowest > 0xFFFF || lowest > highest) return std::nullopt;
  return std::pair<std::uint32_t, std::uint32_t>(
      static_cast<std::uint32_t>(std::max<std::int64_t>(lowest, 0) >> 8),
      static_cast<std::uint32_t>(std::min<std::int64_t>(highest, 0xFFFF) >> 8));
}

bool within(std::uint8_t x, const std::optional<std::pair<std::uint32_t, std::uint32_t>>& span) {
  return span && x >= span->first && x <= span->second;
}

}  // namespace

void SplitTargets::add(Range range) {
  if (range.first > range.last || range.first > 0xFFFF || (!range.previous && !range.next)) return;
  range.last = std::min<std::uint32_t>(range.last, 0xFFFF);
  ranges_.push_back(range);
}

void searchSplitHalves(const SplitTargets& targets, const std::uint8_t* data, std::size_t size,
                       std::size_t from, std::size_t to, std::uint64_t base,
                       std::vector<SplitHalf>& out) {
  from = std::max<std::size_t>(from, 1);
  to = std::min(to, size >= 1 ? size - 1 : 0);
  const auto& ranges = targets.ranges();
  for (std::size_t q = from; q < to; ++q) {
    const std::uint8_t before = data[q - 1], here = data[q], after = data[q + 1];
    for (std::uint32_t k = 0; k < ranges.size(); ++k) {
      const SplitTargets::Range& r = ranges[k];
      const bool low =
          lowIn(here, r.first, r.last) &&
          ((r.next && static_cast<std::uint8_t>(after - here) == static_cast<std::uint8_t>(*r.next)) ||
           (r.previous &&
            static_cast<std::uint8_t>(here - before) == static_cast<std::uint8_t>(*r.previous)));
      if (low) out.push_back({base + q, before, here, after, k, false});
      if (here < r.first >> 8 || here > r.last >> 8) continue;
      const bool high =
          (r.next && within(after, highsBeside(r.first, r.last, here, *r.next))) ||
          (r.previous && within(before, highsBeside(r.first, r.last, here, -std::int64_t{*r.previous})));
      if (high) out.push_back({base + q, before, here, after, k, true});
    }
  }
}

std::vector<SplitHit> pairSplitHalves(const SplitTargets& targets,
                                      const std::vector<SplitHalf>& halves, std::size_t most) {
  // The high bytes by range and byte.
  std::map<std::pair<std::uint32_t, std::uint8_t>, std::vector<const SplitHalf*>> highs;
  for (const SplitHalf& half : halves) {
    if (half.high) highs[{half.range, half.here}].push_back(&half);
  }
  std::vector<SplitHit> pairs;
  for (const SplitHalf& low : halves) {
    if (low.high) continue;
    const SplitTargets::Range& r = targets.ranges()[low.range];
    for (std::uint32_t h = r.first >> 8; h <= r.last >> 8 && pairs.size() < most; ++h) {
      const std::uint32_t value = h << 8 | low.here;
      if (value < r.first || value > r.last) continue;
      const auto found = highs.find({low.range, static_cast<std::uint8_t>(h)});
      if (found == highs.end()) continue;
      for (const SplitHalf* high : found->second) {
        // Two rows of three entries at least, apart.
        const std::uint64_t apart = high->offset > low.offset ? high->offset - low.offset
                                                              : low.offset - high->offset;
        if (apart < 3) continue;
        const std::int64_t nextValue = std::int64_t{high->after} << 8 | low.after;
        const std::int64_t previousValue = std::int64_t{high->before} << 8 | low.before;
        const bool beside = (r.next && nextValue == std::int64_t{value} + *r.next) ||
                            (r.previous && previousValue == std::int64_t{value} - *r.previous);
        if (!beside) continue;
        pairs.push_back({low.offset, high->offset, value, low.range});
        if (pairs.size() >= most) break;
      }
    }
  }
  std::sort(pairs.begin(), pairs.end(), [](const SplitHit& a, const SplitHit& b) {
    return a.low != b.low ? a.low < b.low : a.high < b.high;
  });
  return pairs;
}

}  // namespace quorvel
