// Runs the built tool from outside with "-rank": the hit that reads as text before a noise hit
// that comes first in the file, and before letter soup, ties, the n-th best, and "-rank" with the
// other options.
#include <gtest/gtest.h>

#include <string>

#include "support/cli_case.h"
#include "support/cli_rom.h"

namespace quorvel::testing {
namespace {

using namespace std::string_literals;

// Expected only with "-mktbl", where it must come last: after the hit's report and, with "-rank",
// after the "Hit:" line too.
const std::string kDone = "Creating table... Done!\n";

// Bytes 60 to 9F from a fixed linear congruential generator: graphics-like noise.
std::string noise(std::size_t size, unsigned seed) {
  // The bytes depend on size and seed alone, so equal calls give equal noise. The tie case relies
  // on this: its three noise(40, 4) blocks give both hits the same neighbours. The scores expected
  // below are exact, so another seed, size or constant here can change them, or add hits by
  // chance.
  std::string bytes;
  for (std::size_t i = 0; i < size; ++i) {
    // Unsigned arithmetic wraps on overflow by definition, so the sequence is repeatable; with a
    // signed type the overflow would be undefined.
    seed = seed * 1103515245 + 12345;
    // The low bits of such a generator repeat after a short period, so the upper half is used.
    // From seed 1 the first step gives 1103527590; shifted by 16 that is 16838, modulo 0x40 it is
    // 6, and the byte is 66. The range stays clear of the codes text() gives to small letters,
    // blank and full stop.
    bytes += static_cast<char>(0x60 + (seed >> 16) % 0x40);
  }
  return bytes;
}

// `text` with 'a' at 20, blank 00 and '.' 1F.
std::string text(const std::string& words) {
  // Meant for small letters, blanks and full stops only. Other characters are not rejected but go
  // through the letter formula: 'A' would come out as 00, the same as a blank.
  std::string bytes;
  // 'h' is 7 past 'a' and becomes 27. The blank is appended as a single char, so the 00 is stored
  // in the string and does not end it.
  for (char c : words) bytes += c == ' ' ? '\0' : c == '.' ? '\x1F' : static_cast<char>(c - 'a' + 0x20);
  return bytes;
}

// Noise holding "hello" in another encoding ('a' at 70) at 20, then two sentences that hold it.
const std::string kMixed = noise(20, 1) + "\x77\x74\x7B\x7B\x7E"s + noise(44, 2) +
                           text("so we said hello to the old man. hello again") + noise(40, 3);

// The hit lies right behind the first 20 noise bytes, hence 0x14. With 'a' at 70, 'h' is 77.
const std::string kNoiseHit = report(" 68 65 6C 6C 6F", " 77 74 7B 7B 7E", "0x14 (20)");
// 20 noise bytes, 5 of the other "hello" and 44 more of noise put the text at 69; "hello" starts
// 11 characters into it, at 80. The second one, 33 characters in, is at 102. Changing a length in
// kMixed moves these places.
const std::string kTextHit = report(" 68 65 6C 6C 6F", " 27 24 2B 2B 2E", "0x50 (80)");

const CliCase kRankCases[] = {
    {.name = "without -rank the noise comes first",
     .args = {"mixed.smc", "hello"},
     .files = {{"mixed.smc", kMixed}},
     .out = kBanner + kNoiseHit},
    {.name = "the hit that reads as text is reported, with its place in file order",
     .args = {"mixed.smc", "hello", "-rank"},
     .files = {{"mixed.smc", kMixed}},
     .out = kBanner + kTextHit + "Hit: 2 of 3 in file order, score 562\n"},
    {.name = "the list in rank order keeps the numbers of file order",
     .args = {"mixed.smc", "hello", "-rank", "-all"},
     .files = {{"mixed.smc", kMixed}},
     .out = kBanner +
            "2: 0x50 (80)  score 562  \".....so.we.said.hello.to.the.old.man.\"\n"
            "3: 0x66 (102)  score 490  \"to.the.old.man..hello.again..........\"\n"
            "1: 0x14 (20)  score -1105  \"..s.e..p.mr....ohello.r...hij.dfdmlt.\"\n"
            "Occurrences: 3\n"s},
    {.name = "disp picks the n-th best",
     .args = {"mixed.smc", "hello", "-rank", "-disp", "3"},
     .files = {{"mixed.smc", kMixed}},
     .out = kBanner + kNoiseHit + "Hit: 1 of 3 in file order, score -1105\n"},
    {.name = "disp past the number of hits",
     .args = {"mixed.smc", "hello", "-rank", "-disp", "4"},
     .files = {{"mixed.smc", kMixed}},
     .out = kBanner + "String not found!\n"s},
    {.name = "no hit",
     .args = {"mixed.smc", "zebra", "-rank"},
     .files = {{"mixed.smc", kMixed}},
     .out = kBanner + "String not found!\n"s},
    {.name = "one hit",
     .args = {"mixed.smc", "again", "-rank"},
     .files = {{"mixed.smc", kMixed}},
     .out = kBanner + report(" 61 67 61 69 6E", " 20 26 20 28 2D", "0x6C (108)") +
            "Hit: 1 of 1 in file order, score 117\n"},
    {.name = "equal scores go in file order",
     // The same text between the same noise twice: both hits have the same surroundings.
     .args = {"twice.smc", "hello", "-rank", "-all"},
     .files = {{"twice.smc", noise(40, 4) + text(" the hello is here ") + noise(40, 4) +
                                 text(" the hello is here ") + noise(40, 4)}},
     .out = kBanner +
            "1: 0x2D (45)  score -1044  \"............the.hello.is.here........\"\n"
            "2: 0x68 (104)  score -1044  \"............the.hello.is.here........\"\n"
            "Occurrences: 2\n"s},
    {.name = "a run of one code: the windows cut short by the file's ends score as whole ones",
     // Every window is the same run of 05 however near an end it lies: the hits tie and stay in
     // file order, the first one best.
     .args = {"run.smc", "aaaaa", "-rank", "-all"},
     .files = {{"run.smc", std::string(8, '\x05')}},
     .out = kBanner +
            "1: 0x0 (0)  score -584  \"aaaaaaaa\"\n"
            "2: 0x1 (1)  score -584  \"aaaaaaaa\"\n"
            "3: 0x2 (2)  score -584  \"aaaaaaaa\"\n"
            "4: 0x3 (3)  score -584  \"aaaaaaaa\"\n"
            "Occurrences: 4\n"s},
    {.name = "the table is the best hit's",
     .args = {"mixed.smc", "hello", "-rank", "-mktbl"},
     .files = {{"mixed.smc", kMixed}},
     .out = kBanner + kTextHit + "Hit: 2 of 3 in file order, score 562\n" + kDone,
     .written = {{"mixed.tbl", tableBlock('a', 0x20)}}},
    {.name = "a phrase",
     .args = {"mixed.smc", "hello to", "-phrase", "-rank"},
     .files = {{"mixed.smc", kMixed}},
     .out = kBanner + report("  h  e  l  l  o     t  o", " 27 24 2B 2B 2E 00 33 2E", "0x50 (80)") +
            "Hit: 1 of 1 in file order, score 425\n"},
    {.name = "16-bit units",
     .args = {"wide.smc", "hello", "-16le", "-rank"},
     .files = {{"wide.smc", "\x07\x02\x04\x02\x0B\x02\x0B\x02\x0E\x02\x99"
                            "\x00\x00\x27\x01\x24\x01\x2B\x01\x2B\x01\x2E\x01\x00\x00\x33\x01\x2E\x01"s}},
     .out = kBanner + report("   68   65   6C   6C   6F", " 2701 2401 2B01 2B01 2E01", "0xD (13)") +
            "Hit: 2 of 2 in file order, score 335\n"},
    {.name = "with a table given the list reads blanks and full stops",
     .args = {"mixed.smc", "hello", "-rank", "-all", "-tbl", "known.tbl"},
     .files = {{"mixed.smc", kMixed}, {"known.tbl", "00= \n1F=.\n"}},
     .out = kBanner +
            "2: 0x50 (80)  score 562  \".....so we said hello to the old man.\"\n"
            "3: 0x66 (102)  score 490  \"to the old man. hello again..........\"\n"
            "1: 0x14 (20)  score -1105  \"..s.e..p.mr....ohello.r...hij.dfdmlt.\"\n"
            "Occurrences: 3\n"s},
    {.name = "a pipe gives the same order",
     .args = {"/dev/stdin", "hello", "-rank", "-all"},
     .out = kBanner +
            "2: 0x50 (80)  score 562  \".....so.we.said.hello.to.the.old.man.\"\n"
            "3: 0x66 (102)  score 490  \"to.the.old.man..hello.again..........\"\n"
            "1: 0x14 (20)  score -1105  \"..s.e..p.mr....ohello.r...hij.dfdmlt.\"\n"
            "Occurrences: 3\n"s,
     .input = kMixed,
     .needs = {Need::kDevicePaths}},
    {.name = "letter soup ranks below a menu line whose blanks go undecoded",
     // Tile data of the codes of e, g, h and i, which reads "higheiiehihg..." under the table of
     // every hit in it, beside a menu whose capitals and blanks a lower-case search cannot read.
     .args = {"soup.smc", "high", "-rank", "-all"},
     .files = {{"soup.smc", "hihgeigeeighhighhigheiiehihgeiiehigheiiehihgeigeeighhigheiiehihgeiie"
                            "\0\0Window\0Text speed\0slow\0normal\0high\0Sound\0stereo\0mono"
                            "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"s}},
     .out = kBanner + kShortWarning +
            "5: 0x64 (100)  score 945  \"eed.slow.normal.high..ound.stereo.mo\"\n"
            "4: 0x34 (52)  score 817  \"eiiehihgeigeeighhigheiiehihgeiie...i\"\n"
            "1: 0xC (12)  score -1646  \"hihgeigeeighhighhigheiiehihgeiie\"\n"
            "2: 0x10 (16)  score -1822  \"hihgeigeeighhighhigheiiehihgeiiehigh\"\n"
            "3: 0x20 (32)  score -2854  \"higheiiehihgeiiehigheiiehihgeigeeigh\"\n"
            "Occurrences: 5\n"s},
    {.name = "from a pipe disp cannot reach past the hits it keeps",
     .args = {"/dev/stdin", "hello", "-rank", "-disp", "2000000000"},
     .out = kBanner + "Error: From a pipe \"-rank\" keeps the best 310689 hits: \"-disp\" cannot "
                      "reach further.\n"s,
     .status = 1,
     .input = kMixed,
     .needs = {Need::kDevicePaths}},
};

// The body runs once for each entry of the table instantiated below; a new entry there is a new
// test without further code.
TEST_P(CliCaseTest, Run) { checkCliCase(GetParam()); }

// cliCaseName turns each case into the suffix of its test name. GoogleTest requires these suffixes
// to be unique within an instantiation, so cases need distinct names.
INSTANTIATE_TEST_SUITE_P(Rank, CliCaseTest, ::testing::ValuesIn(kRankCases), cliCaseName);

}  // namespace
}  // namespace quorvel::testing
