// The relative scan over one block of bytes: the kernel that the tool's search runs on.
// A block holds whole candidates only; the caller streams a file through it block by block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quorvel {

inline constexpr char kWildcard = '*';
inline constexpr std::size_t kMaxSearchLength = 30;

// One neighbouring pair of the search string, as the kernels test it: a start s matches it when
// data[s + high] - data[s + low] == difference. The order of high and low is chosen so that the
// difference is never negative; with a difference of 0 the pair asks for two equal bytes.
struct PairTest {
  std::uint8_t high = 0;
  std::uint8_t low = 0;
  std::uint8_t difference = 0;
};

// The search string, ready for scanning. Characters are taken as signed 8-bit values and data
// bytes as unsigned ones; two neighbours match when their differences are equal in full integer
// width (nothing wraps), and a pair that holds a wildcard matches whatever the bytes are.
struct ScanPattern {
  std::size_t length = 0;               // 2 to kMaxSearchLength
  signed char chars[kMaxSearchLength] = {};
  // The pairs without a wildcard, the most selective first: by falling difference, so that the
  // pairs that runs of 00 or FF and rising tile numbers match (differences 1 and 0) come last.
  // The pairs from zeroTestsFrom on have a difference of 0.
  std::size_t testCount = 0;
  std::size_t zeroTestsFrom = 0;
  PairTest tests[kMaxSearchLength - 1] = {};
};

ScanPattern makeScanPattern(std::string_view text);

// Tries every start offset s with s + length <= size, in rising order. Each occurrence found
// counts `remaining` down by one (it must be at least 1 on entry); the one that brings it to 0 is
// returned as its start offset. When no start is left, returns none with `remaining` reduced by
// the occurrences passed over, so that the next block can go on counting.
std::optional<std::size_t> scanBlock(const ScanPattern& pattern, const std::uint8_t* data,
                                     std::size_t size, std::uint64_t& remaining);

// A kernel has the contract of scanBlock for patterns with at least one pair test and blocks of
// at least `length` bytes, and returns kNoOccurrence for none.
inline constexpr std::size_t kNoOccurrence = SIZE_MAX;
using ScanKernel = std::size_t (*)(const ScanPattern& pattern, const std::uint8_t* data,
                                   std::size_t size, std::uint64_t& remaining);

struct ScanImplementation {
  const char* name;
  ScanKernel kernel;
};

// The implementations this processor runs, the fastest first; scanBlock uses the first one.
std::span<const ScanImplementation> scanImplementations();

// scanBlock through the given implementation.
std::optional<std::size_t> scanBlockWith(const ScanImplementation& implementation,
                                         const ScanPattern& pattern, const std::uint8_t* data,
                                         std::size_t size, std::uint64_t& remaining);

}  // namespace quorvel
