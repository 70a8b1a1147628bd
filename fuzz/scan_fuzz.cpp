// libFuzzer target of the relative scan. Invariant: for any data, search (a plain word of 2 to 30
// characters, wildcards and characters above 0x7F included, a phrase of letters, digits, symbols
// and wildcards under the class rule, or a string of "-anyorder"), unit (bytes, 16-bit little- or
// big-endian), codes pinned by a table, table entries of several characters that spell parts of
// the string, and occurrence number:
//  - every scan implementation this processor runs, and scanBlock, give the reference scan's
//    answer for the string as written: the same offset or none, and the same count left, on the
//    kernels of the kinds of test the search holds and on those of every kind;
//  - every set kernel, and scanSet, give the plain set scan's answer for all the spellings
//    together: the same offset and spelling or none, and the same count left, over any number of
//    starts.
//
// Input: byte 0 picks the occurrence number, byte 1 the string's length (low 6 bits) and the unit
// (top 2 bits), byte 2 the rule (bits 0 and 1: a word, a phrase or "-anyorder") and which
// characters are pinned (bits 2 to 7, one for each of the first six distinct characters), byte 3
// the number of table entries (low 2 bits) and where the set's starts end (the rest). The next
// bytes are the string: for a word each byte is a character (00 stands for the wildcard, as no
// string holds one); otherwise each byte picks a character from a small set. Then 2 bytes an entry:
// where in the string its text starts and how long it is (2 to 5 characters), its key one unit of
// the data. The rest is the data. A pinned character's code is a unit of the data (at the place of
// the character's first cell), so that pins often hold; an entry's key is the unit at the place of
// its text, so that its spellings often match too.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "scan/scan.h"
#include "scan/scanset.h"
#include "search/compile.h"
#include "search/spellings.h"
#include "util/utf8.h"

namespace {

void check(bool agrees) {
  if (!agrees) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
  using namespace quorvel;
  if (size < 4) return 0;
  // Mostly small numbers, which land on an occurrence; sometimes more than any block holds.
  const std::uint64_t number =
      input[0] < 0xF0 ? 1 + input[0] % 40 : std::uint64_t{1} << (input[0] - 0xC0);
  const int rule = input[2] % 4 == 3 ? 0 : input[2] % 4;  // 0 word, 1 phrase, 2 any order
  const std::size_t longest = rule == 0 ? kMaxSearchLength : kMaxCells;
  const std::size_t length = 2 + (input[1] & 0x3F) % (longest - 1);
  const UnitLayout units[] = {{1, false}, {2, false}, {2, true}};
  const UnitLayout unit = units[(input[1] >> 6) % 3];
  const std::size_t entries = input[3] & 3;
  if (size < 4 + length + 2 * entries) return 0;
  const std::uint8_t* string = input + 4;
  const std::uint8_t* entryBytes = string + length;
  // A copy of the exact size, so that a read past the data is caught by AddressSanitizer.
  const std::vector<std::uint8_t> data(entryBytes + 2 * entries, input + size);

  SearchRequest request;
  request.unit = unit;
  request.phrase = rule == 1;
  request.anyOrder = rule == 2;
  std::u32string characters;
  if (rule != 0) {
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
  for (std::size_t k = 0; k < characters.size() && distinct.size() < 6; ++k) {
    const char32_t c = characters[k];
    if (c == U'*' || distinct.find(c) != std::u32string::npos) continue;
    distinct += c;
    const std::size_t at = k * unit.bytes;
    if ((input[2] >> (1 + distinct.size()) & 1) != 0 && at + unit.bytes <= data.size()) {
      request.pins.emplace(c, unitAt(data.data() + at, unit));
    }
  }
  Notices notices;
  auto compiled = compileSearch(request, notices);
  if (!compiled.ok()) return 0;  // nothing to compare
  const Search& search = compiled.value();

  std::uint64_t expectedLeft = number;
  const auto expected = scanReference(search, data.data(), data.size(), expectedLeft);
  const ScanPattern pattern = makeScanPattern(search);
  ScanPattern everyKind = pattern;
  everyKind.mix = TestMix::kParted;
  for (const ScanImplementation& implementation : scanImplementations()) {
    for (const ScanPattern* run : {&pattern, static_cast<const ScanPattern*>(&everyKind)}) {
      std::uint64_t left = number;
      const auto found = scanBlockWith(implementation, *run, data.data(), data.size(), left);
      check(found == expected && left == expectedLeft);
    }
  }
  std::uint64_t left = number;
  const auto found = scanBlock(pattern, data.data(), data.size(), left);
  check(found == expected && left == expectedLeft);

  // The spellings through entries made of parts of the string, as a table's words.
  for (std::size_t e = 0; e < entries; ++e) {
    const std::size_t from = entryBytes[2 * e] % characters.size();
    const std::size_t count = std::min<std::size_t>(2 + entryBytes[2 * e + 1] % 4,
                                                    characters.size() - from);
    TableWord word;
    if (rule == 0) {
      word.text = request.text.substr(from, count);
    } else {
      for (std::size_t i = from; i < from + count; ++i) appendUtf8(word.text, characters[i]);
    }
    const std::size_t at = from * unit.bytes;
    const std::uint32_t key = at + unit.bytes <= data.size() ? unitAt(data.data() + at, unit)
                                                              : entryBytes[2 * e + 1];
    word.units = {key};
    if (entryBytes[2 * e + 1] >= 0xC0) word.units.push_back(key ^ 1);  // a key of two units
    request.words.push_back(word);
  }
  auto spelled = compileSpellings(request, notices);
  if (!spelled.ok()) return 0;  // over the limit
  const std::vector<Search>& spellings = spelled.value();
  const ScanSet set(spellings);
  const std::size_t startsEnd = input[3] >> 2;
  const std::size_t starts = startsEnd == 0 ? data.size() : data.size() * startsEnd / 63;
  std::uint64_t setLeft = number;
  const auto setExpected =
      scanSetReference(spellings, data.data(), starts, data.size(), setLeft);
  for (const ScanImplementation& implementation : scanImplementations()) {
    std::uint64_t left = number;
    const auto hit = scanSetWith(implementation, set, data.data(), starts, data.size(), left);
    check(hit == setExpected && left == setLeft);
  }
  left = number;
  check(scanSet(set, data.data(), starts, data.size(), left) == setExpected && left == setLeft);
  return 0;
}
