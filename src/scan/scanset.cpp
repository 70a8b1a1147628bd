// The spellings of one search scanned together: the trie of their tests, the choice between the
// scan of one search and the set kernels, and the plain scan of a set that both are held against.
//
// The trie: a spelling's tests are grouped by cell (a test belongs to the later of its cells) and
// the groups, cell by cell, are its path from the root; spellings whose first cells have the same
// tests share the nodes of those cells. A chain of nodes with one child and no spelling ending on
// it is then one node, its tests the most selective first, so that a step stops at the first that
// leaves no lane.
#include "scan/scanset.h"

#include <algorithm>
#include <tuple>

#include "scan/kernelchoice.h"

namespace quorvel {
namespace {

// The later of a test's cells.
std::size_t cellOf(const PairTest& t) {
  return t.kind == TestKind::kAbsolute ? t.high : std::max(t.high, t.low);
}

bool sameTest(const PairTest& a, const PairTest& b) {
  return std::make_tuple(a.kind, a.value, a.high, a.low) ==
         std::make_tuple(b.kind, b.value, b.high, b.low);
}

// The order of the kernels' sort: absolute tests, then differences by falling value, then
// equalities and inequalities; the cells to break ties.
bool moreSelective(const PairTest& a, const PairTest& b) {
  if (a.kind != b.kind) return a.kind < b.kind;
  if (a.value != b.value) return a.value > b.value;
  return std::make_tuple(a.high, a.low) < std::make_tuple(b.high, b.low);
}

bool sameTests(const std::vector<PairTest>& a, const std::vector<PairTest>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), sameTest);
}

// A node of the trie while it is made.
struct Growing {
  std::vector<PairTest> tests;
  std::vector<std::size_t> children;
  std::vector<std::uint16_t> ends;
};

}  // namespace

ScanSet::ScanSet(const ScanPattern& pattern) : patterns{pattern} {
  length = shortest = pattern.length;
  makeTrie();
}

ScanSet::ScanSet(std::span<const Search> spellings) {
  for (const Search& spelling : spellings) patterns.push_back(makeScanPattern(spelling));
  for (const ScanPattern& pattern : patterns) {
    length = std::max(length, pattern.length);
    shortest = shortest == 0 ? pattern.length : std::min(shortest, pattern.length);
  }
  makeTrie();
}

void ScanSet::makeTrie() {
  std::vector<Growing> trie(1);
  for (std::size_t j = 0; j < patterns.size(); ++j) {
    const ScanPattern& pattern = patterns[j];
    if (pattern.impossible) continue;  // it matches nowhere
    std::vector<std::vector<PairTest>> groups(pattern.cells);
    for (std::size_t i = 0; i < pattern.testCount; ++i) {
      groups[cellOf(pattern.tests[i])].push_back(pattern.tests[i]);
    }
    std::size_t at = 0;
    for (std::vector<PairTest>& group : groups) {
      std::sort(group.begin(), group.end(), moreSelective);
      const auto& children = trie[at].children;
      const auto same = std::find_if(children.begin(), children.end(), [&](std::size_t c) {
        return sameTests(trie[c].tests, group);
      });
      if (same != children.end()) {
        at = *same;
        continue;
      }
      trie.push_back(Growing{group, {}, {}});
      trie[at].children.push_back(trie.size() - 1);
      at = trie.size() - 1;
    }
    trie[at].ends.push_back(static_cast<std::uint16_t>(j));
  }
  // Chains made one node, then the nodes laid out parents first, each one's children together.
  std::vector<std::size_t> order{0};
  for (std::size_t i = 0; i < order.size(); ++i) {
    Growing& node = trie[order[i]];
    while (node.children.size() == 1 && node.ends.empty()) {
      Growing& child = trie[node.children.front()];
      node.tests.insert(node.tests.end(), child.tests.begin(), child.tests.end());
      node.ends = std::move(child.ends);
      node.children = std::move(child.children);
    }
    std::stable_sort(node.tests.begin(), node.tests.end(), moreSelective);
    order.insert(order.end(), node.children.begin(), node.children.end());
  }
  std::vector<std::uint16_t> placed(trie.size());
  for (std::size_t i = 0; i < order.size(); ++i) placed[order[i]] = static_cast<std::uint16_t>(i);
  for (const std::size_t index : order) {
    const Growing& grown = trie[index];
    SetNode node;
    node.firstTest = static_cast<std::uint32_t>(nodeTests.size());
    node.tests = static_cast<std::uint16_t>(grown.tests.size());
    nodeTests.insert(nodeTests.end(), grown.tests.begin(), grown.tests.end());
    node.children = static_cast<std::uint16_t>(grown.children.size());
    if (!grown.children.empty()) node.firstChild = placed[grown.children.front()];
    node.firstEnd = static_cast<std::uint16_t>(nodeSpellings.size());
    node.ends = static_cast<std::uint16_t>(grown.ends.size());
    nodeSpellings.insert(nodeSpellings.end(), grown.ends.begin(), grown.ends.end());
    nodes.push_back(node);
  }
  // The frontier: below the root, through the nodes of no test.
  std::vector<std::uint16_t> untested{0};
  while (!untested.empty()) {
    const std::uint16_t at = untested.back();
    untested.pop_back();
    const SetNode& node = nodes[at];
    if (node.tests != 0) {
      frontier.push_back(SetFrontier{at, false});
      continue;
    }
    if (node.ends != 0) frontier.push_back(SetFrontier{at, true});
    for (std::uint16_t c = node.children; c-- > 0;) {
      untested.push_back(static_cast<std::uint16_t>(node.firstChild + c));
    }
  }
}

ScanSetView ScanSet::view() const {
  ScanSetView view;
  view.patterns = patterns.data();
  view.count = patterns.size();
  view.nodes = nodes.data();
  view.nodeCount = nodes.size();
  view.frontier = frontier.data();
  view.frontierCount = frontier.size();
  view.nodeTests = nodeTests.data();
  view.nodeTestCount = nodeTests.size();
  view.nodeSpellings = nodeSpellings.data();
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
  static const ScanImplementation chosen = chosenOf(scanImplementations());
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
