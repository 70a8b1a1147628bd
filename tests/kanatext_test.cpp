// Tests of what the text score knows of kana: the unit each character is, and the rules of
// Japanese writing that its figures hold whatever the corpus they were counted from.
#include "rank/kanatext.h"

#include <gtest/gtest.h>

#include <string_view>

namespace quorvel {
namespace {

// Hiragana and katakana are one unit; a voiced kana is its base; the marks in either form, small
// kana and ー are units of their own; nothing else is one.
TEST(KanaUnit, FoldsScriptsAndVoicing) {
  const struct {
    char32_t a, b;
  } same[] = {
      {U'あ', U'ア'}, {U'ん', U'ン'},     {U'が', U'か'},     {U'ぱ', U'は'},
      {U'バ', U'は'}, {U'ゔ', U'う'},     {U'ヴ', U'う'},     {U'ゐ', U'い'},
      {U'ゃ', U'ャ'}, {U'゛', U'\u3099'}, {U'゜', U'\u309A'}, {U'ヲ', U'を'},
  };
  for (const auto& [a, b] : same) {
    EXPECT_NE(kanaUnit(a), kNotKana) << static_cast<unsigned>(a);
    EXPECT_EQ(kanaUnit(a), kanaUnit(b)) << static_cast<unsigned>(a);
  }
  const std::u32string_view distinct = U"あいかきゃゅっ゛゜ー";
  for (std::size_t i = 0; i < distinct.size(); ++i) {
    for (std::size_t j = i + 1; j < distinct.size(); ++j) {
      EXPECT_NE(kanaUnit(distinct[i]), kanaUnit(distinct[j])) << i << " " << j;
    }
  }
  for (const char32_t c : U"a A 0 。 、 漢 ・ ﾞ") EXPECT_EQ(kanaUnit(c), kNotKana);
}

// Never a mark, a small kana or ー first; ゛ only after a kana with a voiced form, ゜ after one
// with a semi-voiced form; ゃ ゅ ょ only after a kana of the い column, or after a mark.
TEST(KanaFollows, HoldsWhatJapaneseNeverWrites) {
  constexpr std::int32_t kImpossible = -64;
  for (const char32_t c : std::u32string_view(U"゛゜ーっゃぁ")) {
    EXPECT_EQ(kanaFollows(kKanaBoundary, kanaUnit(c)), kImpossible) << static_cast<unsigned>(c);
  }
  const std::uint8_t dakuten = kanaUnit(U'゛'), handakuten = kanaUnit(U'゜');
  EXPECT_EQ(kanaFollows(kanaUnit(U'あ'), dakuten), kImpossible);
  EXPECT_EQ(kanaFollows(kanaUnit(U'な'), dakuten), kImpossible);
  EXPECT_GT(kanaFollows(kanaUnit(U'か'), dakuten), kImpossible);
  EXPECT_EQ(kanaFollows(kanaUnit(U'か'), handakuten), kImpossible);
  EXPECT_GT(kanaFollows(kanaUnit(U'は'), handakuten), kImpossible);
  EXPECT_EQ(kanaFollows(kanaUnit(U'か'), kanaUnit(U'ょ')), kImpossible);
  EXPECT_GT(kanaFollows(kanaUnit(U'き'), kanaUnit(U'ょ')), kImpossible);
  EXPECT_GT(kanaFollows(dakuten, kanaUnit(U'ょ')), kImpossible);  // ぎょ is き゛ょ
  // After a code the table does not read (a kana of the other script, say), any kana may come.
  EXPECT_GT(kanaFollows(kKanaAfterUnknown, dakuten), kImpossible);
}

// Particles end runs: を and は before a blank, far more than a kana that seldom ends a word.
TEST(KanaEnds, FavoursParticles) {
  EXPECT_GT(kanaEnds(kanaUnit(U'を')), 0);
  EXPECT_GT(kanaEnds(kanaUnit(U'を')), kanaEnds(kanaUnit(U'ぬ')));
  EXPECT_GT(kanaEnds(kanaUnit(U'は')), kanaEnds(kanaUnit(U'ゆ')));
}

}  // namespace
}  // namespace quorvel
