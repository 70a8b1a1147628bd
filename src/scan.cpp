// The relative scan over one block of bytes.
#include "scan.h"

namespace quorvel {

ScanPattern makeScanPattern(std::string_view text) {
  ScanPattern pattern;
  pattern.length = text.size() < kMaxSearchLength ? text.size() : kMaxSearchLength;
  for (std::size_t i = 0; i < pattern.length; ++i) pattern.chars[i] = static_cast<signed char>(text[i]);
  return pattern;
}

static bool matchesAt(const ScanPattern& pattern, const std::uint8_t* at) {
  for (std::size_t k = 0; k + 1 < pattern.length; ++k) {
    const signed char a = pattern.chars[k];
    const signed char b = pattern.chars[k + 1];
    if (a == kWildcard || b == kWildcard) continue;
    if (a - b != at[k] - at[k + 1]) return false;
  }
  return true;
}

std::optional<std::size_t> scanBlock(const ScanPattern& pattern, const std::uint8_t* data,
                                     std::size_t size, std::uint64_t& remaining) {
  if (pattern.length < 2 || size < pattern.length) return std::nullopt;
  for (std::size_t s = 0; s + pattern.length <= size; ++s) {
    if (matchesAt(pattern, data + s) && --remaining == 0) return s;
  }
  return std::nullopt;
}

}  // namespace quorvel
