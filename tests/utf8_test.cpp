// Tests of strict UTF-8 decoding (every boundary of the well-formed sequences, and the sequences
// just past them), of encoding, and of the column widths of characters.
#include "util/utf8.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace quorvel {
namespace {

// The UTF-8 form of a whole text, a character at a time.
std::string encoded(std::u32string_view text) {
  std::string bytes;
  for (const char32_t c : text) appendUtf8(bytes, c);
  return bytes;
}

struct ValidCase {
  std::string bytes;
  std::u32string expected;
};

// The first and last code point of each sequence length, the ends of the surrogate gap and a
// few ordinary texts.
const ValidCase kValid[] = {
    {"", U""},
    {"abc", U"abc"},
    {std::string("a\0b", 3), std::u32string(U"a\0b", 3)},
    {"\x7F", U"\x7F"},
    {"\xC2\x80", U"\u0080"},
    {"\xC3\xA9t\xC3\xA9", U"été"},
    {"\xDF\xBF", U"\u07FF"},
    {"\xE0\xA0\x80", U"\u0800"},
    {"\xE3\x81\x8B\xE3\x82\x9B", U"か゛"},
    {"\xED\x9F\xBF", U"\uD7FF"},
    {"\xEE\x80\x80", U"\uE000"},
    {"\xEF\xBB\xBF", U"\uFEFF"},
    {"\xEF\xBF\xBF", U"\uFFFF"},
    {"\xF0\x90\x80\x80", U"\U00010000"},
    {"\xF0\x9F\x98\x80!", U"\U0001F600!"},
    {"\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
};

TEST(Utf8, DecodesWellFormedText) {
  for (const ValidCase& c : kValid) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    std::size_t badOffset = 12345;
    EXPECT_TRUE(isValidUtf8(c.bytes, &badOffset));
    EXPECT_EQ(decodeUtf8(c.bytes, &badOffset), c.expected);
    EXPECT_EQ(badOffset, 12345u) << "touched on success";
    EXPECT_EQ(encoded(c.expected), c.bytes);
  }
}

struct BadCase {
  const char* what;
  std::string bytes;
  std::size_t badOffset;
};

const BadCase kBad[] = {
    {"lone continuation byte", "\x80", 0},
    {"continuation byte after a letter", "a\xBF", 1},
    {"overlong 2 bytes (C0)", "\xC0\xAF", 0},
    {"overlong 2 bytes (C1)", "\xC1\xBF", 0},
    {"overlong 3 bytes", "\xE0\x80\x80", 0},
    {"overlong 3 bytes, highest", "\xE0\x9F\xBF", 0},
    {"overlong 4 bytes", "\xF0\x80\x80\x80", 0},
    {"overlong 4 bytes, highest", "\xF0\x8F\xBF\xBF", 0},
    {"first surrogate", "\xED\xA0\x80", 0},
    {"last surrogate", "\xED\xBF\xBF", 0},
    {"above U+10FFFF", "\xF4\x90\x80\x80", 0},
    {"lead byte F5", "\xF5\x80\x80\x80", 0},
    {"lead byte FF", "ok\xFF", 2},
    {"truncated 2 bytes at the end", "ab\xC3", 2},
    {"truncated 3 bytes at the end", "\xE3\x81", 0},
    {"truncated 4 bytes at the end", "x\xF0\x9F\x98", 1},
    {"truncated, then a letter", "\xE3\x81" "A", 0},
    {"lead byte where a continuation is due", "\xC3\xC3\xA9", 0},
    {"third byte out of range", "\xE3\x81\xC0", 0},
    {"fourth byte out of range", "\xF0\x9F\x98\x7F", 0},
    {"after good text", "\xE3\x81\x8B\xE3\x81\x8B\xFE", 6},
    {"the first of two", "a\x80\x80", 1},
};

TEST(Utf8, RefusesBadSequencesAndSaysWhere) {
  for (const BadCase& c : kBad) {
    SCOPED_TRACE(c.what);
    std::size_t offset = 999;
    EXPECT_FALSE(isValidUtf8(c.bytes, &offset));
    EXPECT_EQ(offset, c.badOffset);
    offset = 999;
    EXPECT_EQ(decodeUtf8(c.bytes, &offset), std::nullopt);
    EXPECT_EQ(offset, c.badOffset);
    EXPECT_EQ(decodeUtf8(c.bytes), std::nullopt);  // without a place for the offset
    EXPECT_FALSE(isValidUtf8(c.bytes));
  }
}

// Views that end inside a sequence which the bytes after them would complete: what lies past the
// end of the view is never read.
TEST(Utf8, ReadsNothingPastTheEndOfTheText) {
  const std::string buffer = "ab\xE3\x81\x8B\xF0\x9F\x98\x80";
  struct Case {
    std::size_t length;
    bool valid;
    std::size_t badOffset;
  };
  const Case cases[] = {{2, true, 0}, {3, false, 2}, {4, false, 2}, {5, true, 0},
                        {6, false, 5}, {8, false, 5}, {9, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("length " + std::to_string(c.length));
    const std::string_view text(buffer.data(), c.length);
    std::size_t offset = 0;
    EXPECT_EQ(isValidUtf8(text, &offset), c.valid);
    EXPECT_EQ(decodeUtf8(text, &offset).has_value(), c.valid);
    if (!c.valid) {
      EXPECT_EQ(offset, c.badOffset);
    }
  }
}

TEST(Utf8, EncodesCodePointsWithoutAFormAsTheReplacementCharacter) {
  for (const char32_t c : {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000},
                           char32_t{0xFFFFFFFF}}) {
    SCOPED_TRACE(static_cast<unsigned>(c));
    EXPECT_EQ(encodeUtf8(c), "\xEF\xBF\xBD");
  }
  std::string bytes = "x";
  appendUtf8(bytes, U'か');
  EXPECT_EQ(bytes, "x\xE3\x81\x8B");
}

// Random code points of every length, encoded and decoded again.
TEST(Utf8, RoundTripsRandomText) {
  const unsigned seed = 20240613;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  const char32_t limits[] = {0x7F, 0x7FF, 0xFFFF, 0x10FFFF};
  for (int round = 0; round < 200; ++round) {
    std::u32string text;
    for (int i = 0; i < 50; ++i) {
      char32_t c = static_cast<char32_t>(random() % (limits[random() % 4] + 1));
      if (c >= 0xD800 && c <= 0xDFFF) c -= 0x800;
      text += c;
    }
    const std::string bytes = encoded(text);
    ASSERT_EQ(decodeUtf8(bytes), text) << "round " << round;
  }
}

// Both sides of the edges of the ranges, and characters from the middle of them.
TEST(Utf8, CountsTheColumnsOfEachCharacter) {
  struct Case {
    char32_t c;
    int columns;
  };
  const Case cases[] = {
      {U'A', 1}, {U'\0', 1}, {U'\u00E9', 1}, {U'\u02FF', 1},
      // combining marks and variation selectors
      {U'\u0300', 0}, {U'\u036F', 0}, {U'\u0370', 1}, {U'\u1AB0', 0}, {U'\u1DFF', 0},
      {U'\u20CF', 1}, {U'\u20D0', 0}, {U'\u20FF', 0}, {U'\u2100', 1}, {U'\u3099', 0},
      {U'\u309A', 0}, {U'\uFE0F', 0}, {U'\uFE1F', 1}, {U'\uFE20', 0}, {U'\uFE2F', 0},
      {U'\U000E0100', 0},
      // Hangul Jamo
      {U'\u10FF', 1}, {U'\u1100', 2}, {U'\u115F', 2}, {U'\u1160', 1},
      // emoji in the BMP, and symbols beside them that are not wide
      {U'\u231A', 2}, {U'\u231C', 1}, {U'\u2614', 2}, {U'\u2616', 1}, {U'\u2B55', 2},
      // CJK symbols, kana
      {U'\u2E7F', 1}, {U'\u2E80', 2}, {U'\u2E9A', 1}, {U'\u3000', 2}, {U'\u3001', 2},
      {U'\u303E', 2}, {U'\u303F', 1}, {U'\u3040', 1}, {U'ぁ', 2}, {U'か', 2}, {U'\u3096', 2},
      {U'\u309B', 2}, {U'ア', 2}, {U'ヶ', 2}, {U'\u30FF', 2},
      // ideographs, Hangul syllables
      {U'\u4DBF', 2}, {U'\u4DC0', 1}, {U'\u4E00', 2}, {U'\u9FFF', 2}, {U'\uAC00', 2},
      {U'\uD7A3', 2}, {U'\uD7A4', 1}, {U'\uF900', 2},
      // fullwidth and halfwidth forms
      {U'\uFF00', 1}, {U'\uFF01', 2}, {U'Ａ', 2}, {U'\uFF60', 2}, {U'\uFF61', 1},
      {U'ｱ', 1}, {U'\uFF9E', 1}, {U'\uFF9F', 1}, {U'\uFFDF', 1}, {U'\uFFE0', 2},
      {U'\uFFE6', 2}, {U'\uFFE8', 1},
      // emoji above the BMP, and a pictograph shown as text
      {U'\U0001F300', 2}, {U'\U0001F321', 1}, {U'\U0001F600', 2}, {U'\U0001F64F', 2},
      {U'\U0001F650', 1}, {U'\U0001F9FF', 2}, {U'\U0001FAF6', 2}, {U'\U0001FAF7', 1},
      // the ideographic planes, and what lies past them
      {U'\U0001FFFF', 1}, {U'\U00020000', 2}, {U'\U0002FFFD', 2}, {U'\U0002FFFE', 1},
      {U'\U00030000', 2}, {U'\U0003FFFD', 2}, {U'\U0003FFFE', 1}, {U'\U0010FFFF', 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(displayColumns(c.c), c.columns) << std::hex << "U+" << static_cast<unsigned>(c.c);
  }
}

}  // namespace
}  // namespace quorvel
