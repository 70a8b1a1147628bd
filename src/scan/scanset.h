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

#include "scan.h"
#include "search.h"

namespace quorvel {

// The most tests the kernels run on every step of a set: two for each spelling.
inline constexpr std::size_t kMaxSetFilterTests = 2 * kMaxSpellings;
// A filter index that stands for every lane: a spelling with no test to filter by.
inline constexpr std::uint16_t kEveryLane = UINT16_MAX;

// Two of the filter's tests, and the spellings whose tests include both: the lanes that pass
// them are the only candidates of those spellings.
struct SetFilter {
  std::uint16_t first = kEveryLane;   // an index into the filter's tests, or kEveryLane
  std::uint16_t second = kEveryLane;
  std::uint16_t begin = 0;            // its spellings: ScanSet::filterSpellings[begin, end)
  std::uint16_t end = 0;
};

// What a kernel is handed of a set: plain arrays, so that a kernel built for another instruction
// set shares no library code with the rest of the program.
struct ScanSetView {
  const ScanPattern* patterns = nullptr;  // in order of preference
  std::size_t count = 0;
  const PairTest* filterTests = nullptr;  // run on every step
  std::size_t filterTestCount = 0;
  const SetFilter* filters = nullptr;
  std::size_t filterCount = 0;
  const std::uint16_t* filterSpellings = nullptr;
  std::size_t length = 0;  // bytes of the longest spelling
};

// The spellings of a search compiled for the kernels, with the filter they share: each spelling
// passes its candidates through two of its most selective tests, picked so that spellings share
// them where they can (a spelling's prefix of single characters, an entry at the same place), and
// each test of the filter is run once a step for all of them.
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
  std::vector<PairTest> filterTests;
  std::vector<SetFilter> filters;
  std::vector<std::uint16_t> filterSpellings;

 private:
  void makeFilter();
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
