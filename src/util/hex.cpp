// Hex digits of bytes.
#include "util/hex.h"

#include <cstdio>

namespace quorvel {

void appendHex(std::string& text, std::uint8_t byte) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  // High half first: FC gives 'F', then 'C'.
  text += kDigits[byte >> 4];
  text += kDigits[byte & 0xF];
}

std::string hexBytes(std::span<const std::uint8_t> bytes) {
  std::string hex;
  // Two digits a byte, so the appends below need no further allocation.
  hex.reserve(2 * bytes.size());
  for (const std::uint8_t byte : bytes) appendHex(hex, byte);
  return hex;
}

std::string hexNumber(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
  return text;
}

}  // namespace quorvel
