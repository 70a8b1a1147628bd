// libFuzzer target of the relative scan. Invariant: for any data, search (a plain word of 2 to 30
// characters, wildcards and characters above 0x7F included, or a phrase of letters, digits,
// symbols and wildcards under the class rule), unit (bytes, 16-bit little- or big-endian), codes
// pinned by a table and occurrence number, every scan implementation this processor runs, and
// scanBlock, give the reference scan's answer: the same offset or none, and the same count left.
//
// Input: byte 0 picks the occurrence number, byte 1 the string's length (low 6 bits) and the unit
// (top 2 bits), byte 2 the rule (bit 0: a phrase) and which characters are pinned (bits 1 to 7,
// one for each of the first seven distinct characters). The next bytes are the string: for a word
// each byte is a character (00 stands for the wildcard, as no string holds one); for a phrase
// each byte picks a character from a small set. The rest is the data. A pinned character's code
// is a unit of the data (at the place of the character's first cell), so that pins often hold.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "compile.h"
#include "scan.h"
#include "utf8.h"

namespace {

void check(bool agrees) {
  if (!agrees) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
  using namespace quorvel;
  if (size < 3) return 0;
  // Mostly small numbers, which land on an occurrence; sometimes more than any block holds.
  const std::uint64_t number =
      input[0] < 0xF0 ? 1 + input[0] % 40 : std::uint64_t{1} << (input[0] - 0xC0);
  const bool phrase = input[2] % 2 == 1;
  const std::size_t longest = phrase ? kMaxCells : kMaxSearchLength;
  const std::size_t length = 2 + (input[1] & 0x3F) % (longest - 1);
  const UnitLayout units[] = {{1, false}, {2, false}, {2, true}};
  const UnitLayout unit = units[(input[1] >> 6) % 3];
  if (size < 3 + length) return 0;
  const std::uint8_t* string = input + 3;
  // A copy of the exact size, so that a read past the data is caught by AddressSanitizer.
  const std::vector<std::uint8_t> data(string + length, input + size);

  SearchRequest request;
  request.unit = unit;
  request.phrase = phrase;
  std::u32string characters;
  if (phrase) {
    const char32_t palette[] = {U'a', U'b', U'z', U'A', U'B', U'0', U'9', U' ', U'.', U'*',
                                U'\u3099', U'\u304C', U'\u00E9', U',', U'c', U'Q'};
    for (std::size_t i = 0; i < length; ++i) characters += palette[string[i] % std::size(palette)];
    for (const char32_t c : characters) appendUtf8(request.text, c);
  } else {
    for (std::size_t i = 0; i < length; ++i) {
      const char c = static_cast<char>(string[i]);
      request.text += c == '\0' ? kWildcard : c;
      characters += static_cast<char32_t>(static_cast<unsigned char>(request.text.back()));
    }
  }
  // Pins for some of the first distinct characters, each at a unit of the data.
  std::u32string distinct;
  for (std::size_t k = 0; k < characters.size() && distinct.size() < 7; ++k) {
    const char32_t c = characters[k];
    if (c == U'*' || distinct.find(c) != std::u32string::npos) continue;
    distinct += c;
    const std::size_t at = k * unit.bytes;
    if ((input[2] >> distinct.size() & 1) != 0 && at + unit.bytes <= data.size()) {
      request.pins.emplace(c, unitAt(data.data() + at, unit));
    }
  }
  Notices notices;
  auto compiled = compileSearch(request, notices);
  if (!std::holds_alternative<Search>(compiled)) return 0;  // nothing to compare
  const Search& search = std::get<Search>(compiled);

  std::uint64_t expectedLeft = number;
  const auto expected = scanReference(search, data.data(), data.size(), expectedLeft);
  const ScanPattern pattern = makeScanPattern(search);
  for (const ScanImplementation& implementation : scanImplementations()) {
    std::uint64_t left = number;
    const auto found = scanBlockWith(implementation, pattern, data.data(), data.size(), left);
    check(found == expected && left == expectedLeft);
  }
  std::uint64_t left = number;
  const auto found = scanBlock(pattern, data.data(), data.size(), left);
  check(found == expected && left == expectedLeft);
  return 0;
}
