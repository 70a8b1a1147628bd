// The relative scan over one block of bytes: prepares the pair tests, handles what every kernel
// shares (short blocks, wildcard-only strings) and hands the rest to the chosen kernel.
#include "scan.h"

#include <algorithm>

namespace quorvel {

ScanPattern makeScanPattern(std::string_view text) {
  ScanPattern pattern;
  pattern.length = text.size() < kMaxSearchLength ? text.size() : kMaxSearchLength;
  for (std::size_t i = 0; i < pattern.length; ++i) {
    pattern.chars[i] = static_cast<signed char>(text[i]);
  }
  for (std::size_t k = 0; k + 1 < pattern.length; ++k) {
    const signed char a = pattern.chars[k];
    const signed char b = pattern.chars[k + 1];
    if (a == kWildcard || b == kWildcard) continue;
    // data[s+k+1] - data[s+k] must equal b - a, a value in -255..255.
    const int delta = b - a;
    PairTest& test = pattern.tests[pattern.testCount++];
    test.high = static_cast<std::uint8_t>(delta >= 0 ? k + 1 : k);
    test.low = static_cast<std::uint8_t>(delta >= 0 ? k : k + 1);
    test.difference = static_cast<std::uint8_t>(delta >= 0 ? delta : -delta);
  }
  std::stable_sort(
      pattern.tests, pattern.tests + pattern.testCount,
      [](const PairTest& x, const PairTest& y) { return x.difference > y.difference; });
  pattern.zeroTestsFrom = static_cast<std::size_t>(
      std::find_if(pattern.tests, pattern.tests + pattern.testCount,
                   [](const PairTest& t) { return t.difference == 0; }) -
      pattern.tests);
  return pattern;
}

std::optional<std::size_t> scanBlockWith(const ScanImplementation& implementation,
                                         const ScanPattern& pattern, const std::uint8_t* data,
                                         std::size_t size, std::uint64_t& remaining) {
  if (pattern.length < 2 || size < pattern.length) return std::nullopt;
  if (pattern.testCount == 0) {
    // Wildcards only: every start is an occurrence.
    const std::size_t starts = size - pattern.length + 1;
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

std::optional<std::size_t> scanBlock(const ScanPattern& pattern, const std::uint8_t* data,
                                     std::size_t size, std::uint64_t& remaining) {
  static const ScanImplementation chosen = scanImplementations().front();
  return scanBlockWith(chosen, pattern, data, size, remaining);
}

}  // namespace quorvel
