// Tests of the voiced kana: every voiced and semi-voiced kana split into its base and mark, no
// other character split, and the marks in their one written form.
#include "search/kana.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace quorvel {
namespace {

// Each row: voiced kana, their bases at the same places, and the mark.
struct Row {
  std::u32string voiced;
  std::u32string bases;
  char32_t mark;
};

const Row kRows[] = {
    {U"がぎぐげご", U"かきくけこ", U'゛'},
    {U"ざじずぜぞ", U"さしすせそ", U'゛'},
    {U"だぢづでど", U"たちつてと", U'゛'},
    {U"ばびぶべぼ", U"はひふへほ", U'゛'},
    {U"ぱぴぷぺぽ", U"はひふへほ", U'゜'},
    {U"ゔ", U"う", U'゛'},
    {U"ガギグゲゴ", U"カキクケコ", U'゛'},
    {U"ザジズゼゾ", U"サシスセソ", U'゛'},
    {U"ダヂヅデド", U"タチツテト", U'゛'},
    {U"バビブベボ", U"ハヒフヘホ", U'゛'},
    {U"パピプペポ", U"ハヒフヘホ", U'゜'},
    {U"ヴヷヸヹヺ", U"ウワヰヱヲ", U'゛'},
};

// Every character of the kana blocks and of the halfwidth forms, and some beyond them: the rows
// are split, nothing else is.
TEST(SplitVoiced, SplitsExactlyTheVoicedKana) {
  std::map<char32_t, std::pair<char32_t, char32_t>> expected;
  for (const Row& row : kRows) {
    ASSERT_EQ(row.voiced.size(), row.bases.size());
    for (std::size_t i = 0; i < row.voiced.size(); ++i) {
      expected[row.voiced[i]] = {row.bases[i], row.mark};
    }
  }
  std::vector<char32_t> characters = {U'a', U'\0', U'゛', U'\u3099', U'ゞ', U'ヾ', U'\U0001B000'};
  for (char32_t c = 0x3000; c <= 0x30FF; ++c) characters.push_back(c);
  for (char32_t c = 0xFF61; c <= 0xFF9F; ++c) characters.push_back(c);
  for (const char32_t c : characters) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<unsigned>(c));
    const auto found = expected.find(c);
    if (found == expected.end()) {
      EXPECT_EQ(splitVoiced(c), std::nullopt);
    } else {
      EXPECT_EQ(splitVoiced(c), found->second);
    }
  }
}

TEST(VoicingMarks, AreTheFourMarksWrittenInTheirSpacingForm) {
  struct Case {
    char32_t c;
    bool isMark;
    char32_t spacing;
  };
  const Case cases[] = {
      {U'\u3099', true, U'\u309B'}, {U'\u309A', true, U'\u309C'}, {U'\u309B', true, U'\u309B'},
      {U'\u309C', true, U'\u309C'}, {U'\u3098', false, U'\u3098'}, {U'\u309D', false, U'\u309D'},
      {U'\uFF9E', false, U'\uFF9E'}, {U'か', false, U'か'}, {U'"', false, U'"'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<unsigned>(c.c));
    EXPECT_EQ(isVoicingMark(c.c), c.isMark);
    EXPECT_EQ(spacingMark(c.c), c.spacing);
  }
}

}  // namespace
}  // namespace quorvel
