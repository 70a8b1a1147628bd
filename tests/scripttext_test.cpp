// Tests of the texts of a script: each case a table, the bytes of a text and the line written for
// them, which the inserter's reading of the line (encode) must turn into the same bytes again;
// and where a text ends.
#include "report/scripttext.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace quorvel {
namespace {

ParsedTable tableOf(const std::string& text) {
  auto parsed = parseTable(text);
  EXPECT_TRUE(parsed.ok());
  return parsed.ok() ? std::move(parsed).value() : ParsedTable{};
}

std::span<const std::uint8_t> bytesOf(const std::string& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

struct LineCase {
  const char* name;
  std::string table;
  std::string bytes;
  std::string line;
  std::size_t raw = 0;
  std::size_t width = 1;
};

void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

const std::string kLetters = "41=A\n42=B\n43=C\n61=a\n62=b\n63=c\n68=h\n74=t\n20= \n";

const LineCase kLines[] = {
    {"letters, the blank and the end token", kLetters + "/00=<END>\n", std::string("Abc a\0", 6),
     "Abc a<END>"},
    {"a code the table lacks", kLetters, "A\x99" "b", "A<$99>b"},
    {"bytes named before the text", kLetters, "AbC", "<$41>bC", 1},
    // The longest key first: a key of two bytes over the one of its first.
    {"keys of several bytes", kLetters + "FC00=[name]\nFC=?\n", std::string("\xFC\x00" "a\xFC" "b", 5),
     "[name]a?b"},
    {"an entry of several characters", kLetters + "A0=the \n", "\xA0" "cab", "the cab"},
    // "t" then "h" as two codes, where the inserter reads "th" as A0: the "t" keeps its code.
    {"two spellings of the same characters", kLetters + "A0=th\n", "th\xA0", "<$74>hth"},
    // Through "ab" the inserter would find no "c": "a" keeps its code.
    {"a spelling the inserter would not find", "01=a\n02=bc\n03=ab\n", "\x01\x02", "<$01>bc"},
    // The inserter reads <$41> as a byte wherever it stands.
    {"text that reads as a code", "3C=<\n24=$\n34=4\n31=1\n3E=>\n", "<$41>", "<$3C>$41>"},
    {"a command's sign first", kLetters + "23=#\n", "#A#", "<$23>A#"},
    {"a comment's signs first", kLetters + "2F=/\n", "//a/", "<$2F>/a/"},
    {"one slash first", kLetters + "2F=/\n", "/a", "/a"},
    {"an entry without text", kLetters + "05=\n", "a\x05", "a<$05>"},
    {"an end code without text", kLetters + "/00\n", std::string("ab\0", 3), "ab<$00>"},
    // Of two codes of one text, the inserter takes the first: the second keeps its code.
    {"two codes of the blank", kLetters + "5F= \n", "a b_a", "a b<$5F>a"},
    {"16-bit units", "4100=A\n6100=a\n2000= \n/FFFF=<END>\n",
     std::string("A\0a\0\x12\x34 \0\xFF\xFF", 10), "Aa<$12><$34> <END>", 0, 2},
    {"a byte of a unit cut short", "4100=A\n", std::string("A\0\x07", 3), "A<$07>", 0, 2},
    {"a key that breaks the units is passed over", "4100=A\n0042=x\n4200=B\n",
     std::string("A\0B\0", 4), "AB", 0, 2},
    {"kana", "10=あ\n11=い\n12=゛\n", "\x10\x11\x12", "あい゛"},
};

class ScriptLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(ScriptLines, GiveBackTheirBytes) {
  const LineCase& c = GetParam();
  const ScriptTable table(tableOf(c.table), c.width);
  const std::string line = table.line(bytesOf(c.bytes), c.raw);
  EXPECT_EQ(line, c.line);
  EXPECT_EQ(table.encode(line), std::optional<std::string>(c.bytes));
}

INSTANTIATE_TEST_SUITE_P(Cases, ScriptLines, ::testing::ValuesIn(kLines),
                         [](const ::testing::TestParamInfo<LineCase>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

TEST(ScriptTable, EncodesOnlyWhatItCanRead) {
  const ScriptTable table(tableOf(kLetters), 1);
  EXPECT_EQ(table.encode("<$ff><$0A>ab"), std::optional<std::string>("\xFF\x0A" "ab"));
  EXPECT_EQ(table.encode("ax"), std::nullopt);
  EXPECT_EQ(table.encode("<$G0>"), std::nullopt);
  EXPECT_EQ(table.encode(""), std::optional<std::string>(""));
}

TEST(ScriptTable, TextsEndAtTheirEndCode) {
  const ScriptTable table(tableOf(kLetters + "/00=<END>\n/FF\n"), 1);
  EXPECT_TRUE(table.endsTexts());
  EXPECT_EQ(table.textLength(bytesOf(std::string("ab\0ca", 5)), 0), 3u);
  // An end code without text ends one too.
  EXPECT_EQ(table.textLength(bytesOf("ab\xFF" "c"), 0), 3u);
  // Without one, all of the bytes.
  EXPECT_EQ(table.textLength(bytesOf("abc"), 0), 3u);
  // Bytes named before the text are not read: an end code among them ends nothing.
  EXPECT_EQ(table.textLength(bytesOf(std::string("\0ab\0c", 5)), 1), 4u);
  EXPECT_TRUE(table.endsWithEnd(bytesOf(std::string("ab\0", 3)), 0));
  EXPECT_FALSE(table.endsWithEnd(bytesOf("ab"), 0));
  EXPECT_FALSE(table.endsWithEnd(bytesOf(std::string("\0", 1)), 1));
}

TEST(ScriptTable, AnEndCodeGivenEndsTextsOfATableWithout) {
  EXPECT_FALSE(ScriptTable(tableOf(kLetters), 1).endsTexts());
  const ScriptTable table(tableOf(kLetters), 2, {0x00, 0x00});
  EXPECT_TRUE(table.endsTexts());
  // In units of two bytes: 00 00 across two units is no end code.
  EXPECT_EQ(table.textLength(bytesOf(std::string("a\0\0\0b\0", 6)), 0), 4u);
  EXPECT_EQ(table.textLength(bytesOf(std::string("a\0\0b\0\0", 6)), 0), 6u);
}

}  // namespace
}  // namespace quorvel
