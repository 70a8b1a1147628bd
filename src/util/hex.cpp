// Hex digits of bytes.
#include "util/hex.h"

namespace quorvel {

void appendHex(std::string& text, std::uint8_t byte) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  text += kDigits[byte >> 4];
  text += kDigits[byte & 0xF];
}

std::string hexBytes(std::span<const std::uint8_t> bytes) {
  std::string hex;
  hex.reserve(2 * bytes.size());
  for (const std::uint8_t byte : bytes) appendHex(hex, byte);
  return hex;
}

}  // namespace quorvel
