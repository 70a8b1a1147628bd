// The relative scan over one block of bytes: compiles a search into the kernels' tests, handles
// what every kernel shares (short blocks, searches without tests, the distinctness of symbols)
// and hands the rest to the chosen kernel.
#include "scan/scan.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "scan/kernelchoice.h"
#include "scan/scan-kernel.h"

namespace quorvel {
namespace {

// Adds the tests of a pattern one at a time; a test that no unit of the width can pass marks the
// pattern impossible.
class TestList {
 public:
  explicit TestList(ScanPattern& pattern) : pattern_(pattern) {}

  // unit[j] - unit[i] == delta.
  void relate(std::size_t i, std::size_t j, std::int64_t delta) {
    if (std::llabs(delta) > pattern_.unit.maxValue()) {
      pattern_.impossible = true;
      return;
    }
    PairTest test;
    test.kind = delta == 0 ? TestKind::kEqual : TestKind::kDifference;
    test.high = static_cast<std::uint8_t>(delta >= 0 ? j : i);
    test.low = static_cast<std::uint8_t>(delta >= 0 ? i : j);
    test.value = static_cast<std::uint16_t>(std::llabs(delta));
    add(test);
  }

  // unit[i] != unit[j].
  void part(std::size_t i, std::size_t j) {
    PairTest test;
    test.kind = TestKind::kNotEqual;
    test.high = static_cast<std::uint8_t>(j);
    test.low = static_cast<std::uint8_t>(i);
    add(test);
  }

  // unit[i] == code.
  void fix(std::size_t i, std::int64_t code) {
    if (code < 0 || code > pattern_.unit.maxValue()) {
      pattern_.impossible = true;
      return;
    }
    PairTest test;
    test.kind = TestKind::kAbsolute;
    test.high = test.low = static_cast<std::uint8_t>(i);
    test.value = static_cast<std::uint16_t>(code);
    add(test);
  }

 private:
  void add(const PairTest& test) {
    if (pattern_.testCount < kMaxTests) pattern_.tests[pattern_.testCount++] = test;
  }
  ScanPattern& pattern_;
};

// The neighbour rule: each literal differs from the literal before it as their characters do,
// unless a table pins both (their codes are known, however the table spaces them). Table entries
// between two literals are passed over; a wildcard parts them.
void addNeighbourTests(const Search& search, TestList& tests) {
  const std::vector<Cell>& cells = search.cells;
  std::optional<std::size_t> previous;
  for (std::size_t k = 0; k < cells.size(); ++k) {
    const Cell& b = cells[k];
    if (b.kind == CellKind::kEntry) continue;
    if (b.kind != CellKind::kLiteral) {
      previous.reset();
      continue;
    }
    if (previous && !(cells[*previous].pin && b.pin)) {
      tests.relate(*previous, k, b.value - cells[*previous].value);
    }
    previous = k;
  }
  for (std::size_t k = 0; k < cells.size(); ++k) {
    if (cells[k].pin) tests.fix(k, *cells[k].pin);
  }
}

// The cells of one group (a class, or one symbol), in order, linked: each to the one before it
// by the difference of their values, or all fixed when a member is pinned.
void addGroupTests(const Search& search, const std::vector<std::size_t>& group, bool symbol,
                   TestList& tests) {
  const std::vector<Cell>& cells = search.cells;
  const auto pinned = std::find_if(group.begin(), group.end(),
                                   [&](std::size_t k) { return cells[k].pin.has_value(); });
  auto valueOf = [&](std::size_t k) { return symbol ? 0 : cells[k].value; };
  if (pinned != group.end()) {
    const std::int64_t base = std::int64_t{*cells[*pinned].pin} - valueOf(*pinned);
    for (const std::size_t k : group) {
      tests.fix(k, cells[k].pin ? std::int64_t{*cells[k].pin} : base + valueOf(k));
    }
    return;
  }
  for (std::size_t i = 1; i < group.size(); ++i) {
    tests.relate(group[i - 1], group[i], valueOf(group[i]) - valueOf(group[i - 1]));
  }
}

// The number that tells the cells whose units must differ apart from each other: a symbol's
// number, kAnyMember for every member and kAnyEntry for every table entry whose key is one unit
// (that unit is the entry's code; the units of a longer key are no codes of their own). Two cells
// of different numbers must have different units; of the same number, they may share one.
constexpr std::int16_t kAnyMember = -1;
constexpr std::int16_t kAnyEntry = -2;

std::optional<std::int16_t> distinctNumber(const Cell& cell) {
  switch (cell.kind) {
    case CellKind::kMember: return kAnyMember;
    case CellKind::kSymbol: return static_cast<std::int16_t>(cell.value);
    case CellKind::kEntry:
      if (cell.entryCells == 1) return kAnyEntry;
      break;
    case CellKind::kWildcard:
    case CellKind::kLiteral: break;
  }
  return std::nullopt;
}

// The class rule: members of a class linked by their indices, equal symbols equal, and the cells
// whose units must differ noted for the check after the tests, with an inequality for each two
// neighbours of them that must differ, so that the kernels drop runs of one code themselves.
void addClassTests(const Search& search, ScanPattern& pattern, TestList& tests) {
  const std::vector<Cell>& cells = search.cells;
  std::vector<std::vector<std::size_t>> classes(search.classes.size());
  std::vector<std::vector<std::size_t>> symbols(search.symbols.size());
  for (std::size_t k = 0; k < cells.size(); ++k) {
    if (cells[k].kind == CellKind::kMember) classes[cells[k].group].push_back(k);
    if (cells[k].kind == CellKind::kSymbol) {
      symbols[static_cast<std::size_t>(cells[k].value)].push_back(k);
    }
  }
  for (const auto& group : classes) addGroupTests(search, group, false, tests);
  for (const auto& group : symbols) addGroupTests(search, group, true, tests);
  for (std::size_t k = 0; k < cells.size(); ++k) {
    if (cells[k].kind == CellKind::kEntry) tests.fix(k, *cells[k].pin);
  }

  // Nothing to check unless two cells have different numbers.
  std::optional<std::int16_t> first;
  bool twoNumbers = false;
  for (const Cell& cell : cells) {
    const auto number = distinctNumber(cell);
    if (!number) continue;
    if (first && *first != *number) twoNumbers = true;
    if (!first) first = number;
  }
  if (!twoNumbers) return;
  for (std::size_t k = 0; k < cells.size(); ++k) {
    const auto number = distinctNumber(cells[k]);
    if (!number) continue;
    pattern.distinctCells[pattern.distinctCount] = static_cast<std::uint8_t>(k);
    pattern.distinctSymbol[pattern.distinctCount] = *number;
    ++pattern.distinctCount;
    if (k == 0) continue;
    const auto before = distinctNumber(cells[k - 1]);
    if (before && *before != *number) tests.part(k - 1, k);
  }
}

}  // namespace

ScanPattern makeScanPattern(const Search& search) {
  ScanPattern pattern;
  pattern.unit = search.unit;
  pattern.cells = std::min(search.cells.size(), kMaxCells);
  pattern.length = pattern.cells * pattern.unit.bytes;
  TestList tests(pattern);
  if (search.rule == SearchRule::kClasses) {
    addClassTests(search, pattern, tests);
  } else {
    addNeighbourTests(search, tests);
  }
  auto order = [](const PairTest& t) { return static_cast<int>(t.kind); };
  std::stable_sort(pattern.tests, pattern.tests + pattern.testCount,
                   [&](const PairTest& x, const PairTest& y) {
                     if (order(x) != order(y)) return order(x) < order(y);
                     return x.kind == TestKind::kDifference && x.value > y.value;
                   });
  // Two equalities first would let every run of one code through to the other tests, as many
  // starts as a ROM has in its runs; an inequality second stops them at once. (The kernels take
  // the first two in the order of their kinds, which equal then not equal keeps.)
  PairTest* const end = pattern.tests + pattern.testCount;
  if (pattern.testCount > 2 && pattern.tests[1].kind == TestKind::kEqual) {
    PairTest* const unequal = std::find_if(pattern.tests + 2, end, [](const PairTest& t) {
      return t.kind == TestKind::kNotEqual;
    });
    if (unequal != end) std::rotate(pattern.tests + 1, unequal, unequal + 1);
  }
  pattern.mix = testMixOf(pattern);
  return pattern;
}

TestMix testMixOf(const ScanPattern& pattern) {
  TestMix mix = TestMix::kRelative;
  for (std::size_t i = 0; i < pattern.testCount; ++i) {
    if (pattern.tests[i].kind == TestKind::kNotEqual) return TestMix::kParted;
    if (pattern.tests[i].kind == TestKind::kAbsolute) mix = TestMix::kPinned;
  }
  return mix;
}

std::optional<std::size_t> scanBlockWith(const ScanImplementation& implementation,
                                         const ScanPattern& pattern, const std::uint8_t* data,
                                         std::size_t size, std::uint64_t& remaining) {
  if (pattern.length == 0 || size < pattern.length || pattern.impossible) return std::nullopt;
  const std::size_t starts = size - pattern.length + 1;
  if (pattern.distinctCount == 0) {
    if (pattern.testCount == 0) {
      // Wildcards only: every start is an occurrence.
      if (starts < remaining) {
        remaining -= starts;
        return std::nullopt;
      }
      const std::size_t found = static_cast<std::size_t>(remaining - 1);
      remaining = 0;
      return found;
    }
    const std::size_t found = implementation.kernel(pattern, data, size, remaining);
    if (found == kNoOccurrence) return std::nullopt;
    return found;
  }
  // The kernel finds the candidates one at a time; each is checked before it counts.
  for (std::size_t from = 0; from < starts;) {
    std::size_t candidate = from;
    if (pattern.testCount != 0) {
      std::uint64_t one = 1;
      const std::size_t found = implementation.kernel(pattern, data + from, size - from, one);
      if (found == kNoOccurrence) return std::nullopt;
      candidate = from + found;
    }
    if (distinctAt(pattern, data + candidate) && --remaining == 0) return candidate;
    from = candidate + 1;
  }
  return std::nullopt;
}

std::optional<std::size_t> scanBlock(const ScanPattern& pattern, const std::uint8_t* data,
                                     std::size_t size, std::uint64_t& remaining) {
  static const ScanImplementation chosen = chosenOf(scanImplementations());
  return scanBlockWith(chosen, pattern, data, size, remaining);
}

}  // namespace quorvel
