// Runs the built tool from outside on small ROMs and compares its exact output, exit status and
// the files it leaves: the command line, the search string, the scan and its report.
#include <gtest/gtest.h>

#include <string>

#include "support/cli_case.h"
#include "support/cli_rom.h"

namespace quorvel::testing {
namespace {

using namespace std::string_literals;

// Arguments are read from right to left: y is reported before x, and the rightmost "-disp" wins. A
// rightmost count of 1 equals the default, so a "-disp 2" to its left is still taken, without the
// redundancy warning. "*****" matches at each offset where five bytes remain, so occurrence n
// starts at offset n - 1: "-disp 3x" reads 3 and expects wildcardReport(2), and count 500 expects
// 499, the last hit there is. A bad or redundant option adds its line before the report and the
// search still runs; rows without .status keep the default.
const CliCase kCommandLineCases[] = {
    {.name = "no arguments",
     .args = {},
     .out = kUsage,
     .status = 1},
    {.name = "only a file path",
     .args = {"game.smc"},
     .files = {{"game.smc", kGame}},
     .out = kUsage,
     .status = 1},
    {.name = "help",
     .args = {"-help"},
     .out = kHelp},
    {.name = "help ignores what follows it",
     .args = {"-help", "x", "-disp"},
     .out = kHelp},
    {.name = "help in second place is a search string",
     .args = {"game.smc", "-help"},
     .files = {{"game.smc", kGame}},
     .out = kBanner + "String not found!\n"s},
    {.name = "rightmost disp wins, the other warns",
     .args = {"game.smc", "*****", "-disp", "2", "-disp", "3"},
     .files = {{"game.smc", kGame}},
     .out = kBanner + "Warning: Redundant \"-disp\" calling.\n"s + wildcardReport(2)},
    {.name = "disp 1 on the right lets a left one in silently",
     .args = {"game.smc", "*****", "-disp", "2", "-disp", "1"},
     .files = {{"game.smc", kGame}},
     .out = kBanner + wildcardReport(1)},
    {.name = "disp value read up to its first non-digit",
     .args = {"game.smc", "*****", "-disp", "3x"},
     .files = {{"game.smc", kGame}},
     .out = kBanner + wildcardReport(2)},
    {.name = "disp value after blanks and a sign",
     .args = {"game.smc", "*****", "-disp", " +2"},
     .files = {{"game.smc", kGame}},
     .out = kBanner + wildcardReport(1)},
    {.name = "disp on the last occurrence, which ends on the last byte",
     .args = {"game.smc", "*****", "-disp", "500"},
     .files = {{"game.smc", kGame}},
     .out = kBanner + wildcardReport(499)},
    {.name = "disp one beyond the count",
     .args = {"game.smc", "*****", "-disp", "501"},
     .files = {{"game.smc", kGame}},
     .out = kBanner + "String not found!\n"s},
    {.name = "disp at the largest value",
     .args = {"game.smc", "*****", "-disp", "2147483647"},
     .files = {{"game.smc", kGame}},
     .out = kBanner + "String not found!\n"s},
    {.name = "autocaps without a letter",
     .args = {"game.smc", "*ello", "-autocaps"},
     .files = {{"game.smc", kGame}},
     .out = kBanner + "Error: No AutoCaps letter specified.\n"s + kElloReport},
    {.name = "autocaps with a lower-case letter",
     .args = {"game.smc", "*ello", "-autocaps", "h"},
     .files = {{"game.smc", kGame}},
     .out = kBanner + "Error: AutoCaps letter must be A-Z.\n"s + kElloReport},
    {.name = "autocaps with an empty letter",
     .args = {"game.smc", "*ello", "-autocaps", ""},
     .files = {{"game.smc", kGame}},
     .out = kBanner + "Error: AutoCaps letter must be A-Z.\n"s + kElloReport},
    {.name = "autocaps twice",
     .args = {"game.smc", "*ello", "-autocaps", "H", "-autocaps", "G"},
     .files = {{"game.smc", kGame}},
     .out = kBanner + "Warning: Redundant \"-autocaps\" calling.\n"s + kElloReport},
    {.name = "unrecognized arguments, right to left",
     .args = {"game.smc", "*ello", "x", "y"},
     .files = {{"game.smc", kGame}},
     .out = kBanner + "Unrecognized argument: y\nUnrecognized argument: x\n"s + kElloReport},
    {.name = "option values pass, other words do not",
     .args = {"game.smc", "*ello", "-disp", "1", "-autocaps", "H", "-f", "z"},
     .files = {{"game.smc", kGame}},
     .out = kBanner + "Unrecognized argument: z\n"s + kElloReport},
};

// Every "-disp" value that is not a positive signed 32-bit number is refused and leaves the
// count at 1; the search goes on.
const char* const kBadDispValues[] = {"0", "-1", "", "abc", "2147483648", "-2147483648",
                                      "99999999999999999999", "4294967297"};

// A match compares the steps between neighbouring characters: in "Hello", 48 to 65 is 1D, as is 07
// to 24 in the ROM. No step is compared across a wildcard, so "A*b" fits 00 00 00 although 41 and
// 62 differ. kShortWarning is expected for strings of two to four characters and not from five up.
// Option errors come before the length error, as the one-character row shows. In the row for the
// first 30 characters, the alphabet starts again at the 27th, so the ROM must drop from 39 to 20
// there.
const CliCase kSearchStringCases[] = {
    {.name = "empty search string",
     .args = {"game.smc", ""},
     .files = {{"game.smc", kGame}},
     .out = kBanner + "Error: At least two characters are required for a relative search.\n"s,
     .status = 1},
    {.name = "one character",
     .args = {"game.smc", "a", "-disp", "0"},
     .files = {{"game.smc", kGame}},
     .out = kBanner + "Error: Invalid \"-disp\" argument.\n"
                      "Error: At least two characters are required for a relative search.\n"s,
     .status = 1},
    {.name = "mixed case",
     .args = {"game.smc", "Hello"},
     .files = {{"game.smc", kGame}},
     .out = kBanner + "Warning: Mixing cases may yield inaccurate results.\n"s +
            report(" 48 65 6C 6C 6F", " 07 24 2B 2B 2E", "0x1F0 (496)")},
    {.name = "cases apart behind a wildcard",
     .args = {"game.smc", "A*b"},
     .files = {{"game.smc", kGame}},
     .out = kBanner + kShortWarning + report(" 41  * 62", " 00 00 00", "0x0 (0)")},
    {.name = "two wildcards",
     .args = {"game.smc", "**"},
     .files = {{"game.smc", kGame}},
     .out = kBanner + kShortWarning + report("  *  *", " 00 00", "0x0 (0)")},
    {.name = "no wildcard for autocaps",
     .args = {"game.smc", "ello", "-autocaps", "H"},
     .files = {{"game.smc", kGame}},
     .out = kBanner + kShortWarning +
            "Error: No wildcard for AutoCaps was at the start of the string.\n"s +
            report(" 65 6C 6C 6F", " 24 2B 2B 2E", "0x1F1 (497)")},
    {.name = "only the first 30 characters are searched",
     .args = {"alpha.smc", "abcdefghijklmnopqrstuvwxyzabcdefghijklmn"},
     .files = {{"alpha.smc", kAlphabetRom}},
     .out = kBanner +
            report(" 61 62 63 64 65 66 67 68 69 6A 6B 6C 6D 6E 6F 70 71 72 73 74 75 76 77 78 79"
                   " 7A 61 62 63 64",
                   " 20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F 30 31 32 33 34 35 36 37 38"
                   " 39 20 21 22 23",
                   "0x1 (1)")},
    {.name = "bytes that are not UTF-8",
     .args = {"fall.smc", "\xFF\xFE\xFD\xFC\xFB"},
     .files = {{"fall.smc", "\x09\x05\x04\x03\x02\x01"s}},
     .out = kBanner + report(" FF FE FD FC FB", " 05 04 03 02 01", "0x1 (1)")},
    {.name = "a search string of 100 KiB",
     .args = {"game.smc", std::string(100 * 1024, 'x')},
     .files = {{"game.smc", kGame}},
     .out = kBanner + report(repeat(" 78", 30), repeat(" 00", 30), "0x0 (0)")},
    {.name = "-f as the search string",
     .args = {"dash.smc", "-f"},
     .files = {{"dash.smc", "\x10\x00\x39"s}},
     .out = kBanner + kShortWarning + report(" 2D 66", " 00 39", "0x1 (1)")},
};

// ROM bytes count as 0 to 255 and steps do not wrap, so FF to 00 is -255 and not the +1 that "abc"
// needs. String characters are signed: E9 is -23 and "a" is 97, a step of 120 or 78 hex, which
// fits 00 78 at offset 2. Read as unsigned, the step would be -88 hex and would fit 88 00 at
// offset 0, which the ROM holds to tell the two apart. Hits may overlap: the second "aaa" in five
// 05 bytes is at 1, not 3. Literals holding 00 need the s suffix, or the string would end at the
// first 00.
const CliCase kScanCases[] = {
    {.name = "worked example",
     .args = {"game.smc", "*ello"},
     .files = {{"game.smc", kGame}},
     .out = kBanner + kElloReport},
    {.name = "not found",
     .args = {"game.smc", "zebra"},
     .files = {{"game.smc", kGame}},
     .out = kBanner + "String not found!\n"s},
    {.name = "falling run",
     .args = {"rom", "abc"},
     .files = {{"rom", "\x10\x11\x12\x00"s}},
     .out = kBanner + kShortWarning + report(" 61 62 63", " 10 11 12", "0x0 (0)")},
    {.name = "high bytes",
     .args = {"rom", "abc"},
     .files = {{"rom", "\xF0\xF1\xF2\x00"s}},
     .out = kBanner + kShortWarning + report(" 61 62 63", " F0 F1 F2", "0x0 (0)")},
    {.name = "byte values do not wrap",
     .args = {"rom", "abc"},
     .files = {{"rom", "\xFF\x00\x01\x00"s}},
     .out = kBanner + kShortWarning + "String not found!\n"s},
    {.name = "occurrence ending on the last byte",
     .args = {"rom", "abc"},
     .files = {{"rom", "\x10\x11\x12"s}},
     .out = kBanner + kShortWarning + report(" 61 62 63", " 10 11 12", "0x0 (0)")},
    {.name = "file shorter than the string",
     .args = {"rom", "abc"},
     .files = {{"rom", "\x10\x11"s}},
     .out = kBanner + kShortWarning + "String not found!\n"s},
    {.name = "overlapping occurrences",
     .args = {"rom", "aaa", "-disp", "2"},
     .files = {{"rom", "\x05\x05\x05\x05\x05"s}},
     .out = kBanner + kShortWarning + report(" 61 61 61", " 05 05 05", "0x1 (1)")},
    {.name = "trailing wildcard",
     .args = {"rom", "ab*"},
     .files = {{"rom", "\x10\x11\x99\x00"s}},
     .out = kBanner + kShortWarning + report(" 61 62  *", " 10 11 99", "0x0 (0)")},
    {.name = "a passed-over occurrence ends its candidate",
     .args = {"rom", "a*", "-disp", "2"},
     .files = {{"rom", "\x00\x00\x00\x00"s}},
     .out = kBanner + kShortWarning + report(" 61  *", " 00 00", "0x1 (1)")},
    {.name = "characters above 7F compare as negative",
     .args = {"rom", "\xE9" "a"},
     .files = {{"rom", "\x88\x00\x00\x78"s}},
     .out = kBanner + kShortWarning + report(" E9 61", " 00 78", "0x2 (2)")},
    {.name = "ROM from standard input",
     .args = {"/dev/stdin", "*ello"},
     .out = kBanner + kElloReport,
     .input = kGame},
};

// The banner is expected even when the ROM cannot be read, while the reason goes to standard error
// with status 1. The text before the colon tells the failures apart: a missing file or an overlong
// name is reported under its path, which must appear whole even at 100 KiB, while an empty file
// and a directory are reported under the copying step. The last row sets no .out because its
// standard output cannot be written, so only the error text and the status can show the failure.
const CliCase kFileFailureCases[] = {
    {.name = "file that does not exist",
     .args = {"nope.smc", "hello"},
     .out = kBanner,
     .err = "nope.smc: No such file or directory\n",
     .status = 1},
    {.name = "path that is not UTF-8",
     .args = {"\xFF\xFE.smc", "hello"},
     .out = kBanner,
     .err = "\xFF\xFE.smc: No such file or directory\n",
     .status = 1},
    {.name = "empty file",
     .args = {"empty.smc", "hello"},
     .files = {{"empty.smc", ""}},
     .out = kBanner,
     .err = "Copying ROM into RAM: File is empty\n",
     .status = 1},
    {.name = "directory",
     .args = {"roms", "hello"},
     .files = {{"roms/", ""}},
     .out = kBanner,
     .err = "Copying ROM into RAM: Is a directory\n",
     .status = 1},
    {.name = "path of 100 KiB",
     .args = {std::string(100 * 1024, 'p'), "hello"},
     .out = kBanner,
     .err = std::string(100 * 1024, 'p') + ": File name too long\n",
     .status = 1},
    {.name = "standard output that cannot be written",
     .args = {"game.smc", "*ello"},
     .files = {{"game.smc", kGame}},
     .err = "Writing standard output: No space left on device\n",
     .status = 1,
     .stdoutToDevFull = true},
};

// The whole table runs inside one test, so a gtest filter picks the table and not a single row. A
// new row needs no registration, but its .name should be distinct so that a failure can be traced
// to it.
TEST(QuorvelCli, CommandLine) {
  // Taken by reference because a row owns its strings, ROM contents included, and a copy would
  // duplicate them all.
  for (const CliCase& c : kCommandLineCases) checkCliCase(c);
}

// The values stand on both sides of the accepted range: 2147483648 is one more than the largest
// count that kCommandLineCases accepts. 4294967297 is 2 to the 32nd plus 1, which cut to 32 bits
// would become a valid 1; only the expected error line shows that it was refused.
TEST(QuorvelCli, BadDispValues) {
  for (const char* value : kBadDispValues) {
    // Each pass uses the same case name, so the trace is what tells which value failed.
    SCOPED_TRACE(value);
    // Five wildcards match at offset 0 already, so wildcardReport(0) shows that the count is still
    // 1; with any higher count the report would give a later offset.
    checkCliCase({.name = "bad disp value",
                  .args = {"game.smc", "*****", "-disp", value},
                  .files = {{"game.smc", kGame}},
                  .out = kBanner + "Error: Invalid \"-disp\" argument.\n"s + wildcardReport(0)});
  }
  // This differs from the "" in the list, which is an argument that is present but empty. Here
  // nothing follows "-disp", so the tool must report the same error without reading past the last
  // argument.
  checkCliCase({.name = "disp as the last argument",
                .args = {"game.smc", "*****", "-disp"},
                .files = {{"game.smc", kGame}},
                .out = kBanner + "Error: Invalid \"-disp\" argument.\n"s + wildcardReport(0)});
}

TEST(QuorvelCli, SearchString) {
  for (const CliCase& c : kSearchStringCases) checkCliCase(c);
}

TEST(QuorvelCli, Scan) {
  for (const CliCase& c : kScanCases) checkCliCase(c);
}

// These rows expect status 1 from a run that had a usable search string, so the status comes from
// the file or the output and not from the string checks covered above.
TEST(QuorvelCli, FileFailures) {
  for (const CliCase& c : kFileFailureCases) checkCliCase(c);
}

}  // namespace
}  // namespace quorvel::testing
