// Tests of the table a hit implies: the glyphs of the 256 byte values made for a basis at once
// are those that reading each code gives, for every kind of search and for bases made one after
// another.
#include "search/implied.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <variant>
#include <vector>

#include "search/alphabet.h"
#include "search/compile.h"

namespace quorvel {
namespace {

Search compiled(const std::string& text, bool phrase, std::vector<CharOrder> alphabets = {},
                std::optional<char> autoCaps = std::nullopt) {
  SearchRequest request{text, UnitLayout{}, autoCaps, phrase, std::move(alphabets), {}, false, {}};
  Notices notices;
  auto search = compileSearch(request, notices);
  EXPECT_TRUE(search.ok()) << text;
  return search.value();
}

TEST(ByteGlyphs, AreWhatReadingEachCodeGives) {
  const Search searches[] = {
      wordSearch("hello"),
      wordSearch("*ello", {}, 'H'),
      wordSearch("\xF0\xE0\x90"),
      compiled("The Princess, 1 2!", true),
      compiled("かな、カナ。", true, {*builtinOrder("hiragana"), *builtinOrder("katakana-jis")}),
      compiled("がぎ", false, {*builtinOrder("hiragana-jis")}),
  };
  const unsigned seed = 23;
  std::mt19937 random(seed);
  for (const Search& search : searches) {
    ByteGlyphs glyphs(search);
    for (int round = 0; round < 200; ++round) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round));
      // Hits over few byte values, so that classes and symbols overlap and bases repeat.
      std::vector<std::uint8_t> hit(search.cells.size());
      for (std::uint8_t& b : hit) b = static_cast<std::uint8_t>(random() % 4 * 61 + random() % 3);
      const HitBasis basis = hitBasis(search, hit.data());
      glyphs.readWith(basis);
      for (std::uint32_t code = 0; code < 256; ++code) {
        const Glyph want = readCode(search, basis, code);
        const Glyph got = glyphs[static_cast<std::uint8_t>(code)];
        ASSERT_EQ(got.kind, want.kind) << "code " << code;
        ASSERT_EQ(got.ch, want.ch) << "code " << code;
        ASSERT_EQ(got.code, code);
      }
    }
  }
}

}  // namespace
}  // namespace quorvel
