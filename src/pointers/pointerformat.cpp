// Names of pointer formats, and bases read and shown.
#include "pointers/pointerformat.h"

#include <cstdio>

namespace quorvel {

std::string_view formatName(PointerFormat format) {
  // Indexed by the enumerator's value, so the order here must stay that of PointerFormat.
  static constexpr std::string_view kNames[] = {"16le", "16be", "24le", "24be", "32le", "32be"};
  return kNames[static_cast<std::size_t>(format)];
}

std::optional<std::int64_t> parseBase(std::string_view text) {
  const bool negative = !text.empty() && text.front() == 'm';
  if (negative) text.remove_prefix(1);
  if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
  } else if (text.starts_with("$")) {
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // Zeros in front change no value: only the digits after them must fit in 64 bits.
  const std::size_t significant = text.find_first_not_of('0');
  if (significant != std::string_view::npos && text.size() - significant > 16) {
    return std::nullopt;
  }
  std::uint64_t magnitude = 0;
  for (const char c : text) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      return std::nullopt;
    }
    magnitude = magnitude << 4 | static_cast<std::uint64_t>(digit);
  }
  if (negative) {
    if (magnitude > std::uint64_t{1} << 63) return std::nullopt;
    return static_cast<std::int64_t>(0 - magnitude);
  }
  if (magnitude > 0xFFFFFFFF) return std::nullopt;
  return static_cast<std::int64_t>(magnitude);
}

std::string baseText(std::int64_t base) {
  char text[32];
  // Negating the signed value would overflow for the lowest int64_t.
  const std::uint64_t magnitude =
      base < 0 ? 0 - static_cast<std::uint64_t>(base) : static_cast<std::uint64_t>(base);
  // The longest result, "-0x" with 16 digits, fits easily; parseBase takes "m", not this minus
  // sign.
  std::snprintf(text, sizeof text, "%s0x%llX", base < 0 ? "-" : "",
                static_cast<unsigned long long>(magnitude));
  return text;
}

}  // namespace quorvel
