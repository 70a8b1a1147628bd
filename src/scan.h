// The relative scan over one block of bytes: the kernel that the tool's search runs on.
// A block holds whole candidates only; the caller streams a file through it block by block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvel {

inline constexpr char kWildcard = '*';
inline constexpr std::size_t kMaxSearchLength = 30;

// The search string, ready for scanning. Characters are taken as signed 8-bit values and data
// bytes as unsigned ones; two neighbours match when their differences are equal in full integer
// width (nothing wraps), and a pair that holds a wildcard matches whatever the bytes are.
struct ScanPattern {
  std::size_t length = 0;               // 2 to kMaxSearchLength
  signed char chars[kMaxSearchLength] = {};
};

ScanPattern makeScanPattern(std::string_view text);

// Tries every start offset s with s + length <= size, in rising order. Each occurrence found
// counts `remaining` down by one (it must be at least 1 on entry); the one that brings it to 0 is
// returned as its start offset. When no start is left, returns none with `remaining` reduced by
// the occurrences passed over, so that the next block can go on counting.
std::optional<std::size_t> scanBlock(const ScanPattern& pattern, const std::uint8_t* data,
                                     std::size_t size, std::uint64_t& remaining);

}  // namespace quorvel
