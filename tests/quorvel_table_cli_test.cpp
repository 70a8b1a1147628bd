// Runs the built tool from outside and compares the table files it writes, byte for byte, with
// what it prints and returns.
#include <gtest/gtest.h>

#include <string>

#include "support/cli_case.h"
#include "support/cli_rom.h"

namespace quorvel::testing {
namespace {

using namespace std::string_literals;

// The tool prints this in two steps: the rows whose write fails partway expect "Creating table...
// " on standard output with no "Done!" after it. It has to be defined above kTableCases, because
// the array copies it while the file's globals are initialized in the order they are written.
const std::string kDone = "Creating table... Done!\n";
// The codes in kGame are 07 24 2B 2B 2E for "Hello". 'e' is the fifth letter, so 'a' is 24 - 4 =
// 20, and 'H' is the eighth, so 'A' is 07 - 7 = 00. The block with the lower starting code comes
// first, here the capitals.
const std::string kElloTable = tableBlock('A', 0x00) + tableBlock('a', 0x20);

// A block's start is the code found for the reference character less its distance from 'A' or 'a'.
// For 'G' at 07 that gives 'A' = 07 - 6 = 01. A reference below 'A' counts from 'a': '1' (31) at
// 41 gives 41 + 30 = 71. '[' (5B) lies between the two cases and counts from 'A': 30 - 1A = 16.
// Two blocks go in order of starting code, the searched one first on a tie. ROM bytes that hold 00
// need the s suffix, since a plain literal would end there. Designated initializers must keep the
// order in which CliCase declares its members.
const CliCase kTableCases[] = {
    {.name = "worked example with autocaps",
     .args = {"game.smc", "*ello", "-autocaps", "H", "-mktbl"},
     .files = {{"game.smc", kGame}},
     .out = kBanner + kElloReport + kDone,
     .written = {{"game.tbl", kElloTable}}},
    {.name = "searched case only",
     .args = {"game.smc", "*ello", "-mktbl"},
     .files = {{"game.smc", kGame}},
     .out = kBanner + kElloReport + kDone,
     .written = {{"game.tbl", tableBlock('a', 0x20)}}},
    {.name = "byte values wrap after FF",
     .args = {"wrap.smc", "abcde", "-mktbl"},
     .files = {{"wrap.smc", "\xF0\xF1\xF2\xF3\xF4"s}},
     .out = kBanner + report(" 61 62 63 64 65", " F0 F1 F2 F3 F4", "0x0 (0)") + kDone,
     .written = {{"wrap.tbl", tableBlock('a', 0xF0)}}},
    {.name = "upper-case reference with autocaps gives two upper-case blocks",
     .args = {"caps.smc", "*ELLO", "-autocaps", "H", "-mktbl"},
     .files = {{"caps.smc", "\x80\x14\x1B\x1B\x1E"s}},
     .out = kBanner + report("  * 45 4C 4C 4F", " 80 14 1B 1B 1E", "0x0 (0)") + kDone,
     .written = {{"caps.tbl", tableBlock('A', 0x10) + tableBlock('A', 0x79)}}},
    {.name = "autocaps block placed after a lower searched block",
     .args = {"high.smc", "*ello", "-autocaps", "H", "-mktbl"},
     .files = {{"high.smc", "\x87\x24\x2B\x2B\x2E"s}},
     .out = kBanner + report("  * 65 6C 6C 6F", " 87 24 2B 2B 2E", "0x0 (0)") + kDone,
     .written = {{"high.tbl", tableBlock('a', 0x20) + tableBlock('A', 0x80)}}},
    {.name = "equal starting values put the searched case first",
     .args = {"same.smc", "*ello", "-autocaps", "A", "-mktbl"},
     .files = {{"same.smc", "\x20\x24\x2B\x2B\x2E"s}},
     .out = kBanner + report("  * 65 6C 6C 6F", " 20 24 2B 2B 2E", "0x0 (0)") + kDone,
     .written = {{"same.tbl", tableBlock('a', 0x20) + tableBlock('A', 0x20)}}},
    {.name = "the rightmost autocaps letter counts",
     .args = {"game.smc", "*ello", "-autocaps", "H", "-autocaps", "G", "-mktbl"},
     .files = {{"game.smc", kGame}},
     .out = kBanner + "Warning: Redundant \"-autocaps\" calling.\n"s + kElloReport + kDone,
     .written = {{"game.tbl", tableBlock('A', 0x01) + tableBlock('a', 0x20)}}},
    {.name = "a refused rightmost autocaps lets the one to its left in",
     .args = {"game.smc", "*ello", "-autocaps", "H", "-autocaps", "h", "-mktbl"},
     .files = {{"game.smc", kGame}},
     .out = kBanner + "Error: AutoCaps letter must be A-Z.\n"s + kElloReport + kDone,
     .written = {{"game.tbl", kElloTable}}},
    {.name = "a digit as the reference",
     .args = {"digits.smc", "12345", "-mktbl"},
     .files = {{"digits.smc", "\x41\x42\x43\x44\x45"s}},
     .out = kBanner + report(" 31 32 33 34 35", " 41 42 43 44 45", "0x0 (0)") + kDone,
     .written = {{"digits.tbl", tableBlock('a', 0x71)}}},
    {.name = "a bracket as the reference meets A",
     .args = {"bracket.smc", "[[[[[", "-mktbl"},
     .files = {{"bracket.smc", "\x30\x30\x30\x30\x30"s}},
     .out = kBanner + report(" 5B 5B 5B 5B 5B", " 30 30 30 30 30", "0x0 (0)") + kDone,
     .written = {{"bracket.tbl", tableBlock('A', 0x16)}}},
    {.name = "autocaps without a leading wildcard writes the searched case only",
     .args = {"game.smc", "Hello", "-autocaps", "H", "-mktbl"},
     .files = {{"game.smc", kGame}},
     .out = kBanner + "Warning: Mixing cases may yield inaccurate results.\n"
                      "Error: No wildcard for AutoCaps was at the start of the string.\n"s +
            report(" 48 65 6C 6C 6F", " 07 24 2B 2B 2E", "0x1F0 (496)") + kDone,
     .written = {{"game.tbl", tableBlock('A', 0x00)}}},
    {.name = "wildcards only have no letter",
     .args = {"game.smc", "*****", "-mktbl"},
     .files = {{"game.smc", kGame}},
     .out = kBanner + wildcardReport(0) +
            "Error: No letter in the search string to build a table from.\n"s},
    {.name = "option value after mktbl",
     .args = {"game.smc", "*ello", "-mktbl", "5"},
     .files = {{"game.smc", kGame}},
     .out = kBanner + "Unrecognized argument: 5\n"s + kElloReport + kDone,
     .written = {{"game.tbl", tableBlock('a', 0x20)}}},
    {.name = "existing table",
     .args = {"game.smc", "*ello", "-mktbl"},
     .files = {{"game.smc", kGame}, {"game.tbl", "old table\n"}},
     .out = kBanner + kElloReport + "Error: Table already exists. Run with \"-f\" to overwrite.\n"s},
    {.name = "existing table with -f",
     .args = {"game.smc", "*ello", "-mktbl", "-f"},
     .files = {{"game.smc", kGame}, {"game.tbl", "old table\n"}},
     .out = kBanner + kElloReport + kDone,
     .written = {{"game.tbl", tableBlock('a', 0x20)}}},
    {.name = "-f as the search string allows the overwrite",
     .args = {"dash.smc", "-f", "-mktbl"},
     .files = {{"dash.smc", "\x10\x00\x39"s}, {"dash.tbl", "old table\n"}},
     .out = kBanner + kShortWarning + report(" 2D 66", " 00 39", "0x1 (1)") + kDone,
     .written = {{"dash.tbl", tableBlock('a', 0x34)}}},
    {.name = "ROM in another directory",
     .args = {"roms/game.smc", "*ello", "-mktbl"},
     .files = {{"roms/game.smc", kGame}},
     .out = kBanner + kElloReport + kDone,
     .written = {{"game.tbl", tableBlock('a', 0x20)}}},
    {.name = "ROM path with backslashes",
     .args = {"roms\\game.smc", "*ello", "-mktbl"},
     .files = {{"roms/game.smc", kGame}},
     .out = kBanner + kElloReport + kDone,
     .written = {{"game.tbl", tableBlock('a', 0x20)}},
     .needs = {Need::kBackslashPaths}},
    {.name = "ROM named outside ASCII",
     .args = {"ドラゴン.smc", "*ello", "-mktbl"},
     .files = {{"ドラゴン.smc", kGame}},
     .out = kBanner + kElloReport + kDone,
     .written = {{"ドラゴン.tbl", tableBlock('a', 0x20)}}},
    {.name = "ROM without an extension",
     .args = {"game", "*ello", "-mktbl"},
     .files = {{"game", kGame}},
     .out = kBanner + kElloReport + kDone,
     .written = {{"game.tbl", tableBlock('a', 0x20)}}},
    {.name = "ROM whose name is the table's",
     .args = {"game.tbl", "*ello", "-mktbl"},
     .files = {{"game.tbl", kGame}},
     .out = kBanner + kElloReport + "Error: Table already exists. Run with \"-f\" to overwrite.\n"s},
    {.name = "ROM whose name is the table's, with -f",
     .args = {"game.tbl", "*ello", "-mktbl", "-f"},
     .files = {{"game.tbl", kGame}},
     .out = kBanner + kElloReport + "Error: Table would replace the ROM file itself.\n"s},
    {.name = "a table of the ROM's name in another directory is replaced",
     .args = {"roms/game.tbl", "*ello", "-mktbl", "-f"},
     .files = {{"roms/game.tbl", kGame}, {"game.tbl", "old table\n"}},
     .out = kBanner + kElloReport + kDone,
     .written = {{"game.tbl", tableBlock('a', 0x20)}}},
    {.name = "existing table that is a directory, without -f",
     .args = {"game.smc", "*ello", "-mktbl"},
     .files = {{"game.smc", kGame}, {"game.tbl/", ""}},
     .out = kBanner + kElloReport + "Error: Table already exists. Run with \"-f\" to overwrite.\n"s},
    {.name = "existing table that is a directory",
     .args = {"game.smc", "*ello", "-mktbl", "-f"},
     .files = {{"game.smc", kGame}, {"game.tbl/", ""}},
     .out = kBanner + kElloReport,
     .err = "Creating table: Is a directory\n"},
    {.name = "table that cannot be written whole",
     .args = {"game.smc", "*ello", "-mktbl"},
     .files = {{"game.smc", kGame}},
     .out = kBanner + kElloReport + "Creating table... "s,
     .err = "Writing table: File too large\n",
     .fileSizeLimit = 64,
     .needs = {Need::kFileSizeLimit}},
    {.name = "a failed replacement keeps the old table",
     .args = {"game.smc", "*ello", "-mktbl", "-f"},
     .files = {{"game.smc", kGame}, {"game.tbl", "old table\n"}},
     .out = kBanner + kElloReport + "Creating table... "s,
     .err = "Writing table: File too large\n",
     .fileSizeLimit = 64,
     .needs = {Need::kFileSizeLimit}},
};

// GetParam() is the row under test. The body holds no expectation of its own, so a new case needs
// just a new row, and whatever is checked in common belongs in checkCliCase.
TEST_P(CliCaseTest, Run) { checkCliCase(GetParam()); }

// cliCaseName supplies the last part of each test's name in place of a plain index. GoogleTest
// takes only letters, digits and underscores there and refuses duplicates, while the rows' names
// hold spaces and punctuation, so two rows must not differ in such characters alone.
INSTANTIATE_TEST_SUITE_P(TableFile, CliCaseTest, ::testing::ValuesIn(kTableCases), cliCaseName);

// The example the README walks through, on the sample ROM kept in examples/.
TEST(QuorvelCli, SampleRom) {
  const std::string sample = sampleRom();
  // An assertion that ends the test here, so that a sample that is missing or cut short shows up
  // as a wrong size and not as a puzzling difference in offsets or codes further down.
  ASSERT_EQ(sample.size(), 4096u);
  // The wildcard stands for the 'P' at 0x815, so the reported offset is that of the capital and
  // not of 'r'. 'P' at 10 is 15 letters after 'A', which gives 'A' = 10 - 0F = 01. 'r' at 2C is 17
  // letters after 'a', which gives 'a' = 2C - 11 = 1B. The capitals take 01 to 1A, and the small
  // letters follow without a gap.
  checkCliCase({.name = "sample",
                .args = {"sample.smc", "*rincess", "-autocaps", "P", "-mktbl"},
                .files = {{"sample.smc", sample}},
                .out = kBanner + report("  * 72 69 6E 63 65 73 73", " 10 2C 23 28 1D 1F 2D 2D",
                                        "0x815 (2069)") + kDone,
                .written = {{"sample.tbl", tableBlock('A', 0x01) + tableBlock('a', 0x1B)}}});
}

}  // namespace
}  // namespace quorvel::testing
