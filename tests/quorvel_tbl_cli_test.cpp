// Runs the built tool from outside with "-tbl": the codes a table pins, previews read through
// it, the table grown by a hit, every mode with it, and bad tables.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/cli_case.h"
#include "support/cli_rom.h"
#include "support/process.h"

namespace quorvel::testing {
namespace {

using namespace std::string_literals;

const std::string kDone = "Creating table... Done!\n";

// "hello" twice: at 2 with 'a' at 30, at 9 with 'a' at 20.
const std::string kTwoHellos =
    "\xEE\xEE\x37\x34\x3B\x3B\x3E\xEE\xEE\x27\x24\x2B\x2B\x2E\xEE\xEE"s;
// What a row expects when the table rules out the first hello. With 24=e the word cannot match at
// 2, where 'e' is 34, but it does at 9, where 'e' is 24 and 'a' therefore 20.
const std::string kSecondHello = report(" 68 65 6C 6C 6F", " 27 24 2B 2B 2E", "0x9 (9)");

// `lines` with their line ends made CR LF, or CR.
std::string withEnds(const std::string& lines, const std::string& end) {
  std::string out;
  // Both arms have to be std::string for the conditional to compile, hence the one-character
  // string. The input must use bare LF: a CR already there would stay, and CR LF would become CR
  // CR LF.
  for (const char c : lines) out += c == '\n' ? end : std::string(1, c);
  return out;
}
// For a given table whose first line ends in CR LF: the lines added to it are expected to end the
// same way, whatever the system.
std::string crlf(const std::string& lines) { return withEnds(lines, "\r\n"); }
// For the table whose lines end in a lone CR. Its last line has no end at all, so the row also
// expects one CR between it and the first new line.
std::string cr(const std::string& lines) { return withEnds(lines, "\r"); }

// The lines of letters `from` to `to` from code `start` on for 'a', leaving out those in `skip`.
std::string letters(char from, char to, int start, const std::string& skip = "") {
  std::string lines;
  char line[8];
  for (char c = from; c <= to; ++c) {
    // A skipped letter leaves a gap and does not move the others: from 20 with "el" skipped, 'd'
    // is 23 and 'f' is 25. The skipped letters are those for which the given table's own lines
    // stand.
    if (skip.find(c) != std::string::npos) continue;
    // The code counts from 'a' even when `from` is a later letter. It does not wrap after FF, so
    // for a run up to 'z' the start may be at most E6 if codes are to stay at two digits. Such a
    // line takes 5 characters and the final NUL, which fits in the buffer.
    std::snprintf(line, sizeof line, "%02X=%c\n", start + (c - 'a'), c);
    lines += line;
  }
  return lines;
}

// In the row with three disagreements, 'a' at 20 gives 20=a against the table's 20=q, 30=q against
// its 'q' at 20, and 39=z against its 7F=z. 'e' and 'l' agree and are not repeated, so the new
// lines run from 'b' to 'y' without them. A key is written as its bytes stand in the ROM: 6501 is
// the little-endian unit 0165. Grown tables whose given text has line ends are listed under
// .writtenBytes because those ends are kept. The byte-order mark alone has none to follow, so that
// row uses .written.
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
     // Its bytes as they were, its CR LF line among them, and the new lines ending as its first.
     .writtenBytes = {{"game.tbl", "# my table\n24=e\r\n2B=l\n7F=z\n20=q\n" +
                                       letters('a', 'y', 0x20, "aelq")}}},
    {.name = "a table grown in place needs -f",
     .args = {"game.smc", "hello", "-tbl", "game.tbl", "-mktbl"},
     .files = {{"game.smc", kTwoHellos}, {"game.tbl", "24=e\n2B=l\n"}},
     .out = kBanner + kSecondHello +
            "Error: Table already exists. Run with \"-f\" to overwrite.\n"s},
    {.name = "a table grown in place",
     .args = {"game.smc", "hello", "-tbl", "game.tbl", "-mktbl", "-f"},
     .files = {{"game.smc", kTwoHellos}, {"game.tbl", "24=e\n2B=l\n"}},
     .out = kBanner + kSecondHello + kDone,
     .writtenBytes = {{"game.tbl", "24=e\n2B=l\n" + letters('a', 'z', 0x20, "el")}}},
    // A grown table keeps its bytes, and its lines end as its first does on every system.
    {.name = "a table of CR LF lines grows in CR LF lines",
     .args = {"game.smc", "hello", "-tbl", "game.tbl", "-mktbl", "-f"},
     .files = {{"game.smc", kTwoHellos}, {"game.tbl", "24=e\r\n2B=l\r\n"}},
     .out = kBanner + kSecondHello + kDone,
     .writtenBytes = {{"game.tbl", "24=e\r\n2B=l\r\n" + crlf(letters('a', 'z', 0x20, "el"))}}},
    {.name = "a table of CR lines is read line by line and grows in CR lines",
     .args = {"game.smc", "hello", "-tbl", "game.tbl", "-mktbl", "-f"},
     .files = {{"game.smc", kTwoHellos}, {"game.tbl", "24=e\r2B=l"}},
     .out = kBanner + kSecondHello + kDone,
     .writtenBytes = {{"game.tbl", "24=e\r2B=l\r" + cr(letters('a', 'z', 0x20, "el"))}}},
    {.name = "a table of a byte-order mark alone gains no empty line",
     .args = {"game.smc", "hello", "-tbl", "game.tbl", "-mktbl", "-f"},
     .files = {{"game.smc", kTwoHellos}, {"game.tbl", "\xEF\xBB\xBF"}},
     .out = kBanner + report(" 68 65 6C 6C 6F", " 37 34 3B 3B 3E", "0x2 (2)") + kDone,
     .written = {{"game.tbl", "\xEF\xBB\xBF" + letters('a', 'z', 0x30)}}},
    {.name = "control characters of table values preview as dots",
     .args = {"codes.smc", "hello", "-tbl", "t.tbl", "-all"},
     .files = {{"codes.smc", "\xEE\xA0\x27\x24\x2B\x2B\x2E\xA1\xEE"s},
               {"t.tbl", "A0=\ttab\nA1=bell\x07\n"}},
     .out = kBanner + "1: 0x2 (2)  \"..tabhellobell..\"\nOccurrences: 1\n"s},
    {.name = "a 16-bit preview uses no key that would break the units' alignment",
     .args = {"wide.smc", "hello", "-16le", "-tbl", "t.tbl", "-all"},
     .files = {{"wide.smc", "\xEE\xEE\x27\x01\x24\x01\x2B\x01\x2B\x01\x2E\x01\x00\x00"s},
               {"t.tbl", "27=[z]\n2401=E\n"}},
     .out = kBanner + "1: 0x2 (2)  \".hEllo.\"\nOccurrences: 1\n"s},
    // The capital under the AutoCaps wildcard is pinned like any character the table gives.
    {.name = "the AutoCaps capital at the code the table gives it",
     .args = {"game.smc", "*ello", "-autocaps", "H", "-tbl", "t.tbl"},
     .files = {{"game.smc", kGame}, {"t.tbl", "07=H\n"}},
     .out = kBanner + kElloReport},
    {.name = "the AutoCaps capital at another code than the table gives it",
     .args = {"game.smc", "*ello", "-autocaps", "H", "-tbl", "t.tbl"},
     .files = {{"game.smc", kGame}, {"t.tbl", "08=H\n"}},
     .out = kBanner + "String not found!\n"s},
    {.name = "the AutoCaps capital of a phrase at the code the table gives it",
     .args = {"game.smc", "*ello", "-phrase", "-autocaps", "H", "-tbl", "t.tbl"},
     .files = {{"game.smc", kGame}, {"t.tbl", "08=H\n"}},
     .out = kBanner + "String not found!\n"s},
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
    {.name = "a table that a grown table would take past 16 MiB is not grown",
     .args = {"game.smc", "hello", "-tbl", "game.tbl", "-mktbl", "-f"},
     .files = {{"game.smc", kTwoHellos},
               {"game.tbl", "24=e\n" + std::string((16 << 20) - 10, '#')}},
     .out = kBanner +
            "Warning: 1 line of table \"game.tbl\" is not a table entry and was skipped, the "
            "first on line 2.\n"s + kSecondHello +
            "Error: The table would be over 16 MiB, more than \"-tbl\" reads; it is not "
            "written.\n"},
    {.name = "a FIFO as the table is refused before anything waits for its writer",
     .args = {"game.smc", "hello", "-tbl", "t.tbl"},
     .files = {{"game.smc", kTwoHellos}},
     .out = kBanner,
     .err = "t.tbl: Is a FIFO, not a file\n",
     .status = 1,
     .special = {{"t.tbl", Special::kFifo}},
     .needs = {Need::kPosixFiles}},
    {.name = "a table named like a device of Windows is refused",
     .args = {"game.smc", "hello", "-tbl", "aux.tbl"},
     .files = {{"game.smc", kTwoHellos}},
     .out = kBanner,
     .err = "aux.tbl: Names a device, not a file\n",
     .status = 1,
     .needs = {Need::kWindowsNames}},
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
// Its own prefix keeps these tests apart from those above, so a row name may occur in both arrays
// and either group can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(BadTbl, CliCaseTest, ::testing::ValuesIn(kBadTblCases), cliCaseName);

// A table value of 15 MiB that no preview shows costs no memory beyond the table itself: the
// line is made as long as what it shows, not as long as every unit showing the longest value.
TEST(QuorvelTbl, ALongValueTakesNoMemoryWhereItIsNotShown) {
  const CliSettings settings = cliSettings();
  // Comes before any file is made. The test means something only where the limit on address space
  // can be applied to the tool, and GTEST_SKIP returns from the test here.
  if (const auto reason = unmetNeed(Need::kOwnAddressSpace, settings)) GTEST_SKIP() << *reason;
  TempDir dir;
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before the tool starts. Binary mode keeps the bytes as given on systems that translate line
  // ends.
  std::ofstream(dir.path() + "/game.smc", std::ios::binary) << kTwoHellos;
  // 15 MiB stays under the 16 MiB that a table may have, so the table is read. A0 does not occur
  // in the ROM, so its value is never shown, and 24=e leads the search to the second hello.
  std::ofstream(dir.path() + "/t.tbl", std::ios::binary)
      << "A0=" << std::string(15 << 20, 'x') << "\n24=e\n";
  ProcessOptions options;
  options.directory = dir.path();
  // The preview shows 16 units. Room for the longest value in each would take 16 x 15 = 240 MiB,
  // and with the table's own 15 MiB that leaves 1 MiB of these 256 for the rest of the program.
  options.addressSpaceLimit = 256L << 20;
  const ProcessResult result =
      runProcess({settings.binary, "game.smc", "hello", "-tbl", "t.tbl", "-all"}, options);
  EXPECT_EQ(result.err, "");
  // Outside the word the preview uses the letters deduced from the hit. With 'a' at 20, the first
  // hello's 37 and 34 read as 'x' and 'u', while 3B and 3E lie past 'z' (39) and show as dots, as
  // EE does.
  EXPECT_EQ(result.out, kBanner + "1: 0x9 (9)  \"..xu.....hello..\"\nOccurrences: 1\n");
  EXPECT_EQ(result.status, 0);
}

// The README's workflow on the sample ROM: a phrase gives the letters and the blank, a phrase
// with punctuation found through that table grows it, and the list reads through the grown one.
TEST(QuorvelTbl, SampleWorkflow) {
  const std::string sample = sampleRom();
  ASSERT_EQ(sample.size(), 4096u);
  // 'T' at 14 gives 'A' = 14 - 13 = 01, and 'h' at 22 gives 'a' = 22 - 07 = 1B. The phrase also
  // holds a blank, whose code 00 puts its line before both blocks.
  const std::string first = "00= \n" + tableBlock('A', 0x01) + tableBlock('a', 0x1B);
  checkCliCase({.name = "a phrase gives the first table",
                .args = {"sample.smc", "The Princess", "-phrase", "-mktbl"},
                .files = {{"sample.smc", sample}},
                .out = kBanner +
                       report("  T  h  e     P  r  i  n  c  e  s  s",
                              " 14 22 1F 00 10 2C 23 28 1D 1F 2D 2D", "0x811 (2065)") +
                       kDone,
                .written = {{"sample.tbl", first}}});
  // The table as the first run left it, in the system's line ends, which the grown one keeps.
  const std::string grown = first + "35=!\n36=,\n";
  // The table already gives the letters and the blank, so just the two punctuation marks are new.
  // They are added in order of code, '!' (35) before ',' (36), although the comma comes first in
  // the phrase. "-f" is needed because the table read is also the one to be written.
  checkCliCase({.name = "punctuation found through it grows it",
                .args = {"sample.smc", "Hello, traveler!", "-phrase", "-tbl", "sample.tbl",
                         "-mktbl", "-f"},
                .files = {{"sample.smc", sample},
                          {"sample.tbl", withLineEnds(first, cliSettings())}},
                .out = kBanner +
                       report("  H  e  l  l  o  ,     t  r  a  v  e  l  e  r  !",
                              " 08 1F 26 26 29 36 00 2E 2C 1B 30 1F 26 1F 2C 35", "0x800 (2048)") +
                       kDone,
                .written = {{"sample.tbl", grown}}});
  // The preview holds 16 characters on either side of the word. It starts at 0x82C - 0x10 = 0x81C,
  // which is the last 's' of "The Princess" found at 0x811. The blanks appear as spaces because
  // the table has a line for 00.
  checkCliCase({.name = "the list reads through the grown table",
                .args = {"sample.smc", "castle", "-tbl", "sample.tbl", "-all"},
                .files = {{"sample.smc", sample}, {"sample.tbl", grown}},
                .out = kBanner +
                       "1: 0x82C (2092)  \"s is in another castle..Thank you for \"\n"
                       "Occurrences: 1\n"s});
}

}  // namespace
}  // namespace quorvel::testing
