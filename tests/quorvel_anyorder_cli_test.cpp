// Runs the built tool from outside with "-anyorder": text in a font whose letters are stored in
// the order they were drawn, found by the rule that the same character has the same code and
// different characters different codes, in bytes and 16-bit units, with a table's pins, listed,
// and the strings that would match almost anything refused.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "support/cli_case.h"
#include "support/cli_rom.h"

namespace quorvel::testing {
namespace {

using namespace std::string_literals;

// A credits font that holds only the letters of its maker's name, in the order they were drawn:
// K O N A M I, the blank, D U S T R Y at 40 to 4C.
const std::string kFont = "KONAMI DUSTRY";

// `text` in that font, each character at 40 plus its place in kFont, as `width` bytes in either
// byte order (16-bit units 0140, 0141, ...).
std::string inFont(const std::string& text, int width = 1, bool bigEndian = false) {
  std::string bytes;
  for (const char c : text) {
    const int code = 0x40 + static_cast<int>(kFont.find(c));
    if (width == 1) {
      bytes += static_cast<char>(code);
    } else if (bigEndian) {
      bytes += "\x01"s + static_cast<char>(code);
    } else {
      bytes += static_cast<char>(code) + "\x01"s;
    }
  }
  return bytes;
}

// A run of 00, which passes every equality, then the name with K and O on one code, which passes
// every equality too, then the name itself at 0x21.
const std::string kCredits = std::string(16, '\0') +
                             "\x50\x50\x52\x53\x54\x55\x56\x55\x52\x57\x58\x59\x5A\x5B\x5C"s +
                             "\xEE\xEE"s + inFont("KONAMI INDUSTRY") + std::string(8, '\0');
const std::string kInput = "  K  O  N  A  M  I     I  N  D  U  S  T  R  Y";
const std::string kRom = " 40 41 42 43 44 45 46 45 42 47 48 49 4A 4B 4C";
const std::string kReport = report(kInput, kRom, "0x21 (33)");
const std::string kDone = "Creating table... Done!\n";

// The same in 16-bit units, behind 3 bytes so that the hit is at an odd offset.
const std::string kWide = "\xEE\xEE\xEE"s + inFont("KONAMI INDUSTRY", 2) + "\x00\x00"s;
const std::string kWideBig = "\xEE\xEE\xEE"s + inFont("KONAMI INDUSTRY", 2, true) + "\x00\x00"s;

const std::string kMisaligned =
    "Warning: Read from one byte later, the bytes of this hit match too, with codes that share "
    "their high byte as a font's do: this hit is likely the text read one byte off, and so would "
    "be its table (\"-all\" lists both readings).\n";

const CliCase kAnyOrderCases[] = {
    {.name = "a relative search cannot find the name in its font",
     .args = {"credits.bin", "KONAMI INDUSTRY", "-phrase"},
     .files = {{"credits.bin", kCredits}},
     .out = kBanner + "String not found!\n"s},
    {.name = "the name found by equal and different codes alone, past a run and a near miss",
     .args = {"credits.bin", "KONAMI INDUSTRY", "-anyorder"},
     .files = {{"credits.bin", kCredits}},
     .out = kBanner + kReport},
    {.name = "the table holds the string's own characters by code",
     .args = {"credits.bin", "KONAMI INDUSTRY", "-anyorder", "-mktbl"},
     .files = {{"credits.bin", kCredits}},
     .out = kBanner + kReport + kDone,
     .written = {{"credits.tbl", "40=K\n41=O\n42=N\n43=A\n44=M\n45=I\n46= \n47=D\n48=U\n49=S\n"
                                 "4A=T\n4B=R\n4C=Y\n"}}},
    {.name = "wildcards stand for any code, which may be a character's",
     .args = {"credits.bin", "KONAMI IN*US*RY", "-anyorder"},
     .files = {{"credits.bin", kCredits}},
     .out = kBanner + report("  K  O  N  A  M  I     I  N  *  U  S  *  R  Y", kRom, "0x21 (33)")},
    // The near miss differs from the name only in K and O sharing a code.
    {.name = "a wildcard over K makes the near miss a hit",
     .args = {"credits.bin", "*ONAMI INDUSTRY", "-anyorder"},
     .files = {{"credits.bin", kCredits}},
     .out = kBanner + report("  *  O  N  A  M  I     I  N  D  U  S  T  R  Y",
                             " 50 50 52 53 54 55 56 55 52 57 58 59 5A 5B 5C", "0x10 (16)")},
    // Read one byte early, the units of a text whose codes share their high byte still follow
    // the rule: the low bytes pair up with the high ones, each pair as unique as the codes.
    {.name = "in 16-bit units the text read one byte early follows the rule too",
     .args = {"wide.bin", "KONAMI INDUSTRY", "-anyorder", "-16le"},
     .files = {{"wide.bin", kWide}},
     .out = kBanner +
            report("    K    O    N    A    M    I         I    N    D    U    S    T    R    Y",
                   " EE40 0141 0142 0143 0144 0145 0146 0145 0142 0147 0148 0149 014A 014B 014C",
                   "0x2 (2)")},
    {.name = "in 16-bit units, low byte first, at an odd offset",
     .args = {"wide.bin", "KONAMI INDUSTRY", "-anyorder", "-16le", "-disp", "2", "-mktbl"},
     .files = {{"wide.bin", kWide}},
     .out = kBanner +
            report("    K    O    N    A    M    I         I    N    D    U    S    T    R    Y",
                   " 4001 4101 4201 4301 4401 4501 4601 4501 4201 4701 4801 4901 4A01 4B01 4C01",
                   "0x3 (3)") +
            kDone,
     .written = {{"wide.tbl", "4001=K\n4101=O\n4201=N\n4301=A\n4401=M\n4501=I\n4601= \n4701=D\n"
                              "4801=U\n4901=S\n4A01=T\n4B01=R\n4C01=Y\n"}}},
    // Its table would be false in every line: it is written, with a warning before it.
    {.name = "a table from the text read one byte early is warned of",
     .args = {"wide.bin", "KONAMI INDUSTRY", "-anyorder", "-16le", "-mktbl"},
     .files = {{"wide.bin", kWide}},
     .out = kBanner +
            report("    K    O    N    A    M    I         I    N    D    U    S    T    R    Y",
                   " EE40 0141 0142 0143 0144 0145 0146 0145 0142 0147 0148 0149 014A 014B 014C",
                   "0x2 (2)") +
            kMisaligned + kDone,
     .written = {{"wide.tbl", "EE40=K\n0141=O\n0142=N\n0143=A\n0144=M\n0145=I\n0146= \n0147=D\n"
                              "0148=U\n0149=S\n014A=T\n014B=R\n014C=Y\n"}}},
    {.name = "a table from the text read one byte early in a folder is warned of",
     .args = {"game", "KONAMI INDUSTRY", "-anyorder", "-16le", "-mktbl"},
     .files = {{"game/wide.bin", kWide}},
     .out = kBanner +
            report("    K    O    N    A    M    I         I    N    D    U    S    T    R    Y",
                   " EE40 0141 0142 0143 0144 0145 0146 0145 0142 0147 0148 0149 014A 014B 014C\n"
                   "File: wide.bin",
                   "0x2 (2)") +
            kMisaligned + kDone,
     .written = {{"wide.tbl", "EE40=K\n0141=O\n0142=N\n0143=A\n0144=M\n0145=I\n0146= \n0147=D\n"
                              "0148=U\n0149=S\n014A=T\n014B=R\n014C=Y\n"}}},
    {.name = "in 16-bit units, high byte first",
     .args = {"wide.bin", "NAMI INDUSTRY", "-anyorder", "-16be"},
     .files = {{"wide.bin", kWideBig}},
     .out = kBanner + report("    N    A    M    I         I    N    D    U    S    T    R    Y",
                             " 0142 0143 0144 0145 0146 0145 0142 0147 0148 0149 014A 014B 014C",
                             "0x7 (7)")},
    {.name = "a table's code pins its character",
     .args = {"credits.bin", "KONAMI INDUSTRY", "-anyorder", "-tbl", "t.tbl"},
     .files = {{"credits.bin", kCredits}, {"t.tbl", "40=K\n4C=Y\n"}},
     .out = kBanner + kReport},
    {.name = "a table that puts a character elsewhere finds nothing",
     .args = {"credits.bin", "KONAMI INDUSTRY", "-anyorder", "-tbl", "t.tbl"},
     .files = {{"credits.bin", kCredits}, {"t.tbl", "41=K\n"}},
     .out = kBanner + "String not found!\n"s},
    {.name = "a table grown by the characters the hit reveals",
     .args = {"credits.bin", "KONAMI INDUSTRY", "-anyorder", "-tbl", "credits.tbl", "-mktbl",
              "-f"},
     .files = {{"credits.bin", kCredits}, {"credits.tbl", "40=K\n4D=!\n"}},
     .out = kBanner + kReport + kDone,
     .writtenBytes = {{"credits.tbl", "40=K\n4D=!\n41=O\n42=N\n43=A\n44=M\n45=I\n46= \n47=D\n"
                                      "48=U\n49=S\n4A=T\n4B=R\n4C=Y\n"}}},
    {.name = "the list previews each hit through the characters it reveals",
     .args = {"credits.bin", "I INDUSTRY", "-anyorder", "-all"},
     .files = {{"credits.bin", kCredits}},
     .out = kBanner +
            "1: 0x15 (21)  \".............N..I INDUSTRY................\"\n"
            "2: 0x26 (38)  \".............N..I INDUSTRY........\"\n"
            "Occurrences: 2\n"s},
    // Without K and O, the near miss holds the rest of the name as well.
    {.name = "the second hit of part of the name is in the name",
     .args = {"credits.bin", "I INDUSTRY", "-anyorder", "-disp", "2"},
     .files = {{"credits.bin", kCredits}},
     .out = kBanner + report("  I     I  N  D  U  S  T  R  Y", " 45 46 45 42 47 48 49 4A 4B 4C",
                             "0x26 (38)")},
    {.name = "AutoCaps means nothing in a font of no order",
     .args = {"credits.bin", "*ONAMI INDUSTRY", "-anyorder", "-autocaps", "K", "-disp", "2"},
     .files = {{"credits.bin", kCredits}},
     .out = kBanner + "Warning: \"-autocaps\" is ignored with \"-anyorder\".\n"s +
            report("  *  O  N  A  M  I     I  N  D  U  S  T  R  Y", kRom, "0x21 (33)")},
};

const CliCase kBadAnyOrderCases[] = {
    {.name = "fewer than four characters besides wildcards",
     .args = {"credits.bin", "N*N*A", "-anyorder"},
     .files = {{"credits.bin", kCredits}},
     .out = kBanner + "Error: \"-anyorder\" needs at least 4 characters other than \"*\".\n"s,
     .status = 1},
    {.name = "no character twice",
     .args = {"credits.bin", "KONAMI", "-anyorder"},
     .files = {{"credits.bin", kCredits}},
     .out = kBanner +
            "Error: \"-anyorder\" needs a character that occurs twice: without one, any run of "
            "different codes matches.\n"s,
     .status = 1},
    {.name = "one character is too short for any search",
     .args = {"credits.bin", "K", "-anyorder"},
     .files = {{"credits.bin", kCredits}},
     .out = kBanner + "Error: \"-anyorder\" needs at least 4 characters other than \"*\".\n"s,
     .status = 1},
    {.name = "with -phrase",
     .args = {"credits.bin", "KONAMI INDUSTRY", "-phrase", "-anyorder"},
     .files = {{"credits.bin", kCredits}},
     .out = kBanner + "Error: \"-anyorder\" and \"-phrase\" cannot be given together.\n"s,
     .status = 1},
    {.name = "with -alphabet",
     .args = {"credits.bin", "KONAMI INDUSTRY", "-anyorder", "-alphabet", "katakana"},
     .files = {{"credits.bin", kCredits}},
     .out = kBanner + "Error: \"-anyorder\" and \"-alphabet\" cannot be given together.\n"s,
     .status = 1},
    {.name = "a string that is not UTF-8",
     .args = {"credits.bin", "KON\xFF" "AMI INDUSTRY", "-anyorder"},
     .files = {{"credits.bin", kCredits}},
     .out = kBanner + "Error: The search string is not valid UTF-8.\n"s,
     .status = 1,
     .needs = {Need::kByteArguments}},
};

TEST_P(CliCaseTest, Run) { checkCliCase(GetParam()); }

// The README's workflow on the credits sample: a font in drawing order defeats the relative search
// and the phrase; "-anyorder" finds the name and writes its table, which the next word is found
// through and grows.
TEST(QuorvelAnyOrder, CreditsWorkflow) {
  std::ifstream in(QUORVEL_SOURCE_DIR "/examples/credits.smc", std::ios::binary);
  const std::string rom{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_EQ(rom.size(), 4096u);
  checkCliCase({.name = "the phrase cannot find the name",
                .args = {"credits.smc", "MORIKAWA DENKI", "-phrase"},
                .files = {{"credits.smc", rom}},
                .out = kBanner + "String not found!\n"s});
  const std::string table =
      "40=M\n41=O\n42=R\n43=I\n44=K\n45=A\n46=W\n47= \n48=D\n49=E\n4A=N\n";
  checkCliCase({.name = "-anyorder finds it and writes its characters' table",
                .args = {"credits.smc", "MORIKAWA DENKI", "-anyorder", "-mktbl"},
                .files = {{"credits.smc", rom}},
                .out = kBanner +
                       report("  M  O  R  I  K  A  W  A     D  E  N  K  I",
                              " 40 41 42 43 44 45 46 45 47 48 49 4A 44 43", "0x800 (2048)") +
                       kDone,
                .written = {{"credits.tbl", table}}});
  checkCliCase({.name = "the next word through that table grows it",
                .args = {"credits.smc", "PRESENTS", "-anyorder", "-tbl", "credits.tbl", "-mktbl",
                         "-f"},
                .files = {{"credits.smc", rom},
                          {"credits.tbl", withLineEnds(table, cliSettings())}},
                .out = kBanner + report("  P  R  E  S  E  N  T  S", " 4B 42 49 4C 49 4A 4D 4C",
                                        "0x80F (2063)") +
                       kDone,
                .written = {{"credits.tbl", table + "4B=P\n4C=S\n4D=T\n"}}});
}

INSTANTIATE_TEST_SUITE_P(AnyOrder, CliCaseTest, ::testing::ValuesIn(kAnyOrderCases), cliCaseName);
INSTANTIATE_TEST_SUITE_P(BadAnyOrder, CliCaseTest, ::testing::ValuesIn(kBadAnyOrderCases),
                         cliCaseName);

}  // namespace
}  // namespace quorvel::testing
