// The spellings of one search scanned together, in one pass over a block: a start is an
// occurrence when any spelling matches there, and counts once however many do; the spelling
// reported there is the first of them in order of preference. A set of one spelling is the scan
// of scan.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "scan/scan.h"
#include "search/search.h"

namespace quorvel {

// A node of the trie of a set's tests: the spellings that share the node agree on the tests of
// every cell up to it. Its tests are those of its cells (a test belongs to the higher of its two
// cells); the lanes that pass them and all above go on to its children, and are occurrences of the
// spellings that end at it (once their distinct cells are checked).
struct SetNode {
  std::uint32_t firstTest = 0;   // its tests: ScanSet::nodeTests[firstTest, firstTest + tests)
  std::uint16_t tests = 0;
  std::uint16_t firstChild = 0;  // its children: ScanSet::nodes[firstChild, firstChild + children)
  std::uint16_t children = 0;
  std::uint16_t firstEnd = 0;    // the spellings ending here: ScanSet::nodeSpellings[firstEnd, ...)
  std::uint16_t ends = 0;
};

// A node that every lane reaches: its parents have no test. Each step runs its first test on all
// lanes, and goes on from the node only where lanes pass. A node of no test stands here for the
// spellings that end at it, which have no test at all.
struct SetFrontier {
  std::uint16_t node = 0;
  bool endsOnly = false;  // a node of no test: only its ends, its children come on their own
};

// What a kernel is handed of a set: plain arrays, so that a kernel built for another instruction
// set shares no library code with the rest of the program.
struct ScanSetView {
  const ScanPattern* patterns = nullptr;  // in order of preference
  std::size_t count = 0;
  const SetNode* nodes = nullptr;  // nodes[0] is the root; parents come first
  std::size_t nodeCount = 0;
  const SetFrontier* frontier = nullptr;  // at most kMaxSpellings: one spelling or more each
  std::size_t frontierCount = 0;
  const PairTest* nodeTests = nullptr;
  std::size_t nodeTestCount = 0;
  const std::uint16_t* nodeSpellings = nullptr;
  std::size_t length = 0;  // bytes of the longest spelling
};

// The spellings of a search compiled for the kernels, and the trie of their tests: spellings that
// share their first cells (single characters in front, the same entry at the same place) share the
// tests of those cells, so that a step runs the tests near the root once for all of them and
// descends only where lanes are left, whatever the number of spellings.
struct ScanSet {
  // One search, scanned as scanBlock scans it.
  ScanSet(const ScanPattern& pattern);  // NOLINT: a pattern is the set of itself
  // The spellings in order of preference, at most kMaxSpellings of them, each with at least one
  // cell.
  explicit ScanSet(std::span<const Search> spellings);

  ScanSetView view() const;

  std::vector<ScanPattern> patterns;
  std::size_t length = 0;    // bytes of the longest spelling
  std::size_t shortest = 0;  // bytes of the shortest
  std::vector<SetNode> nodes;
  std::vector<SetFrontier> frontier;
  std::vector<PairTest> nodeTests;
  std::vector<std::uint16_t> nodeSpellings;

 private:
  void makeTrie();
};

// An occurrence of a set: its start and the spelling reported there.
struct SetHit {
  std::size_t offset = 0;
  std::size_t spelling = 0;
  bool operator==(const SetHit&) const = default;
};

// Tries the starts s < `starts` in rising order; a spelling matches at s only if s plus its length
// is at most `size`. Each start where one matches counts `remaining` down by one (at least 1 on
// entry); the one that brings it to 0 is returned. Otherwise none, with `remaining` reduced by the
// starts passed over, as scanBlock does.
std::optional<SetHit> scanSet(const ScanSet& set, const std::uint8_t* data, std::size_t starts,
                              std::size_t size, std::uint64_t& remaining);

// scanSet through the given implementation.
std::optional<SetHit> scanSetWith(const ScanImplementation& implementation, const ScanSet& set,
                                  const std::uint8_t* data, std::size_t starts, std::size_t size,
                                  std::uint64_t& remaining);

// The plain scan that the set kernels are held against: at each start, each spelling in turn by
// its rules as written (isOccurrence), with the contract of scanSet.
std::optional<SetHit> scanSetReference(std::span<const Search> spellings,
                                       const std::uint8_t* data, std::size_t starts,
                                       std::size_t size, std::uint64_t& remaining);

// The first of `spellings` that matches at `at`, where `available` bytes can be read; none when
// no spelling does.
std::optional<std::size_t> spellingAt(std::span<const Search> spellings, const std::uint8_t* at,
                                      std::size_t available);

}  // namespace quorvel
