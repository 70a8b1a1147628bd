// libFuzzer target of the text score. Invariant: for any window of bytes and any search (a plain
// word, or a phrase of letters, kana, marks and punctuation under the class rule with the
// hiragana and katakana alphabets), any hit's table and any place of the hit in the window, the
// score of the bytes read through the hit's readings (as "-rank" scores them) is the score of
// their glyphs read code by code, the whole window or a part of it held by the file, and neither
// reads outside the window.
//
// Input: byte 0 picks the rule (bit 0: a phrase) and the string's length (bits 1 to 5, 2 to 33
// characters); byte 1 where the hit starts in the window, byte 2 its length; then the string,
// each byte picking a character (of a palette for a phrase; itself for a word, 00 the wildcard);
// then the hit's bytes, one a character; the rest is the window.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "rank/score.h"
#include "search/alphabet.h"
#include "search/compile.h"
#include "search/implied.h"
#include "util/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
  using namespace quorvel;
  if (size < 3) return 0;
  const bool phrase = (input[0] & 1) != 0;
  const std::size_t length = 2 + (input[0] >> 1 & 0x1F);
  if (size < 3 + 2 * length) return 0;
  const std::uint8_t* string = input + 3;

  SearchRequest request;
  request.phrase = phrase;
  if (phrase) {
    const char32_t palette[] = {U'a',  U'z',  U'A',  U'Q',      U'0',  U' ',  U'.',  U'!',  U'*',
                                U'か', U'が', U'゛', U'\u3099', U'ょ', U'ー', U'ア', U'ン', U'、'};
    for (std::size_t i = 0; i < length; ++i) {
      appendUtf8(request.text, palette[string[i] % std::size(palette)]);
    }
    request.alphabets = {*builtinOrder("hiragana"), *builtinOrder("katakana")};
  } else {
    for (std::size_t i = 0; i < length; ++i) {
      request.text += string[i] == 0 ? kWildcard : static_cast<char>(string[i]);
    }
  }
  Notices notices;
  auto compiled = compileSearch(request, notices);
  if (!compiled.ok()) return 0;
  const Search& search = compiled.value();
  if (size < 3 + length + search.cells.size()) return 0;
  const std::uint8_t* hit = input + 3 + length;
  // Copies of the exact size, so that a read past them is caught by AddressSanitizer.
  const std::vector<std::uint8_t> hitBytes(hit, hit + search.cells.size());
  const std::vector<std::uint8_t> window(hit + search.cells.size(), input + size);
  const HitBasis basis = hitBasis(search, hitBytes.data());

  ByteReadings<ScoreReading> readings(search, scoreReadingOf);
  readings.readWith(basis);
  std::vector<Glyph> glyphs;
  for (const std::uint8_t b : window) glyphs.push_back(readCode(search, basis, b));
  const std::size_t hitBegin = window.empty() ? 0 : input[1] % window.size();
  const std::size_t hitEnd = std::min(window.size(), hitBegin + input[2] % 70);
  if (textScore(window, readings, hitBegin, hitEnd) != textScore(glyphs, hitBegin, hitEnd)) {
    std::abort();
  }
  const HeldUnits held{hitBegin / 2, hitEnd + (window.size() - hitEnd) / 2};
  if (textScore(window, readings, hitBegin, hitEnd, held) !=
      textScore(glyphs, hitBegin, hitEnd, held)) {
    std::abort();
  }
  return 0;
}
