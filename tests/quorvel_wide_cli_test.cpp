// Runs the built tool from outside on ROMs whose text is held in 16-bit codes ("-16le", "-16be")
// and compares the report, the list and the table files with what 16-bit text must give.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "support/cli_case.h"
#include "support/cli_rom.h"

namespace quorvel::testing {
namespace {

using namespace std::string_literals;

// The tool is run on small ROMs built in memory, and each run's whole output and table file are
// checked against text written out beforehand. units() turns character codes into file bytes, and
// wideBlock() works out the table lines expected for the same codes. Both feed the cases, which
// the parameterized test at the end hands one by one to the shared checker. The strings at this
// level are initialized from top to bottom, so whatever a case uses must stand above the case
// table.
const std::string kDone = "Creating table... Done!\n";

// The codes in file order, two bytes each.
std::string units(std::initializer_list<unsigned> codes, bool bigEndian) {
  std::string bytes;
  for (unsigned code : codes) {
    // 0x148 splits into low byte 48 and high byte 01. Codes must not exceed 0xFFFF, as the casts
    // to char drop higher bits.
    const char low = static_cast<char>(code & 0xFF);
    const char high = static_cast<char>(code >> 8);
    // The braces make a string of exactly two characters, zero bytes included, so code 0 still
    // takes two bytes and later offsets stay right.
    bytes += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

// "Hello" where 'A' is 0x0141 and 'a' is 0x0161, behind one odd byte and a zero code, and with a
// zero code after it.
const std::string kHelloLe = "\x99"s + units({0, 0x148, 0x165, 0x16C, 0x16C, 0x16F, 0}, false);
// The odd byte and the zero code fill offsets 0 to 2, so the H stands at offset 3, which a scan of
// even offsets alone would miss.
const std::string kHelloBe = "\x99"s + units({0, 0x148, 0x165, 0x16C, 0x16C, 0x16F, 0}, true);

// The lines of a block of 26 letters from `first` at `start`, each key the code's bytes in file
// order; codes outside 0000 to FFFF have no line.
std::string wideBlock(char first, long start, bool bigEndian) {
  std::string lines;
  // A line such as "4801=H" takes 7 characters with its newline and 8 with the terminator.
  char line[16];
  for (int i = 0; i < 26; ++i) {
    // Signed, so that a block can start below zero, as it does when 'c' has code 0 and 'a' would
    // be at -2.
    const long code = start + i;
    // Skipping keeps the letters in step with their codes: from -2, 'a' and 'b' drop out and the
    // first line is "0000=c"; from 0xFFE7, 'y' gets FFFF and only 'z' drops out.
    if (code < 0 || code > 0xFFFF) continue;
    // The first byte in the file: for 0x148 it is 48 in little-endian order and 01 in big-endian
    // order.
    const unsigned a = bigEndian ? code >> 8 : code & 0xFF;
    const unsigned b = bigEndian ? code & 0xFF : code >> 8;
    std::snprintf(line, sizeof line, "%02X%02X=%c\n", a, b, first + i);
    lines += line;
  }
  return lines;
}

// The typed characters in hex, in columns five wide with the wildcard as it stands. They do not
// depend on the byte order, so both orders share this line.
const std::string kElloInput = "    *   65   6C   6C   6F";

// The expected offsets count bytes, not units. In the "disp" case three units need 6 of the 8
// bytes, so hits start at 0, 1 and 2 and the third is 0x2. In the negative case E9 counts as -23
// and 'a' as 97, 120 apart like 0x1000 and 0x1078. In the wrap case FFFF, 0, 1 would match "abc"
// only if differences were taken modulo 0x10000. The first list case ends in 0x200 because that is
// the ninth unit after the hit, one past the preview.
const CliCase kWideCases[] = {
    {.name = "little-endian word at an odd offset, with its table",
     .args = {"le.smc", "*ello", "-16le", "-autocaps", "H", "-mktbl"},
     .files = {{"le.smc", kHelloLe}},
     .out = kBanner + report(kElloInput, " 4801 6501 6C01 6C01 6F01", "0x3 (3)") + kDone,
     .written = {{"le.tbl", wideBlock('A', 0x141, false) + wideBlock('a', 0x161, false)}}},
    {.name = "big-endian word at an odd offset, with its table",
     .args = {"be.smc", "*ello", "-16be", "-autocaps", "H", "-mktbl"},
     .files = {{"be.smc", kHelloBe}},
     .out = kBanner + report(kElloInput, " 0148 0165 016C 016C 016F", "0x3 (3)") + kDone,
     .written = {{"be.tbl", wideBlock('A', 0x141, true) + wideBlock('a', 0x161, true)}}},
    {.name = "the byte order that is not the file's finds nothing",
     .args = {"le.smc", "hello", "-16be"},
     .files = {{"le.smc", kHelloLe}},
     .out = kBanner + "String not found!\n"s},
    {.name = "repeating a 16-bit word is silent",
     .args = {"le.smc", "*ello", "-16le", "-16le"},
     .files = {{"le.smc", kHelloLe}},
     .out = kBanner + report(kElloInput, " 4801 6501 6C01 6C01 6F01", "0x3 (3)")},
    {.name = "both byte orders are refused before the search string is read",
     .args = {"le.smc", "x", "-16be", "-16le", "-16be"},
     .files = {{"le.smc", kHelloLe}},
     .out = kBanner + "Error: \"-16le\" and \"-16be\" cannot be given together.\n"s,
     .status = 1},
    {.name = "characters above 7F are negative in 16-bit units too",
     .args = {"neg.smc", "\xE9\x61", "-16le"},
     .files = {{"neg.smc", units({0x100, 0x1000, 0x1078}, false)}},
     .out = kBanner + kShortWarning + report("   E9   61", " 0010 7810", "0x2 (2)"),
     .needs = {Need::kByteArguments}},
    {.name = "units do not wrap",
     .args = {"wrap.smc", "abc", "-16le"},
     .files = {{"wrap.smc", units({0xFFFF, 0, 1}, false)}},
     .out = kBanner + kShortWarning + "String not found!\n"s},
    {.name = "a hit whose last unit is the file's last two bytes",
     .args = {"end.smc", "abc", "-16be"},
     .files = {{"end.smc", "\x07"s + units({0x4000, 0x4001, 0x4002}, true)}},
     .out = kBanner + kShortWarning + report("   61   62   63", " 4000 4001 4002", "0x1 (1)")},
    {.name = "the last byte of a file of odd length starts no unit",
     .args = {"odd.smc", "ab", "-16le", "-disp", "2"},
     .files = {{"odd.smc", units({0x3000, 0x3001}, false) + "\x02"s}},
     .out = kBanner + kShortWarning + "String not found!\n"s},
    {.name = "a file of one byte holds no unit",
     .args = {"one.smc", "ab", "-16le"},
     .files = {{"one.smc", "\x41"s}},
     .out = kBanner + kShortWarning + "String not found!\n"s},
    {.name = "disp counts hits at every byte offset",
     .args = {"run.smc", "aaa", "-16le", "-disp", "3"},
     .files = {{"run.smc", std::string(8, '\x05')}},
     .out = kBanner + kShortWarning + report("   61   61   61", " 0505 0505 0505", "0x2 (2)")},
    {.name = "letters whose codes fall outside 0000 to FFFF get no line",
     .args = {"edge.smc", "cde", "-16le", "-mktbl"},
     .files = {{"edge.smc", units({0, 1, 2}, false)}},
     .out = kBanner + kShortWarning + report("   63   64   65", " 0000 0100 0200", "0x0 (0)") +
            kDone,
     .written = {{"edge.tbl", wideBlock('a', -2, false)}}},
    {.name = "the top of the range",
     .args = {"top.smc", "wxy", "-16be", "-mktbl"},
     .files = {{"top.smc", units({0xFFFD, 0xFFFE, 0xFFFF}, true)}},
     .out = kBanner + kShortWarning + report("   77   78   79", " FFFD FFFE FFFF", "0x0 (0)") +
            kDone,
     .written = {{"top.tbl", wideBlock('a', 0xFFE7, true)}}},
    {.name = "no table when every letter's code falls below 0000",
     // Each 0xFF walks back 158 steps to 'a': from the codes 0000 that is no code at all.
     .args = {"low.smc", "\xFF\xFF\xFF", "-16le", "-mktbl"},
     .files = {{"low.smc", units({0, 0, 0}, false)}},
     .out = kBanner + kShortWarning + report("   FF   FF   FF", " 0000 0000 0000", "0x0 (0)") +
            "Error: No character of the table has a code within the unit's range.\n"s,
     .needs = {Need::kByteArguments}},
    {.name = "list: previews of 8 units on each side at the hit's own alignment",
     .args = {"list.smc", "hello", "-16le", "-all"},
     // An odd byte, then "dear hello world." with 'a' at 0x0161 and other codes 0.
     .files = {{"list.smc",
                "\x55"s + units({0x164, 0x165, 0x161, 0x172, 0, 0x168, 0x165, 0x16C, 0x16C, 0x16F, 0,
                                 0x177, 0x16F, 0x172, 0x16C, 0x164, 0, 0x1FF, 0x200},
                                false)}},
     .out = kBanner + "1: 0xB (11)  \"dear.hello.world..\"\n"
                      "Occurrences: 1\n"s},
    {.name = "list: the part of a unit in front of the file's first whole unit is left out",
     .args = {"list.smc", "hello", "-16be", "-all"},
     .files = {{"list.smc", "\x55\x01\x02"s + units({0x168, 0x165, 0x16C, 0x16C, 0x16F}, true)}},
     .out = kBanner + "1: 0x3 (3)  \".hello\"\n"
                      "Occurrences: 1\n"s},
};

TEST_P(CliCaseTest, Run) { checkCliCase(GetParam()); }

// Without this the test body would have no cases to run. Googletest needs the names that
// cliCaseName gives to be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Wide, CliCaseTest, ::testing::ValuesIn(kWideCases), cliCaseName);

}  // namespace
}  // namespace quorvel::testing
