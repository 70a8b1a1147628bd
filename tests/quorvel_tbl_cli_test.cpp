// Runs the built tool from outside with "-tbl": the codes a table pins, previews read through
// it, the table grown by a hit, every mode with it, and bad tables.
#include <gtest/gtest.h>

#include <string>

#include "support/cli_case.h"
#include "support/cli_rom.h"

namespace quorvel::testing {
namespace {

using namespace std::string_literals;

const std::string kDone = "Creating table... Done!\n";

// "hello" twice: at 2 with 'a' at 30, at 9 with 'a' at 20.
const std::string kTwoHellos =
    "\xEE\xEE\x37\x34\x3B\x3B\x3E\xEE\xEE\x27\x24\x2B\x2B\x2E\xEE\xEE"s;
const std::string kSecondHello = report(" 68 65 6C 6C 6F", " 27 24 2B 2B 2E", "0x9 (9)");

// The lines of letters `from` to `to` from code `start` on for 'a', leaving out those in `skip`.
std::string letters(char from, char to, int start, const std::string& skip = "") {
  std::string lines;
  char line[8];
  for (char c = from; c <= to; ++c) {
    if (skip.find(c) != std::string::npos) continue;
    std::snprintf(line, sizeof line, "%02X=%c\n", start + (c - 'a'), c);
    lines += line;
  }
  return lines;
}

const CliCase kTblCases[] = {
    {.name = "without a table the first hello is found",
     .args = {"game.smc", "hello"},
     .files = {{"game.smc", kTwoHellos}},
     .out = kBanner + report(" 68 65 6C 6C 6F", " 37 34 3B 3B 3E", "0x2 (2)")},
    {.name = "the table's codes pin the word's letters",
     .args = {"game.smc", "hello", "-tbl", "t.tbl"},
     .files = {{"game.smc", kTwoHellos}, {"t.tbl", "24=e\n2B=l\n2E=o\n"}},
     .out = kBanner + kSecondHello},
    {.name = "a character the table gives two codes is not pinned",
     .args = {"game.smc", "hello", "-tbl", "t.tbl"},
     .files = {{"game.smc", kTwoHellos}, {"t.tbl", "24=e\n34=e\n3B=l\n3E=o\n"}},
     .out = kBanner + report(" 68 65 6C 6C 6F", " 37 34 3B 3B 3E", "0x2 (2)")},
    {.name = "pinned characters and wildcards alone are an exact search",
     .args = {"game.smc", "l*", "-phrase", "-tbl", "t.tbl"},
     .files = {{"game.smc", kTwoHellos}, {"t.tbl", "2B=l\n"}},
     .out = kBanner + kShortWarning + report("  l  *", " 2B 2B", "0xB (11)")},
    {.name = "16-bit keys in file order",
     .args = {"wide.smc", "hello", "-16le", "-tbl", "t.tbl"},
     .files = {{"wide.smc", "\x08\x02\x05\x02\x0C\x02\x0C\x02\x0F\x02\xEE\xEE"
                            "\x68\x01\x65\x01\x6C\x01\x6C\x01\x6F\x01"s},
               {"t.tbl", "6501=e\n65=x\n"}},
     .out = kBanner + report("   68   65   6C   6C   6F", " 6801 6501 6C01 6C01 6F01", "0xC (12)")},
    {.name = "previews read keys of several bytes, words, end and line-break codes",
     .args = {"codes.smc", "hello", "-tbl", "t.tbl", "-all"},
     .files = {{"codes.smc", "\xEE\xFC\x00\x27\x24\x2B\x2B\x2E\xA0\xFF\xFE\xEE"s},
               {"t.tbl", "FC00=[color]\n/FF=<end>\n*FE\nA0=ed\n24=e\n"}},
     .out = kBanner + "1: 0x3 (3)  \".[color]helloed<end><LINE>.\"\n"
                      "Occurrences: 1\n"s},
    {.name = "the table grown by the hit, the given lines first and kept where they disagree",
     .args = {"game.smc", "hello", "-tbl", "t.tbl", "-mktbl"},
     .files = {{"game.smc", kTwoHellos}, {"t.tbl", "# my table\n24=e\r\n2B=l\n7F=z\n20=q"}},
     .out = kBanner +
            "Warning: 1 line of table \"t.tbl\" is not a table entry and was skipped, the first "
            "on line 1.\n"s +
            kSecondHello + "Warning: 3 deduced lines disagree with the table given; its own lines "
                           "are kept.\n" + kDone,
     .written = {{"game.tbl", "# my table\n24=e\n2B=l\n7F=z\n20=q\n" + letters('a', 'y', 0x20, "aelq")}}},
    {.name = "a table grown in place needs -f",
     .args = {"game.smc", "hello", "-tbl", "game.tbl", "-mktbl"},
     .files = {{"game.smc", kTwoHellos}, {"game.tbl", "24=e\n2B=l\n"}},
     .out = kBanner + kSecondHello +
            "Error: Table already exists. Run with \"-f\" to overwrite.\n"s},
    {.name = "a table grown in place",
     .args = {"game.smc", "hello", "-tbl", "game.tbl", "-mktbl", "-f"},
     .files = {{"game.smc", kTwoHellos}, {"game.tbl", "24=e\n2B=l\n"}},
     .out = kBanner + kSecondHello + kDone,
     .written = {{"game.tbl", "24=e\n2B=l\n" + letters('a', 'z', 0x20, "el")}}},
    {.name = "the rightmost table counts",
     .args = {"game.smc", "hello", "-tbl", "t.tbl", "-tbl", "u.tbl"},
     .files = {{"game.smc", kTwoHellos}, {"t.tbl", "24=e\n"}, {"u.tbl", "34=e\n"}},
     .out = kBanner + "Warning: Redundant \"-tbl\" calling.\n"s +
            report(" 68 65 6C 6C 6F", " 37 34 3B 3B 3E", "0x2 (2)")},
};

const CliCase kBadTblCases[] = {
    {.name = "no table after the word",
     .args = {"game.smc", "hello", "-tbl"},
     .files = {{"game.smc", kTwoHellos}},
     .out = kBanner + "Error: No table specified.\n"s,
     .status = 1},
    {.name = "a table that does not exist",
     .args = {"game.smc", "hello", "-tbl", "nope.tbl"},
     .files = {{"game.smc", kTwoHellos}},
     .out = kBanner,
     .err = "nope.tbl: No such file or directory\n",
     .status = 1},
    {.name = "a table that is not UTF-8",
     .args = {"game.smc", "hello", "-tbl", "bad.tbl"},
     .files = {{"game.smc", kTwoHellos}, {"bad.tbl", "24=e\n25=\xFF\n"}},
     .out = kBanner + "Error: Table \"bad.tbl\" is not valid UTF-8 (line 2).\n"s,
     .status = 1},
    {.name = "a table over 16 MiB",
     .args = {"game.smc", "hello", "-tbl", "huge.tbl"},
     .files = {{"game.smc", kTwoHellos}, {"huge.tbl", std::string((16 << 20) + 1, '#')}},
     .out = kBanner + "Error: Table \"huge.tbl\" is over 16 MiB.\n"s,
     .status = 1},
    {.name = "a table of nothing but other lines",
     .args = {"game.smc", "hello", "-tbl", "other.tbl"},
     .files = {{"game.smc", kTwoHellos}, {"other.tbl", "\n@names\n\nzz=x\n$1\n"}},
     .out = kBanner +
            "Warning: 3 lines of table \"other.tbl\" are not table entries and were skipped, the "
            "first on line 2.\n"s +
            report(" 68 65 6C 6C 6F", " 37 34 3B 3B 3E", "0x2 (2)")},
};

TEST_P(CliCaseTest, Run) { checkCliCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Tbl, CliCaseTest, ::testing::ValuesIn(kTblCases), cliCaseName);
INSTANTIATE_TEST_SUITE_P(BadTbl, CliCaseTest, ::testing::ValuesIn(kBadTblCases), cliCaseName);

// The README's workflow on the sample ROM: a phrase gives the letters and the blank, a phrase
// with punctuation found through that table grows it, and the list reads through the grown one.
TEST(QuorvelTbl, SampleWorkflow) {
  const std::string sample = sampleRom();
  ASSERT_EQ(sample.size(), 4096u);
  const std::string first = "00= \n" + tableBlock('A', 0x01) + tableBlock('a', 0x1B);
  checkCliCase({.name = "a phrase gives the first table",
                .args = {"sample.smc", "The Princess", "-phrase", "-mktbl"},
                .files = {{"sample.smc", sample}},
                .out = kBanner +
                       report("  T  h  e     P  r  i  n  c  e  s  s",
                              " 14 22 1F 00 10 2C 23 28 1D 1F 2D 2D", "0x811 (2065)") +
                       kDone,
                .written = {{"sample.tbl", first}}});
  const std::string grown = first + "35=!\n36=,\n";
  checkCliCase({.name = "punctuation found through it grows it",
                .args = {"sample.smc", "Hello, traveler!", "-phrase", "-tbl", "sample.tbl",
                         "-mktbl", "-f"},
                .files = {{"sample.smc", sample}, {"sample.tbl", first}},
                .out = kBanner +
                       report("  H  e  l  l  o  ,     t  r  a  v  e  l  e  r  !",
                              " 08 1F 26 26 29 36 00 2E 2C 1B 30 1F 26 1F 2C 35", "0x800 (2048)") +
                       kDone,
                .written = {{"sample.tbl", grown}}});
  checkCliCase({.name = "the list reads through the grown table",
                .args = {"sample.smc", "castle", "-tbl", "sample.tbl", "-all"},
                .files = {{"sample.smc", sample}, {"sample.tbl", grown}},
                .out = kBanner +
                       "1: 0x82C (2092)  \"s is in another castle..Thank you for \"\n"
                       "Occurrences: 1\n"s});
}

}  // namespace
}  // namespace quorvel::testing
