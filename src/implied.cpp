// The alphabet that one occurrence implies, as table lines and as a decoder for previews.
#include "implied.h"

#include <cstdio>

namespace quorvel {

// Walks a matched character and its byte back to the start of their letter block, then lets the
// base values found drive both the printed lines and the decoding. Byte arithmetic is modulo 256
// throughout, so a block may run past FF into 00.
std::optional<Alphabet> deduceAlphabet(std::string_view string,
                                       std::span<const std::uint8_t> bytes,
                                       std::optional<char> capsLetter, std::size_t capsIndex) {
  const std::size_t ref = string.find_first_not_of('*');
  if (ref == std::string_view::npos) return std::nullopt;
  // Character and byte step down together; both are 8-bit and wrap, so the walk always ends.
  unsigned char refChar = static_cast<unsigned char>(string[ref]);
  std::uint8_t refByte = bytes[ref];
  // With 'd' matched on 13 hex, three steps give 'a' at 10 hex.
  while (refChar != 'A' && refChar != 'a') {
    --refChar;
    --refByte;
  }
  Alphabet alphabet{static_cast<char>(refChar), refByte, std::nullopt};
  if (capsLetter) alphabet.capsByte = static_cast<std::uint8_t>(bytes[capsIndex] - (*capsLetter - 'A'));
  return alphabet;
}

static void appendBlock(std::string& lines, char first, std::uint8_t byte) {
  char line[8];
  // The byte wraps while the letter does not: a block from F0 hex gives 'q' the value 00.
  for (char letter = first; letter < first + 26; ++letter, ++byte) {
    std::snprintf(line, sizeof line, "%02X=%c\n", byte, letter);
    lines += line;
  }
}

std::string tableLines(const Alphabet& alphabet) {
  std::string lines;
  if (alphabet.capsByte && *alphabet.capsByte < alphabet.firstByte) {
    appendBlock(lines, 'A', *alphabet.capsByte);
    appendBlock(lines, alphabet.first, alphabet.firstByte);
  } else {
    appendBlock(lines, alphabet.first, alphabet.firstByte);
    if (alphabet.capsByte) appendBlock(lines, 'A', *alphabet.capsByte);
  }
  return lines;
}

char decodeByte(const Alphabet& alphabet, std::uint8_t byte) {
  // The unsigned difference checks both bounds at once, as a byte below the base wraps to a large
  // value. With 'a' at F0 hex, 05 gives 21, so 'v'.
  const std::uint8_t inFirst = static_cast<std::uint8_t>(byte - alphabet.firstByte);
  if (inFirst < 26) return static_cast<char>(alphabet.first + inFirst);
  if (alphabet.capsByte) {
    const std::uint8_t inCaps = static_cast<std::uint8_t>(byte - *alphabet.capsByte);
    if (inCaps < 26) return static_cast<char>('A' + inCaps);
  }
  return '.';
}

}  // namespace quorvel
