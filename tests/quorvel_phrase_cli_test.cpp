// Runs the built tool from outside with "-phrase" on hand-made ROMs in several encodings and
// compares the report, the list and the table files a phrase must give.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/cli_case.h"
#include "support/cli_rom.h"

namespace quorvel::testing {
namespace {

using namespace std::string_literals;

// The "-mktbl" cases whose phrase is found expect this line straight after the report; cases
// without the switch leave it out, so a table made unasked would fail them.
const std::string kDone = "Creating table... Done!\n";
// Expected between the banner and the report, by the cases whose phrase has 70 and 73 characters.
const std::string kCutWarning =
    "Warning: Only the first 64 characters of the search string are searched.\n";

// Where an encoding puts each class, and the codes of its other characters.
struct Encoding {
  // Code of 'a'; the other small letters follow without gaps, so 'e' with lower at 20 is 24.
  int lower;
  // Code of 'A'. It may equal `lower`, as in a font of one case, and then 'G' and 'g' give the
  // same byte.
  int upper;
  // Code of '0', with '9' nine above it.
  int digits;
  // Looked up one char at a time, so a key can only be a single-byte character; the ROM with an é
  // is written out by hand instead.
  std::map<char, int> symbols;
};

// `text` in `encoding`, between filler bytes that no phrase here matches.
std::string rom(const std::string& text, const Encoding& encoding) {
  // The eight filler bytes put the text at offset 8, which is why the cases built with this
  // function expect "0x8 (8)", and a hit on the "o" of "Hello" at 8 + 4 = 0xC. EE is not a code of
  // any encoding below.
  std::string bytes(8, '\xEE');
  for (char c : text) {
    int code;
    if (c >= 'a' && c <= 'z') {
      // For "Hello" with small letters at 20 and capitals at 60, 'H' gives 60 + 7 = 67 and 'e'
      // gives 20 + 4 = 24, the bytes the reports show.
      code = encoding.lower + (c - 'a');
    } else if (c >= 'A' && c <= 'Z') {
      code = encoding.upper + (c - 'A');
    } else if (c >= '0' && c <= '9') {
      code = encoding.digits + (c - '0');
    } else {
      // `at` throws for a character the encoding does not list, so a phrase with new punctuation
      // needs its entry first. Using `[]` is no way round: it does not compile on a const map, and
      // a default of 00 would pass for a real code.
      code = encoding.symbols.at(c);
    }
    // One byte per character, so each code of an encoding must stay within FF.
    bytes += static_cast<char>(code);
  }
  return bytes + std::string(8, '\xEE');
}

// The ten lines of the digits from `start`.
std::string digitBlock(int start) {
  std::string lines;
  // "00=0", the line feed and the closing zero take six bytes, so the buffer has room to spare.
  char line[8];
  for (int i = 0; i < 10; ++i) {
    // Two hex digits with leading zeros: a start of 00 gives "00=0" to "09=9". The expected tables
    // are in ascending order of code, so where this block is joined to the others depends on its
    // start.
    std::snprintf(line, sizeof line, "%02X=%c\n", start + i, '0' + i);
    lines += line;
  }
  return lines;
}

// Small letters at 20, capitals at 60 (above them), blank 00, ',' 01, '.' 02.
const Encoding kLowerFirst{0x20, 0x60, 0x90, {{' ', 0x00}, {',', 0x01}, {'.', 0x02}, {'!', 0x03}}};
// Digits at 00, capitals right after them, small letters after those, blank 3E.
const Encoding kDigitsFirst{0x24, 0x0A, 0x00, {{' ', 0x3E}, {'.', 0x3F}}};
// A font of one case: capitals and small letters share 10 to 29; blank FF.
const Encoding kOneCase{0x10, 0x10, 0x30, {{' ', 0xFF}, {'!', 0xFE}}};

// Built during static initialization, so it must stay below `kLowerFirst` and above the cases that
// copy it; within one source file such objects are built in order of definition.
const std::string kHelloWorld = rom("Hello, World.", kLowerFirst);

// Symbols past the 64 cells a phrase keeps: a line of 73 different ideographs pasted in, the
// first of them again as the 64th character. The ROM holds 01 to 3F and 01 again; the table
// gets a line for each of the 63 symbols the cells hold, and none for the ten cut off.
std::string ideograph(int i) {
  // Writes U+4E00 + i as UTF-8 by hand. The three-byte form holds from U+0800 to U+FFFF, which
  // covers the 0 to 71 used here: i = 0 gives E4 B8 80.
  std::string text;
  const char32_t c = U'\u4E00' + static_cast<char32_t>(i);
  text += static_cast<char>(0xE0 | c >> 12);
  text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
  text += static_cast<char>(0x80 | (c & 0x3F));
  return text;
}
// The argument, the ROM and the three expected texts of one case, built together so that they
// cannot drift apart: `input` and `cells` are the two lines of the report, `table` the file
// written.
struct ManySymbols {
  std::string phrase, rom, input, cells, table;
};
// Runs once, before the case table that copies its fields, so it has to stay above it.
const ManySymbols kManySymbols = [] {
  ManySymbols many;
  // Positions 0 to 62 take ideographs 0 to 62, position 63 takes ideograph 0 again, and positions
  // 64 to 72 take 63 to 71, none of which occurs in the first 64. The repeat is what makes the
  // phrase searchable: symbols that each occur once leave nothing to compare.
  for (int i = 0; i < 73; ++i) many.phrase += ideograph(i == 63 ? 0 : i < 63 ? i : i - 1);
  char hex[8];
  for (int i = 0; i < 64; ++i) {
    // Codes 01 to 3F for the 63 symbols, then 01 again, because a repeated symbol must keep its
    // code for the ROM to be a hit.
    const int code = i == 63 ? 1 : i + 1;
    many.rom += static_cast<char>(code);
    // One blank, not the two put before a letter: an ideograph is two columns wide, so the cell
    // still lines up with the three columns of " 01" below it.
    many.input += ' ';
    many.input += ideograph(i == 63 ? 0 : i);
    std::snprintf(hex, sizeof hex, " %02X", code);
    many.cells += hex;
    // The 64th cell repeats code 01, which already has its line, so the table ends at 3F.
    if (i < 63) {
      std::snprintf(hex, sizeof hex, "%02X=", code);
      many.table += hex + ideograph(i) + "\n";
    }
  }
  return many;
}();

// Tables are expected to hold only the classes and symbols the phrase uses: "Hello, World." gives
// no digit lines and none for '!'. When a symbol sits on a letter's code, the symbol keeps the
// line, hence the `substr(5)` that drops "00=A" where the blank is 00. In the "a.b." case the
// bytes from 4, 10 02 11 03, fit the letters but give '.' two codes, so "-disp 2" must land on 8
// and not on 4. The 16-bit phrase starts at offset 1, so hits at odd offsets count too.
const CliCase kPhraseCases[] = {
    {.name = "a phrase with both cases and punctuation, and its table",
     .args = {"hw.smc", "Hello, World.", "-phrase", "-mktbl"},
     .files = {{"hw.smc", kHelloWorld}},
     .out = kBanner +
            report("  H  e  l  l  o  ,     W  o  r  l  d  .",
                   " 67 24 2B 2B 2E 01 00 76 2E 31 2B 23 02", "0x8 (8)") +
            kDone,
     .written = {{"hw.tbl", "00= \n01=,\n02=.\n" + tableBlock('a', 0x20) + tableBlock('A', 0x60)}}},
    {.name = "the same words as a plain search find nothing and warn of the cases",
     .args = {"hw.smc", "Hello, World."},
     .files = {{"hw.smc", kHelloWorld}},
     .out = kBanner + "Warning: Mixing cases may yield inaccurate results.\nString not found!\n"s},
    {.name = "digits right before the capitals",
     .args = {"lv.smc", "Level 10.", "-phrase", "-mktbl"},
     .files = {{"lv.smc", rom("Level 10.", kDigitsFirst)}},
     .out = kBanner +
            report("  L  e  v  e  l     1  0  .", " 15 28 39 28 2F 3E 01 00 3F", "0x8 (8)") +
            kDone,
     .written = {{"lv.tbl", digitBlock(0x00) + tableBlock('A', 0x0A) + tableBlock('a', 0x24) +
                                "3E= \n3F=.\n"}}},
    {.name = "both cases on one set of codes: the small letters keep the lines",
     .args = {"one.smc", "Go go!", "-phrase", "-mktbl"},
     .files = {{"one.smc", rom("Go go!", kOneCase)}},
     .out = kBanner + report("  G  o     g  o  !", " 16 1E FF 16 1E FE", "0x8 (8)") + kDone,
     .written = {{"one.tbl", tableBlock('a', 0x10) + "FE=!\nFF= \n"}}},
    {.name = "letters of one class are linked across wildcards and the other case",
     .args = {"hw.smc", "H*l*o, *o*ld.", "-phrase"},
     .files = {{"hw.smc", kHelloWorld}},
     .out = kBanner +
            report("  H  *  l  *  o  ,     *  o  *  l  d  .",
                   " 67 24 2B 2B 2E 01 00 76 2E 31 2B 23 02", "0x8 (8)")},
    {.name = "a symbol whose code is a letter's is no hit",
     .args = {"clash.smc", "ab ab", "-phrase"},
     .files = {{"clash.smc", "\xEE\x10\x11\x11\x10\x11\xEE"s}},
     .out = kBanner + "String not found!\n"s},
    {.name = "two symbols on one code are no hit",
     .args = {"two.smc", "a b.c", "-phrase"},
     .files = {{"two.smc", "\xEE\x10\x00\x11\x00\x12\xEE"s}},
     .out = kBanner + "String not found!\n"s},
    {.name = "a symbol repeated must keep its code",
     .args = {"rep.smc", "a.b.", "-phrase", "-disp", "2"},
     .files = {{"rep.smc", "\x10\x01\x11\x01\x10\x02\x11\x03\x10\x05\x11\x05"s}},
     .out = kBanner + kShortWarning + report("  a  .  b  .", " 10 05 11 05", "0x8 (8)")},
    {.name = "a symbol outside ASCII, and its line in UTF-8",
     .args = {"cafe.smc", "Caf\u00E9 au lait", "-phrase", "-mktbl"},
     .files = {{"cafe.smc", "\xEE\x02\x20\x25\x90\x00\x20\x34\x00\x2B\x20\x28\x33\xEE"s}},
     .out = kBanner +
            report("  C  a  f  \u00E9     a  u     l  a  i  t",
                   " 02 20 25 90 00 20 34 00 2B 20 28 33", "0x1 (1)") +
            kDone,
     .written = {{"cafe.tbl", "00= \n" + tableBlock('A', 0x00).substr(5) + tableBlock('a', 0x20) +
                                  "90=\u00E9\n"}}},
    {.name = "a 16-bit phrase",
     .args = {"wide.smc", "Hi, you.", "-phrase", "-16be"},
     // Capitals from 0140, small letters from 0160, high byte first.
     .files = {{"wide.smc", "\x00\x01\x47\x01\x68\x00\x0C\x00\x00\x01\x78\x01\x6E\x01\x74\x00\x0E\xFF"s}},
     .out = kBanner + report("    H    i    ,         y    o    u    .",
                             " 0147 0168 000C 0000 0178 016E 0174 000E", "0x1 (1)")},
    {.name = "autocaps makes the leading wildcard a capital",
     .args = {"hw.smc", "*ello, World.", "-phrase", "-autocaps", "H", "-mktbl"},
     .files = {{"hw.smc", kHelloWorld}},
     .out = kBanner +
            report("  *  e  l  l  o  ,     W  o  r  l  d  .",
                   " 67 24 2B 2B 2E 01 00 76 2E 31 2B 23 02", "0x8 (8)") +
            kDone,
     .written = {{"hw.tbl", "00= \n01=,\n02=.\n" + tableBlock('a', 0x20) + tableBlock('A', 0x60)}}},
    {.name = "autocaps with a wrong letter finds nothing",
     .args = {"hw.smc", "*ello, World.", "-phrase", "-autocaps", "J"},
     .files = {{"hw.smc", kHelloWorld}},
     .out = kBanner + "String not found!\n"s},
    {.name = "autocaps without a leading wildcard is reported and the search goes on",
     .args = {"hw.smc", "Hello, World.", "-phrase", "-autocaps", "H"},
     .files = {{"hw.smc", kHelloWorld}},
     .out = kBanner + "Error: No wildcard for AutoCaps was at the start of the string.\n"s +
            report("  H  e  l  l  o  ,     W  o  r  l  d  .",
                   " 67 24 2B 2B 2E 01 00 76 2E 31 2B 23 02", "0x8 (8)")},
    {.name = "a letter, a digit and a symbol have nothing to compare",
     .args = {"hw.smc", "a1.", "-phrase"},
     .files = {{"hw.smc", kHelloWorld}},
     .out = kBanner + kShortWarning +
            "Error: Nothing to compare: the search string needs two characters of one class or "
            "a symbol twice.\n"s,
     .status = 1},
    {.name = "wildcards alone have nothing to compare",
     .args = {"hw.smc", "***", "-phrase"},
     .files = {{"hw.smc", kHelloWorld}},
     .out = kBanner + kShortWarning +
            "Error: Nothing to compare: the search string needs two characters of one class or "
            "a symbol twice.\n"s,
     .status = 1},
    {.name = "one character is too short",
     .args = {"hw.smc", "\u00E9", "-phrase"},
     .files = {{"hw.smc", kHelloWorld}},
     .out = kBanner + "Error: At least two characters are required for a relative search.\n"s,
     .status = 1},
    {.name = "a phrase that is not UTF-8",
     .args = {"hw.smc", "ab\xFF", "-phrase"},
     .files = {{"hw.smc", kHelloWorld}},
     .out = kBanner + "Error: The search string is not valid UTF-8.\n"s,
     .status = 1,
     .needs = {Need::kByteArguments}},
    {.name = "a phrase longer than 64 characters is cut",
     .args = {"run.smc", std::string(70, 'a'), "-phrase"},
     .files = {{"run.smc", std::string(70, '\x05')}},
     .out = kBanner + kCutWarning + report(repeat("  a", 64), repeat(" 05", 64), "0x0 (0)")},
    {.name = "symbols past the 64 cells are not searched and get no table line",
     .args = {"many.smc", kManySymbols.phrase, "-phrase", "-mktbl"},
     .files = {{"many.smc", kManySymbols.rom}},
     .out = kBanner + kCutWarning + report(kManySymbols.input, kManySymbols.cells, "0x0 (0)") +
            kDone,
     .written = {{"many.tbl", kManySymbols.table}}},
    {.name = "a control character of a phrase shows as a dot in its cell",
     .args = {"tab.smc", "a\tb", "-phrase"},
     .files = {{"tab.smc", "\x20\x05\x21"}},
     .out = kBanner + kShortWarning + report("  a  .  b", " 20 05 21", "0x0 (0)")},
    {.name = "the list reads every hit through the table it implies",
     .args = {"hw.smc", "o, Wo", "-phrase", "-all"},
     .files = {{"hw.smc", kHelloWorld}},
     .out = kBanner + "1: 0xC (12)  \"........Hello, World.........\"\n"
                      "Occurrences: 1\n"s},
};

TEST_P(CliCaseTest, Run) { checkCliCase(GetParam()); }

// The prefix keeps these runs apart from other instantiations in the test names. GoogleTest wants
// each generated name to be unique, so two cases should not share a `name`.
INSTANTIATE_TEST_SUITE_P(Phrase, CliCaseTest, ::testing::ValuesIn(kPhraseCases), cliCaseName);

// The sample ROM of the README, searched for a whole line as it reads on screen.
TEST(QuorvelPhrase, SampleRom) {
  const std::string sample = sampleRom();
  // The offset and preview expected below depend on the exact bytes of the ROM, so a ROM of the
  // wrong size ends the test here rather than in a confusing mismatch.
  ASSERT_EQ(sample.size(), 4096u);
  // The preview is 16 characters, the 12 of the hit, and 16 more. Blanks read as blanks because
  // the phrase itself holds one and so tells its code; the comma after "ello" is not in the phrase
  // and stays a dot.
  checkCliCase({.name = "sample",
                .args = {"sample.smc", "The Princess", "-phrase", "-all"},
                .files = {{"sample.smc", sample}},
                .out = kBanner +
                       "1: 0x811 (2065)  \"ello. traveler..The Princess is in another c\"\n"
                       "Occurrences: 1\n"s});
}

}  // namespace
}  // namespace quorvel::testing
