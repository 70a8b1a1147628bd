// Tests of the .tbl reader: each form with and without text, what a value keeps, the line ends,
// byte-order marks, blank and skipped lines, and the bytes that are not UTF-8.
#include "table/tableparse.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <variant>
#include <vector>

namespace quorvel {
namespace {

using Kind = TableLineKind;

struct Line {
  Kind kind;
  std::vector<std::uint8_t> key;
  std::string text;
  bool hasText;
  std::size_t lineNumber;
};

struct Case {
  const char* what;
  std::string bytes;
  std::vector<Line> lines;
  std::size_t skipped = 0;
  std::size_t firstSkippedLine = 0;
};

const Case kCases[] = {
    {"nothing", "", {}},
    {"a byte-order mark only", "\xEF\xBB\xBF", {}},
    {"entries", "41=a\n42=b\n",
     {{Kind::kEntry, {0x41}, "a", true, 1}, {Kind::kEntry, {0x42}, "b", true, 2}}},
    {"hex digits in either case, no line end at the end", "ff=x\nFf=y\nfE=z",
     {{Kind::kEntry, {0xFF}, "x", true, 1},
      {Kind::kEntry, {0xFF}, "y", true, 2},
      {Kind::kEntry, {0xFE}, "z", true, 3}}},
    {"keys of several bytes, in file order", "FC00=[color]\n0102030405=five\n",
     {{Kind::kEntry, {0xFC, 0x00}, "[color]", true, 1},
      {Kind::kEntry, {1, 2, 3, 4, 5}, "five", true, 2}}},
    {"values of several characters, UTF-8", "82A0=\xE3\x81\x82\n8140=\xE3\x80\x80\nA0=ed\n",
     {{Kind::kEntry, {0x82, 0xA0}, "\xE3\x81\x82", true, 1},
      {Kind::kEntry, {0x81, 0x40}, "\xE3\x80\x80", true, 2},
      {Kind::kEntry, {0xA0}, "ed", true, 3}}},
    {"a value holding '='", "3D==\n41=a=b\n",
     {{Kind::kEntry, {0x3D}, "=", true, 1},
      {Kind::kEntry, {0x41}, "a=b", true, 2}}},
    {"spaces in values are kept", "41=a  \n20= \n42= b\n",
     {{Kind::kEntry, {0x41}, "a  ", true, 1},
      {Kind::kEntry, {0x20}, " ", true, 2},
      {Kind::kEntry, {0x42}, " b", true, 3}}},
    {"an empty value", "00=\n", {{Kind::kEntry, {0x00}, "", true, 1}}},
    {"end codes with and without text", "/FF=<END>\n/fe\n/FD=\n",
     {{Kind::kEnd, {0xFF}, "<END>", true, 1},
      {Kind::kEnd, {0xFE}, "", false, 2},
      {Kind::kEnd, {0xFD}, "", true, 3}}},
    {"line breaks with and without text", "*FE=\\n\n*FD\n*0A0D=\n",
     {{Kind::kLineBreak, {0xFE}, "\\n", true, 1},
      {Kind::kLineBreak, {0xFD}, "", false, 2},
      {Kind::kLineBreak, {0x0A, 0x0D}, "", true, 3}}},
    {"a byte-order mark before the first line", "\xEF\xBB\xBF" "41=a\n",
     {{Kind::kEntry, {0x41}, "a", true, 1}}},
    {"CR LF line ends", "41=a\r\n/FF\r\n42=b\r\n",
     {{Kind::kEntry, {0x41}, "a", true, 1},
      {Kind::kEnd, {0xFF}, "", false, 2},
      {Kind::kEntry, {0x42}, "b", true, 3}}},
    {"a CR at the end of the file", "41=a\r", {{Kind::kEntry, {0x41}, "a", true, 1}}},
    {"CR line ends, as old Macs write them", "41=a\r/FF\r42=b\r",
     {{Kind::kEntry, {0x41}, "a", true, 1},
      {Kind::kEnd, {0xFF}, "", false, 2},
      {Kind::kEntry, {0x42}, "b", true, 3}}},
    {"a lone CR inside a line ends it", "41=a\rb\n", {{Kind::kEntry, {0x41}, "a", true, 1}}, 1, 2},
    {"a CR before CR LF ends a line of its own", "41=a\r\r\n42=b",
     {{Kind::kEntry, {0x41}, "a", true, 1}, {Kind::kEntry, {0x42}, "b", true, 3}}},
    {"blank lines are numbered but neither kept nor counted", "\n\n41=a\n   \n\t \r\n42=b",
     {{Kind::kEntry, {0x41}, "a", true, 3}, {Kind::kEntry, {0x42}, "b", true, 6}}},
    {"lines of no form are counted, the first one noted",
     "4=a\n414=b\nGG=c\n@name\n$text\n41\n=a\n/\n*\n/4\n 41=a\n41 =a\n/41 \n*4G\n41=ok",
     {{Kind::kEntry, {0x41}, "ok", true, 15}}, 14, 1},
    {"a skipped line after entries", "41=a\n\n@x\n42=b\n$y\n",
     {{Kind::kEntry, {0x41}, "a", true, 1}, {Kind::kEntry, {0x42}, "b", true, 4}},
     2, 3},
    {"a byte-order mark after the first line is text", "41=a\n\xEF\xBB\xBF" "42=b\n",
     {{Kind::kEntry, {0x41}, "a", true, 1}}, 1, 2},
};

TEST(ParseTable, ReadsEachForm) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const auto parsed = parseTable(c.bytes);
    ASSERT_TRUE(parsed.ok()) << "not UTF-8 on line " << parsed.error().lineNumber;
    const ParsedTable& table = parsed.value();
    ASSERT_EQ(table.lines.size(), c.lines.size());
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      SCOPED_TRACE("line " + std::to_string(c.lines[i].lineNumber));
      const TableLine& got = table.lines[i];
      const Line& want = c.lines[i];
      EXPECT_EQ(got.kind, want.kind);
      EXPECT_EQ(got.key, want.key);
      EXPECT_EQ(got.text, want.text);
      EXPECT_EQ(got.hasText, want.hasText);
      EXPECT_EQ(got.lineNumber, want.lineNumber);
    }
    EXPECT_EQ(table.skipped, c.skipped);
    EXPECT_EQ(table.firstSkippedLine, c.firstSkippedLine);
  }
}

// Tables that are the start of a longer buffer: a key or a value ends where the table does, and
// the bytes after it, which would make a longer key or value, are never read.
TEST(ParseTable, ReadsNothingPastTheEndOfTheTable) {
  struct Case {
    const char* buffer;
    std::size_t length;
    std::vector<Line> lines;
    std::size_t skipped;
  };
  const Case cases[] = {
      {"/4A", 2, {}, 1},
      {"*123=x", 4, {}, 1},
      {"/41A", 3, {{Kind::kEnd, {0x41}, "", false, 1}}, 0},
      {"41=ab", 4, {{Kind::kEntry, {0x41}, "a", true, 1}}, 0},
      {"41=\r\n", 4, {{Kind::kEntry, {0x41}, "", true, 1}}, 0},
      {"4", 0, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.buffer, c.length));
    const auto parsed = parseTable(std::string_view(c.buffer, c.length));
    ASSERT_TRUE(parsed.ok());
    const ParsedTable& table = parsed.value();
    ASSERT_EQ(table.lines.size(), c.lines.size());
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(table.lines[i].kind, c.lines[i].kind);
      EXPECT_EQ(table.lines[i].key, c.lines[i].key);
      EXPECT_EQ(table.lines[i].text, c.lines[i].text);
      EXPECT_EQ(table.lines[i].hasText, c.lines[i].hasText);
    }
    EXPECT_EQ(table.skipped, c.skipped);
  }
}

TEST(ParseTable, RefusesBytesThatAreNotUtf8AndNamesTheLine) {
  struct BadCase {
    const char* what;
    std::string bytes;
    std::size_t line;
  };
  const BadCase cases[] = {
      {"a byte that is never UTF-8", "\xFF", 1},
      {"a sequence cut short by the end", "41=a\n42=\xC3", 2},
      {"a sequence cut short by the line end", "41=a\r\n42=b\r\n43=\xE3\x81\r\n44=d\r\n", 3},
      {"after CR line ends", "41=a\r42=b\r\r43=\xFF\r", 4},
      {"an overlong form", "41=\xC0\xAF\n", 1},
      {"a surrogate after a byte-order mark", "\xEF\xBB\xBF\n\n\xED\xA0\x80\n", 3},
      {"a byte-order mark cut short", "\xEF\xBB" "41=a\n", 1},
      {"in a line that would be skipped", "41=a\n@\xFF\n", 2},
      {"in a key", "4\xE9=a\n", 1},
      {"after blank lines", "\n\n\n\n/FF=\x80", 5},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto parsed = parseTable(c.bytes);
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error().lineNumber, c.line);
  }
}

// A big table, read in one pass: every line comes back, numbered.
TEST(ParseTable, ReadsEveryLineOfALargeTable) {
  std::string bytes;
  for (unsigned code = 0; code < 0x10000; ++code) {
    char line[32];
    std::snprintf(line, sizeof line, "%04X=c%u\r\n", code, code);
    bytes += line;
  }
  const auto parsed = parseTable(bytes);
  ASSERT_TRUE(parsed.ok());
  const ParsedTable& table = parsed.value();
  ASSERT_EQ(table.lines.size(), 0x10000u);
  for (unsigned code = 0; code < 0x10000; code += 0x1111) {
    const TableLine& line = table.lines[code];
    EXPECT_EQ(line.key, (std::vector<std::uint8_t>{std::uint8_t(code >> 8), std::uint8_t(code)}));
    EXPECT_EQ(line.text, std::to_string(code).insert(0, 1, 'c'));
    EXPECT_EQ(line.lineNumber, code + 1);
  }
}

}  // namespace
}  // namespace quorvel
