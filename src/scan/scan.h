// The relative scan over one block of bytes: the kernels that every search runs on, and the plain
// reference scan they are held against. A block holds whole candidates only; the caller streams
// a file through it block by block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "search/search.h"

namespace quorvel {

inline constexpr std::size_t kMaxTests = 2 * kMaxCells;

// One test of a candidate at start s, on the units at cell positions `high` and `low`:
//   kDifference  unit[high] - unit[low] == value, in full width, with value > 0
//   kEqual       unit[high] == unit[low]
//   kAbsolute    unit[high] == value (low is not used)
//   kNotEqual    unit[high] != unit[low]
enum class TestKind : std::uint8_t { kAbsolute, kDifference, kEqual, kNotEqual };

struct PairTest {
  std::uint8_t high = 0;
  std::uint8_t low = 0;
  TestKind kind = TestKind::kDifference;
  std::uint16_t value = 0;
};

// The kinds of test a pattern holds, each mix with kernels built for it alone, so that a search
// pays only for the kinds it has:
//   kRelative  differences and equalities: a word, a phrase of letters alone
//   kPinned    those and at least one absolute test: codes a table fixes
//   kParted    every kind, inequalities too: "-anyorder", a phrase with symbols among letters
enum class TestMix : std::uint8_t { kRelative, kPinned, kParted };

// A search compiled for the kernels. Each test is one unit equation; the tests together say
// what the neighbour rule or the class rule asks, except that symbols differ from each other and
// from members, which is checked on the few candidates that pass the tests.
struct ScanPattern {
  UnitLayout unit;
  std::size_t cells = 0;   // units of a candidate
  std::size_t length = 0;  // its bytes: cells * unit.bytes
  bool impossible = false;  // a test that no unit of this width can pass: nothing matches
  // The tests, the most selective first: absolute ones, then differences by falling value, so
  // that the pairs that runs of 00 or FF and rising tile numbers match (differences 1 and 0)
  // come last, then equalities, and last the inequalities that part cells whose units must
  // differ (they let the kernel drop the runs of one code that every equality passes).
  std::size_t testCount = 0;
  PairTest tests[kMaxTests] = {};
  // The kernels that run the tests: makeScanPattern sets the narrowest mix that holds them all;
  // a pattern made otherwise runs on those for every kind unless it sets testMixOf(*this).
  TestMix mix = TestMix::kParted;
  // The cells that must hold units different from each other's: symbols (by number), members
  // and table entries whose key is one unit. Empty when nothing is to be checked after the tests.
  std::size_t distinctCount = 0;
  std::uint8_t distinctCells[kMaxCells] = {};
  // The symbol's number, or -1 for a member and -2 for an entry: cells of one number may be equal.
  std::int16_t distinctSymbol[kMaxCells] = {};
};

ScanPattern makeScanPattern(const Search& search);

// The narrowest mix that holds every test of `pattern`.
TestMix testMixOf(const ScanPattern& pattern);

// Tries every start offset s with s + length <= size, in rising order. Each occurrence found
// counts `remaining` down by one (it must be at least 1 on entry); the one that brings it to 0 is
// returned as its start offset. When no start is left, returns none with `remaining` reduced by
// the occurrences passed over, so that the next block can go on counting.
std::optional<std::size_t> scanBlock(const ScanPattern& pattern, const std::uint8_t* data,
                                     std::size_t size, std::uint64_t& remaining);

// The plain scan that the kernels are held against: one candidate per start offset, each checked
// against the rules of `search` as they are written, with the same contract as scanBlock.
std::optional<std::size_t> scanReference(const Search& search, const std::uint8_t* data,
                                         std::size_t size, std::uint64_t& remaining);

// Whether the units starting at `at` are an occurrence of `search`, by its rules as written.
bool isOccurrence(const Search& search, const std::uint8_t* at);

// 1 when a - b equals c - d in full integer width: search characters a and b (signed), data
// units c and d (unsigned bytes or 16-bit codes). Nothing wraps and wildcards mean nothing here.
int checkRelativity(signed char a, signed char b, std::uint32_t c, std::uint32_t d);

// A kernel has the contract of scanBlock for blocks of at least `length` bytes and patterns with
// at least one test, absolute ones first and the first two in the order of their kinds (as
// makeScanPattern puts them), and a mix that holds them (kParted holds any); it ignores the
// distinctness of symbols and returns kNoOccurrence for none.
inline constexpr std::size_t kNoOccurrence = SIZE_MAX;
using ScanKernel = std::size_t (*)(const ScanPattern& pattern, const std::uint8_t* data,
                                   std::size_t size, std::uint64_t& remaining);

// A set kernel has the contract of scanSet (scanset.h) for sets of two or more spellings and at
// least one start, the distinctness of symbols checked, and sets `spelling` to the one reported.
struct ScanSetView;
using SetKernel = std::size_t (*)(const ScanSetView& set, const std::uint8_t* data,
                                  std::size_t starts, std::size_t size,
                                  std::uint64_t& remaining, std::size_t& spelling);

struct ScanImplementation {
  const char* name;
  ScanKernel kernel;
  SetKernel setKernel;
};

// The implementations this processor runs, the fastest first; scanBlock uses the first one.
std::span<const ScanImplementation> scanImplementations();

// scanBlock through the given implementation.
std::optional<std::size_t> scanBlockWith(const ScanImplementation& implementation,
                                         const ScanPattern& pattern, const std::uint8_t* data,
                                         std::size_t size, std::uint64_t& remaining);

}  // namespace quorvel
