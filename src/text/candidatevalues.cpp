// The candidate starts' values: the readings of a run of candidates in one bank, one range
// for each reading and width the system's processor reads.
#include "text/candidatevalues.h"

#include <algorithm>

namespace quorvel {
namespace {

// The formats of `bytes` bytes.
FormatSet formatsOfWidth(std::size_t bytes) {
  FormatSet set = 0;
  for (const PointerFormat format : kPointerFormats) {
    if (formatBytes(format) == bytes) set |= formatBit(format);
  }
  return set;
}

}  // namespace

// The neighbours of the text `text` that `finder` found last, and `after`, the starts after it.
Neighbours neighboursOf(const TextFinder& finder, const TextSpan& text,
                        const std::vector<std::uint64_t>& after) {
  Neighbours n;
  const std::uint64_t start = text.start;
  if (const std::optional<std::uint64_t> before = finder.startBefore(text)) {
    n.before[0] = start - *before;
    TextSpan previous = text;
    previous.start = *before;
    if (const std::optional<std::uint64_t> second = finder.startBefore(previous)) {
      n.before[1] = start - *second;
    }
  }
  for (std::size_t i = 0; i < after.size() && i < 2; ++i) n.after[i] = after[i] - start;
  return n;
}

// The ranges of values that pointers to the candidates [first, last] hold (every unit of
// `width` bytes), under each reading `rule` gives them, added for text `id` with the starts of
// the same kind around it; split rows too, where the system keeps them and `split` is given.
void addCandidates(PointerTargets& targets, std::vector<RangeReading>& readings,
                   SplitTargets* split, std::vector<RangeReading>* splitReadings,
                   const BaseRule& rule, std::uint64_t first, std::uint64_t last, std::size_t width,
                   std::uint32_t id, const Neighbours& neighbours) {
  const std::optional<std::uint64_t> previous = neighbours.before[0], next = neighbours.after[0];
  // Candidates in one bank share their readings: a run of them is a range of each.
  std::uint64_t from = first;
  std::vector<PointerReading> current = rule.readingsFor(first);
  auto sameReadings = [](const std::vector<PointerReading>& a, const std::vector<PointerReading>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i].base != b[i].base || a[i].widths != b[i].widths) return false;
    }
    return true;
  };
  auto flush = [&](std::uint64_t to) {
    for (const PointerReading& reading : current) {
      const std::int64_t low = static_cast<std::int64_t>(from) + reading.base;
      const std::int64_t high = static_cast<std::int64_t>(to) + reading.base;
      if (high < 0 || low > std::int64_t{0xFFFFFFFF}) continue;
      const auto firstValue = static_cast<std::uint32_t>(std::max<std::int64_t>(low, 0));
      const auto lastValue = static_cast<std::uint32_t>(std::min<std::int64_t>(high, 0xFFFFFFFF));
      for (std::size_t bytes = 2; bytes <= 4; ++bytes) {
        const FormatSet formats = rule.formats() & formatsOfWidth(bytes);
        if (!reading.reads(bytes) || formats == 0) continue;
        PointerTargets::Range range{firstValue, lastValue, bytes, formats, id, std::nullopt, std::nullopt};
        if (previous) range.previous = static_cast<std::int64_t>(*previous);
        if (next) range.next = static_cast<std::int64_t>(*next);
        const std::size_t before = targets.ranges().size();
        targets.add(range);
        if (targets.ranges().size() > before) readings.push_back({reading.base, reading.mapping});
      }
      if (split != nullptr && rule.splitTables() && reading.reads(2) && lastValue >= firstValue) {
        SplitTargets::Range range{firstValue, lastValue, {}, {},
                                  static_cast<std::uint32_t>(splitReadings->size())};
        for (std::size_t i = 0; i < 2; ++i) {
          if (neighbours.before[i] && *neighbours.before[i] <= 0xFFFF) {
            range.before[i] = static_cast<std::uint32_t>(*neighbours.before[i]);
          }
          if (neighbours.after[i] && *neighbours.after[i] <= 0xFFFF) {
            range.after[i] = static_cast<std::uint32_t>(*neighbours.after[i]);
          }
        }
        const std::size_t before = split->ranges().size();
        split->add(range);
        if (split->ranges().size() > before) splitReadings->push_back({reading.base, reading.mapping});
      }
    }
  };
  for (std::uint64_t at = first + width; at <= last; at += width) {
    std::vector<PointerReading> here = rule.readingsFor(at);
    if (sameReadings(here, current)) continue;
    flush(at - width);
    from = at;
    current = std::move(here);
  }
  flush(last);
}

// The name the rule gives the reading of `base` at `offset`, if it has one.
std::string mappingOf(const BaseRule& rule, std::uint64_t offset, std::int64_t base) {
  for (const PointerReading& reading : rule.readingsFor(offset)) {
    if (reading.base == base) return reading.mapping;
  }
  return {};
}

}  // namespace quorvel
