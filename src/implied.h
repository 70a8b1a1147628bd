// The alphabet that one occurrence implies: which byte value the ROM gives to each letter of the
// searched case and, with AutoCaps, to each upper-case letter. The table file and the previews of
// "-all" are both written from it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorvel {

struct Alphabet {
  char first = 'a';                       // 'A' or 'a': the case of the searched block
  std::uint8_t firstByte = 0;             // the byte value of `first`
  std::optional<std::uint8_t> capsByte;   // the byte value of 'A' in the upper-case block

  bool operator==(const Alphabet&) const = default;
};

// Deduces the alphabet from the occurrence `bytes` of `string`: its first non-wildcard character
// and byte, walked back together to 'A' or 'a' (any other character walks down, wrapping, until it
// meets one of them). With `capsLetter`, the byte at `capsIndex` is that letter, walked back to
// 'A'. None when the string holds nothing but wildcards.
std::optional<Alphabet> deduceAlphabet(std::string_view string,
                                       std::span<const std::uint8_t> bytes,
                                       std::optional<char> capsLetter, std::size_t capsIndex);

// The table file's lines, "%02X=%c\n" each: one block of 26, or two ordered by their starting
// value (the searched case first when they start on the same value).
std::string tableLines(const Alphabet& alphabet);

// The letter `byte` stands for, the searched case first, or '.' when it stands for none.
char decodeByte(const Alphabet& alphabet, std::uint8_t byte);

}  // namespace quorvel
