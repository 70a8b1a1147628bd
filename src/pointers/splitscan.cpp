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

// The value differences of the neighbours at -2, -1, +1 and +2 bytes in a row, where known.
std::array<std::optional<std::int64_t>, 4> deltasOf(const SplitTargets::Range& r) {
  std::array<std::optional<std::int64_t>, 4> d;
  if (r.before[1]) d[0] = -std::int64_t{*r.before[1]};
  if (r.before[0]) d[1] = -std::int64_t{*r.before[0]};
  if (r.after[0]) d[2] = std::int64_t{*r.after[0]};
  if (r.after[1]) d[3] = std::int64_t{*r.after[1]};
  return d;
}

// The places of the neighbours, in bytes[], and the pairs of them in a row that are tested.
constexpr std::size_t kPlace[4] = {0, 1, 3, 4};
constexpr std::pair<std::size_t, std::size_t> kPairs[3] = {{0, 1}, {1, 2}, {2, 3}};

}  // namespace

void SplitTargets::add(Range range) {
  if (range.first > range.last || range.first > 0xFFFF) return;
  const auto d = deltasOf(range);
  if (!std::any_of(std::begin(kPairs), std::end(kPairs),
                   [&](const auto& pair) { return d[pair.first] && d[pair.second]; })) {
    return;
  }
  range.last = std::min<std::uint32_t>(range.last, 0xFFFF);
  const auto index = static_cast<std::uint32_t>(ranges_.size());
  ranges_.push_back(range);
  for (unsigned byte = 0; byte < 256; ++byte) {
    if (lowIn(static_cast<std::uint8_t>(byte), range.first, range.last)) lows_[byte].push_back(index);
  }
  for (std::uint32_t high = range.first >> 8; high <= range.last >> 8; ++high) highs_[high].push_back(index);
}

void searchSplitHalves(const SplitTargets& targets, const std::uint8_t* data, std::size_t size,
                       std::size_t from, std::size_t to, std::uint64_t base,
                       std::vector<SplitHalf>& out) {
  from = std::max<std::size_t>(from, 2);
  to = std::min(to, size >= 2 ? size - 2 : 0);
  const auto& ranges = targets.ranges();
  std::vector<std::array<std::optional<std::int64_t>, 4>> deltas;
  for (const SplitTargets::Range& r : ranges) deltas.push_back(deltasOf(r));
  for (std::size_t q = from; q < to; ++q) {
    const std::uint8_t* at = data + q - 2;
    const std::uint8_t here = at[2];
    // Only the ranges whose values may hold this byte, low byte first, then high; the halves of
    // one place by range, as the plain loop over every range makes them.
    std::size_t first = out.size();
    for (const std::uint32_t k : targets.lowsOf(here)) {
      const auto& d = deltas[k];
      bool low = false;
      for (const auto& [a, b] : kPairs) {
        if (!d[a] || !d[b]) continue;
        low = low || (static_cast<std::uint8_t>(at[kPlace[a]] - here) == static_cast<std::uint8_t>(*d[a]) &&
                      static_cast<std::uint8_t>(at[kPlace[b]] - here) == static_cast<std::uint8_t>(*d[b]));
      }
      if (low) out.push_back({base + q, {at[0], at[1], at[2], at[3], at[4]}, k, false});
    }
    for (const std::uint32_t k : targets.highsOf(here)) {
      const SplitTargets::Range& r = ranges[k];
      const auto& d = deltas[k];
      bool high = false;
      for (const auto& [a, b] : kPairs) {
        if (!d[a] || !d[b]) continue;
        high = high || (within(at[kPlace[a]], highsBeside(r.first, r.last, here, *d[a])) &&
                        within(at[kPlace[b]], highsBeside(r.first, r.last, here, *d[b])));
      }
      if (high) out.push_back({base + q, {at[0], at[1], at[2], at[3], at[4]}, k, true});
    }
    if (out.size() - first > 1) {
      std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                       [](const SplitHalf& a, const SplitHalf& b) { return a.range < b.range; });
    }
  }
}

std::vector<SplitHit> pairSplitHalves(const SplitTargets& targets,
                                      const std::vector<SplitHalf>& halves, std::size_t most) {
  // The high bytes by range and byte.
  std::map<std::pair<std::uint32_t, std::uint8_t>, std::vector<const SplitHalf*>> highs;
  for (const SplitHalf& half : halves) {
    if (half.high) highs[{half.range, half.bytes[2]}].push_back(&half);
  }
  std::vector<SplitHit> pairs;
  for (const SplitHalf& low : halves) {
    if (low.high || pairs.size() >= most) continue;
    const SplitTargets::Range& r = targets.ranges()[low.range];
    const auto d = deltasOf(r);
    for (std::uint32_t h = r.first >> 8; h <= r.last >> 8 && pairs.size() < most; ++h) {
      const std::uint32_t value = h << 8 | low.bytes[2];
      if (value < r.first || value > r.last) continue;
      const auto found = highs.find({low.range, static_cast<std::uint8_t>(h)});
      if (found == highs.end()) continue;
      for (const SplitHalf* high : found->second) {
        // Two rows of three entries at least, apart.
        const std::uint64_t apart = high->offset > low.offset ? high->offset - low.offset
                                                              : low.offset - high->offset;
        if (apart < 3) continue;
        auto holds = [&](std::size_t n) {
          const std::int64_t v = std::int64_t{high->bytes[kPlace[n]]} << 8 | low.bytes[kPlace[n]];
          return d[n] && v == std::int64_t{value} + *d[n];
        };
        if (!std::any_of(std::begin(kPairs), std::end(kPairs),
                         [&](const auto& pair) { return holds(pair.first) && holds(pair.second); })) {
          continue;
        }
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

void searchRelativeHalves(const SplitRelative& relative, const std::uint8_t* data,
                          std::size_t size, std::size_t from, std::size_t to, std::uint64_t base,
                          std::vector<SplitHalf>& out) {
  from = std::max<std::size_t>(from, 2);
  to = std::min(to, size >= 2 ? size - 2 : 0);
  const auto first = static_cast<std::uint8_t>(relative.first);
  const auto second = static_cast<std::uint8_t>(relative.second);
  const std::uint32_t firstHigh = relative.first >> 8, secondHigh = relative.second >> 8;
  auto carries = [](std::uint8_t difference, std::uint32_t high) {
    return difference == static_cast<std::uint8_t>(high) || difference == static_cast<std::uint8_t>(high + 1);
  };
  for (std::size_t q = from; q < to; ++q) {
    const std::uint8_t* at = data + q - 2;
    const std::uint8_t here = at[2];
    const SplitHalf half{base + q, {at[0], at[1], at[2], at[3], at[4]}, 0, false};
    if (static_cast<std::uint8_t>(at[3] - here) == first && static_cast<std::uint8_t>(at[4] - at[3]) == second) {
      out.push_back(half);
    }
    if (here < relative.highFrom || here > relative.highTo) continue;
    if (!carries(static_cast<std::uint8_t>(at[3] - here), firstHigh) ||
        !carries(static_cast<std::uint8_t>(at[4] - at[3]), secondHigh)) {
      continue;
    }
    SplitHalf high = half;
    high.high = true;
    out.push_back(high);
  }
}

std::vector<SplitHit> pairRelativeHalves(const SplitRelative& relative,
                                         const std::vector<SplitHalf>& halves,
                                         std::size_t perLow, std::size_t most) {
  // The high bytes by the carries of their two differences.
  std::map<std::pair<std::uint8_t, std::uint8_t>, std::vector<const SplitHalf*>> highs;
  for (const SplitHalf& half : halves) {
    if (!half.high) continue;
    highs[{static_cast<std::uint8_t>(half.bytes[3] - half.bytes[2]),
           static_cast<std::uint8_t>(half.bytes[4] - half.bytes[3])}]
        .push_back(&half);
  }
  std::vector<SplitHit> pairs;
  for (const SplitHalf& low : halves) {
    if (low.high || pairs.size() >= most) continue;
    const std::uint32_t l0 = low.bytes[2];
    const std::uint32_t sum1 = l0 + relative.first;
    const std::uint32_t sum2 = (sum1 & 0xFF) + relative.second;
    const auto found = highs.find({static_cast<std::uint8_t>(sum1 >> 8), static_cast<std::uint8_t>(sum2 >> 8)});
    if (found == highs.end()) continue;
    std::vector<const SplitHalf*> near = found->second;
    auto distance = [&](const SplitHalf* h) {
      return h->offset > low.offset ? h->offset - low.offset : low.offset - h->offset;
    };
    std::stable_sort(near.begin(), near.end(),
                     [&](const SplitHalf* a, const SplitHalf* b) { return distance(a) < distance(b); });
    std::size_t taken = 0;
    for (const SplitHalf* high : near) {
      if (taken >= perLow || pairs.size() >= most) break;
      if (distance(high) < 3) continue;
      pairs.push_back({low.offset, high->offset, static_cast<std::uint32_t>(high->bytes[2] << 8 | l0), 0});
      ++taken;
    }
  }
  std::sort(pairs.begin(), pairs.end(), [](const SplitHit& a, const SplitHit& b) {
    return a.low != b.low ? a.low < b.low : a.high < b.high;
  });
  return pairs;
}

}  // namespace quorvel
