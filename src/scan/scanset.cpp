// The spellings of one search scanned together: the filter they share, the choice between the
// scan of one search and the set kernels, and the plain scan of a set that both are held against.
//
// The filter: every spelling's candidates must pass two of its tests, taken from its three most
// selective ones (the front of its sorted list). The tests are picked greedily, each time the one
// that the most spellings still lacking a test can use, so that spellings that share tests (the
// same single characters in front, the same entry at the same place) share the work of a step.
#include "scanset.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace quorvel {
namespace {

// The tests a spelling's filter is picked from.
constexpr std::size_t kFilterCandidates = 3;

auto testKey(const PairTest& t) { return std::make_tuple(t.kind, t.value, t.high, t.low); }

bool sameTest(const PairTest& a, const PairTest& b) { return testKey(a) == testKey(b); }

// The order of the kernels' sort: absolute tests, then differences by falling value, then
// equalities and inequalities; the cells to break ties.
bool moreSelective(const PairTest& a, const PairTest& b) {
  if (a.kind != b.kind) return a.kind < b.kind;
  if (a.value != b.value) return a.value > b.value;
  return std::make_tuple(a.high, a.low) < std::make_tuple(b.high, b.low);
}

}  // namespace

ScanSet::ScanSet(const ScanPattern& pattern) : patterns{pattern} {
  length = shortest = pattern.length;
  makeFilter();
}

ScanSet::ScanSet(std::span<const Search> spellings) {
  for (const Search& spelling : spellings) patterns.push_back(makeScanPattern(spelling));
  for (const ScanPattern& pattern : patterns) {
    length = std::max(length, pattern.length);
    shortest = shortest == 0 ? pattern.length : std::min(shortest, pattern.length);
  }
  makeFilter();
}

void ScanSet::makeFilter() {
  const std::size_t count = patterns.size();
  std::vector<std::vector<std::uint16_t>> chosen(count);
  auto needs = [&](std::size_t j) {
    const ScanPattern& pattern = patterns[j];
    return !pattern.impossible && chosen[j].size() < std::min<std::size_t>(2, pattern.testCount);
  };
  auto canUse = [&](std::size_t j, const PairTest& test) {
    const ScanPattern& pattern = patterns[j];
    const std::size_t candidates = std::min(kFilterCandidates, pattern.testCount);
    for (std::size_t i = 0; i < candidates; ++i) {
      if (!sameTest(pattern.tests[i], test)) continue;
      for (const std::uint16_t taken : chosen[j]) {
        if (sameTest(filterTests[taken], test)) return false;
      }
      return true;
    }
    return false;
  };
  while (filterTests.size() < kMaxSetFilterTests) {
    // How many spellings lacking a test each candidate would serve.
    std::map<decltype(testKey(PairTest{})), std::pair<PairTest, std::size_t>> served;
    for (std::size_t j = 0; j < count; ++j) {
      if (!needs(j)) continue;
      const ScanPattern& pattern = patterns[j];
      for (std::size_t i = 0; i < std::min(kFilterCandidates, pattern.testCount); ++i) {
        if (!canUse(j, pattern.tests[i])) continue;
        auto [at, added] = served.emplace(testKey(pattern.tests[i]),
                                          std::make_pair(pattern.tests[i], std::size_t{0}));
        ++at->second.second;
      }
    }
    if (served.empty()) break;
    const PairTest* best = nullptr;
    std::size_t most = 0;
    for (const auto& [key, entry] : served) {
      if (entry.second > most || (entry.second == most && moreSelective(entry.first, *best))) {
        best = &entry.first;
        most = entry.second;
      }
    }
    const PairTest test = *best;
    const auto index = static_cast<std::uint16_t>(filterTests.size());
    filterTests.push_back(test);
    for (std::size_t j = 0; j < count; ++j) {
      if (needs(j) && canUse(j, test)) chosen[j].push_back(index);
    }
  }
  // The spellings of each pair of tests, in order of preference; a spelling left without a test
  // (none it could use, or no room) passes every lane on to its own tests.
  std::map<std::pair<std::uint16_t, std::uint16_t>, std::vector<std::uint16_t>> pairs;
  for (std::size_t j = 0; j < count; ++j) {
    if (patterns[j].impossible) continue;
    const std::uint16_t first = chosen[j].empty() ? kEveryLane : chosen[j][0];
    const std::uint16_t second = chosen[j].size() < 2 ? kEveryLane : chosen[j][1];
    pairs[{std::min(first, second), std::max(first, second)}].push_back(
        static_cast<std::uint16_t>(j));
  }
  for (const auto& [tests, spellings] : pairs) {
    SetFilter filter;
    filter.first = tests.first;
    filter.second = tests.second;
    filter.begin = static_cast<std::uint16_t>(filterSpellings.size());
    filterSpellings.insert(filterSpellings.end(), spellings.begin(), spellings.end());
    filter.end = static_cast<std::uint16_t>(filterSpellings.size());
    filters.push_back(filter);
  }
}

ScanSetView ScanSet::view() const {
  ScanSetView view;
  view.patterns = patterns.data();
  view.count = patterns.size();
  view.filterTests = filterTests.data();
  view.filterTestCount = filterTests.size();
  view.filters = filters.data();
  view.filterCount = filters.size();
  view.filterSpellings = filterSpellings.data();
  view.length = length;
  return view;
}

std::optional<SetHit> scanSetWith(const ScanImplementation& implementation, const ScanSet& set,
                                  const std::uint8_t* data, std::size_t starts, std::size_t size,
                                  std::uint64_t& remaining) {
  if (starts == 0 || set.patterns.empty()) return std::nullopt;
  if (set.patterns.size() == 1) {
    const ScanPattern& pattern = set.patterns.front();
    // The starts asked for that the search fits, and the bytes they read.
    const std::size_t bytes = std::min(size, starts + pattern.length - 1);
    const auto found = scanBlockWith(implementation, pattern, data, bytes, remaining);
    if (!found) return std::nullopt;
    return SetHit{*found, 0};
  }
  std::size_t spelling = 0;
  const std::size_t found =
      implementation.setKernel(set.view(), data, starts, size, remaining, spelling);
  if (found == kNoOccurrence) return std::nullopt;
  return SetHit{found, spelling};
}

std::optional<SetHit> scanSet(const ScanSet& set, const std::uint8_t* data, std::size_t starts,
                              std::size_t size, std::uint64_t& remaining) {
  static const ScanImplementation chosen = scanImplementations().front();
  return scanSetWith(chosen, set, data, starts, size, remaining);
}

std::optional<SetHit> scanSetReference(std::span<const Search> spellings,
                                       const std::uint8_t* data, std::size_t starts,
                                       std::size_t size, std::uint64_t& remaining) {
  for (std::size_t s = 0; s < starts; ++s) {
    const auto spelling = spellingAt(spellings, data + s, size - std::min(size, s));
    if (spelling && --remaining == 0) return SetHit{s, *spelling};
  }
  return std::nullopt;
}

std::optional<std::size_t> spellingAt(std::span<const Search> spellings, const std::uint8_t* at,
                                      std::size_t available) {
  for (std::size_t j = 0; j < spellings.size(); ++j) {
    const Search& search = spellings[j];
    const std::size_t length = search.cells.size() * search.unit.bytes;
    if (length != 0 && length <= available && isOccurrence(search, at)) return j;
  }
  return std::nullopt;
}

}  // namespace quorvel
