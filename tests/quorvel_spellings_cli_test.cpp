// Runs the built tool from outside with tables whose entries stand for several characters: text
// stored through pairs (DTE) and whole words (MTE), found by every spelling of the string at
// once, reported, listed, ranked and grown into a table; and the tables and strings that must be
// refused or passed over.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "support/cli_case.h"
#include "support/cli_rom.h"

namespace quorvel::testing {
namespace {

using namespace std::string_literals;

// The game's font: the blank at 00, 'a' to 'z' at 20 to 39, 'A' to 'Z' at 40 to 59.
std::string letters(const std::string& text) {
  std::string bytes;
  for (const char c : text) {
    if (c == ' ') {
      bytes += '\0';
    } else if (c >= 'a' && c <= 'z') {
      bytes += static_cast<char>(0x20 + (c - 'a'));
    } else {
      bytes += static_cast<char>(0x40 + (c - 'A'));
    }
  }
  return bytes;
}

// The game's dictionary: pairs at 80 to 84, "the " at 85, a second key for "ss" at 92 and the
// word "Princess" at C1. It stores each place's longest entry, as its compressor did.
const std::string kDictionary =
    "80=th\n81=in\n82=ss\n83=e \n84=an\n85=the \n92=ss\nC1=Princess\n";

// "the princess is in the castle" at 0x10, "Princess Peach thanks you" at 0x25, "kiss" (through
// the second key of ss) at 0x36, each ended by FF, and at 0x3A a debug menu that spells "princess"
// out letter by letter.
const std::string kGame =
    std::string(16, '\xEE') +
    "\x85"s + letters("pr") + "\x81"s + letters("ce") + "\x82\x00"s + letters("is") +
    "\x00\x81\x00\x85"s + letters("castle") + "\xFF"s +
    "\xC1\x00"s + letters("Peach") + "\x00\x80\x84"s + letters("ks you") + "\xFF"s +
    letters("ki") + "\x92\xFF"s +
    letters("debug princess") + "\xFF"s + std::string(8, '\0');

const std::string kDone = "Creating table... Done!\n";
const std::string kPrincessReport = report(" 70 72 in 63 65 ss", " 2F 31 81 22 24 82", "0x11 (17)");

// The lines of 'a' to 'z' from 20 on, as the table file holds them.
std::string lowerCase() {
  std::string lines;
  char line[8];
  for (int i = 0; i < 26; ++i) {
    std::snprintf(line, sizeof line, "%02X=%c\n", 0x20 + i, 'a' + i);
    lines += line;
  }
  return lines;
}

const CliCase kSpellingCases[] = {
    {.name = "a relative search misses the text the dictionary holds",
     .args = {"game.smc", "princess"},
     .files = {{"game.smc", kGame}},
     .out = kBanner + report(" 70 72 69 6E 63 65 73 73", " 2F 31 28 2D 22 24 32 32", "0x40 (64)")},
    {.name = "the pairs of the table spell the word, the first hit in the file",
     .args = {"game.smc", "princess", "-tbl", "dict.tbl"},
     .files = {{"game.smc", kGame}, {"dict.tbl", kDictionary}},
     .out = kBanner + kPrincessReport},
    {.name = "a word of the dictionary, wider than its code, over its code",
     .args = {"game.smc", "Princess", "-tbl", "dict.tbl"},
     .files = {{"game.smc", kGame}, {"dict.tbl", kDictionary}},
     .out = kBanner + "Warning: Mixing cases may yield inaccurate results.\n"s +
            report(" Princess", "       C1", "0x25 (37)")},
    {.name = "a phrase through a word and its letters",
     .args = {"game.smc", "Princess Peach", "-phrase", "-tbl", "dict.tbl"},
     .files = {{"game.smc", kGame}, {"dict.tbl", kDictionary}},
     .out = kBanner + report(" Princess     P  e  a  c  h", "       C1 00 4F 24 20 22 27",
                             "0x25 (37)")},
    // "the " at 85, not "th" and "e ": the longer entry that holds the shorter one.
    {.name = "an entry that holds another",
     .args = {"game.smc", "the castle", "-phrase", "-tbl", "dict.tbl"},
     .files = {{"game.smc", kGame}, {"dict.tbl", kDictionary}},
     .out = kBanner + report(" the   c  a  s  t  l  e", "   85 22 20 32 33 2B 24", "0x1D (29)")},
    {.name = "pairs inside a word and across its blank",
     .args = {"game.smc", "thanks you", "-phrase", "-tbl", "dict.tbl"},
     .files = {{"game.smc", kGame}, {"dict.tbl", kDictionary}},
     .out = kBanner + report(" th an  k  s     y  o  u", " 80 84 2A 32 00 38 2E 34", "0x2D (45)")},
    {.name = "the second key of a text is a spelling of its own",
     .args = {"game.smc", "kiss", "-tbl", "dict.tbl"},
     .files = {{"game.smc", kGame}, {"dict.tbl", kDictionary}},
     .out = kBanner + kShortWarning + report(" 6B 69 ss", " 2A 28 92", "0x36 (54)")},
    {.name = "every hit of every spelling listed once, in file order",
     .args = {"game.smc", "princess", "-tbl", "dict.tbl", "-all"},
     .files = {{"game.smc", kGame}, {"dict.tbl", kDictionary}},
     .out = kBanner +
            "1: 0x11 (17)  \"...............the princess.is.in.the castle.Princess.\"\n"
            "2: 0x40 (64)  \"s.you.kiss.debug.princess.........\"\n"
            "Occurrences: 2\n"s},
    {.name = "-disp counts the hits of every spelling",
     .args = {"game.smc", "princess", "-tbl", "dict.tbl", "-disp", "2"},
     .files = {{"game.smc", kGame}, {"dict.tbl", kDictionary}},
     .out = kBanner + report(" 70 72 69 6E 63 65 73 73", " 2F 31 28 2D 22 24 32 32", "0x40 (64)")},
    {.name = "the table grown by what the single letters reveal",
     .args = {"game.smc", "princess", "-tbl", "dict.tbl", "-mktbl"},
     .files = {{"game.smc", kGame}, {"dict.tbl", kDictionary}},
     .out = kBanner + kPrincessReport + kDone,
     .writtenBytes = {{"game.tbl", kDictionary + lowerCase()}}},
    {.name = "a spelling of entries alone reveals nothing and the table is written as it was",
     .args = {"game.smc", "Princess", "-tbl", "dict.tbl", "-mktbl"},
     .files = {{"game.smc", kGame}, {"dict.tbl", kDictionary}},
     .out = kBanner + "Warning: Mixing cases may yield inaccurate results.\n"s +
            report(" Princess", "       C1", "0x25 (37)") + kDone,
     .writtenBytes = {{"game.tbl", kDictionary}}},
    // The score reads each window through the table its hit implies, the letters alone: the text
    // the dictionary holds, between words, reads better than the menu that spells the word out
    // before a fill, whose units past the first cost little each.
    {.name = "the hits of every spelling ranked",
     .args = {"game.smc", "princess", "-tbl", "dict.tbl", "-rank", "-disp", "2"},
     .files = {{"game.smc", kGame}, {"dict.tbl", kDictionary}},
     .out = kBanner + report(" 70 72 69 6E 63 65 73 73", " 2F 31 28 2D 22 24 32 32", "0x40 (64)") +
            "Hit: 2 of 2 in file order, score -596\n"s},
    {.name = "the hits of every spelling ranked from a pipe",
     .args = {"/dev/stdin", "princess", "-tbl", "dict.tbl", "-rank", "-all"},
     .files = {{"dict.tbl", kDictionary}},
     .out = kBanner +
            "1: 0x11 (17)  score -453  "
            "\"...............the princess.is.in.the castle.Princess.\"\n"
            "2: 0x40 (64)  score -596  \"s.you.kiss.debug.princess.........\"\n"
            "Occurrences: 2\n"s,
     .input = kGame,
     .needs = {Need::kDevicePaths}},
    // At one start the word as written and the entry both match: the one of more single
    // characters is reported, and the start is one hit.
    {.name = "where two spellings match the one of more single characters",
     .args = {"tie.smc", "in", "-tbl", "t.tbl", "-all"},
     .files = {{"tie.smc", "\xEE\x81\x86\xEE\x81\xEE"s}, {"t.tbl", "81=in\n"}},
     .out = kBanner + kShortWarning +
            "1: 0x1 (1)  \".inn.in.\"\n2: 0x4 (4)  \".in..in.\"\nOccurrences: 2\n"s},
    {.name = "where two spellings match, reported",
     .args = {"tie.smc", "in", "-tbl", "t.tbl"},
     .files = {{"tie.smc", "\xEE\x81\x86\xEE\x81\xEE"s}, {"t.tbl", "81=in\n"}},
     .out = kBanner + kShortWarning + report(" 69 6E", " 81 86", "0x1 (1)")},
    {.name = "a key of two bytes over its two units",
     .args = {"name.smc", "[name] wins", "-phrase", "-tbl", "t.tbl"},
     .files = {{"name.smc", "\xEE\xFC\x00\x00"s + letters("wins") + "\xEE"s},
               {"t.tbl", "FC00=[name]\n"}},
     .out = kBanner + report(" [name]     w  i  n  s", "  FC 00 00 36 28 2D 32", "0x1 (1)")},
    {.name = "in 16-bit units, a key of one unit",
     .args = {"wide.smc", "the end", "-phrase", "-16le", "-tbl", "t.tbl"},
     .files = {{"wide.smc", "\xEE\x80\x01\x24\x01\x00\x01\x24\x01\x2D\x01\x23\x01"s},
               {"t.tbl", "8001=th\n80=x\n0180=th\n"}},
     .out = kBanner +
            report("   th    e         e    n    d", " 8001 2401 0001 2401 2D01 2301", "0x1 (1)")},
    {.name = "a font in any order and a word of its dictionary",
     .args = {"game.smc", "the princess", "-anyorder", "-tbl", "dict.tbl"},
     .files = {{"game.smc", kGame}, {"dict.tbl", kDictionary}},
     .out = kBanner + report(" the   p  r in  c  e ss", "   85 2F 31 81 22 24 82", "0x10 (16)")},
    // Entries that spell nothing are passed over: an empty text, a text of one character (a
    // code it pins), end and line-break codes.
    {.name = "entries that spell nothing",
     .args = {"game.smc", "princess", "-tbl", "t.tbl"},
     .files = {{"game.smc", kGame}, {"t.tbl", "A0=\n81=in\nA1=\n/82=ss\n*83=ce\n2F=p\n"}},
     .out = kBanner + report(" 70 72 69 6E 63 65 73 73", " 2F 31 28 2D 22 24 32 32", "0x40 (64)")},
    {.name = "spellings too long to search are left out with a warning",
     .args = {"game.smc", "princess", "-tbl", "t.tbl"},
     .files = {{"game.smc", kGame},
               {"t.tbl", "81" + std::string(62, '0') + "=in\n82" + std::string(62, '0') +
                             "=ss\n"}},
     .out = kBanner +
            "Warning: 1 spelling through the table would be longer than 64 units and is not "
            "searched.\n"s +
            report(" 70 72 69 6E 63 65 73 73", " 2F 31 28 2D 22 24 32 32", "0x40 (64)")},
};

const CliCase kBadSpellingCases[] = {
    {.name = "more spellings than the limit",
     .args = {"game.smc", "aaaaaaaaaaaaaaa", "-tbl", "t.tbl"},
     .files = {{"game.smc", kGame}, {"t.tbl", "A0=aa\n"}},
     .out = kBanner +
            "Error: The search string has more than 256 spellings through the entries of the "
            "table; search a shorter part of it.\n"s,
     .status = 1},
    {.name = "the limit counts the keys of a text",
     .args = {"game.smc", "princess", "-tbl", "t.tbl"},
     .files = {{"game.smc", kGame}, {"t.tbl", [] {
                  std::string lines;
                  char line[16];
                  for (int key = 0; key < 300; ++key) {
                    std::snprintf(line, sizeof line, "%04X=ss\n", key);
                    lines += line;
                  }
                  return lines;
                }()}},
     .out = kBanner +
            "Error: The search string has more than 256 spellings through the entries of the "
            "table; search a shorter part of it.\n"s,
     .status = 1},
};

TEST_P(CliCaseTest, Run) { checkCliCase(GetParam()); }

// A file of examples/, made by its script.
std::string example(const std::string& name) {
  std::ifstream in(QUORVEL_SOURCE_DIR "/examples/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The README's workflow on the dictionary sample: a word the dictionary holds part of is found
// through the table of its entries, which grows by the letters; the list and a phrase read
// through the grown table, the blank in front of a word that a pair holds with it.
TEST(QuorvelSpellings, DictionaryWorkflow) {
  const std::string rom = example("dictionary.smc");
  const std::string start = example("dictionary-start.tbl");
  ASSERT_EQ(rom.size(), 4096u);
  ASSERT_EQ(start.substr(0, 6), "80=th\n");
  checkCliCase({.name = "no relative search finds a word the dictionary holds part of",
                .args = {"dictionary.smc", "waiting"},
                .files = {{"dictionary.smc", rom}},
                .out = kBanner + "String not found!\n"s});
  const std::string grown = start + tableBlock('a', 0x1B);
  checkCliCase({.name = "the table of the dictionary spells it, and grows by its letters",
                .args = {"dictionary.smc", "waiting", "-tbl", "dictionary-start.tbl", "-mktbl"},
                .files = {{"dictionary.smc", rom}, {"dictionary-start.tbl", start}},
                .out = kBanner +
                       report(" 77 61 69 74 in 67", " 31 1B 23 2E 82 21", "0x83C (2108)") + kDone,
                .writtenBytes = {{"dictionary.tbl", grown}}});
  checkCliCase({.name = "a phrase through words of the dictionary, listed through the table",
                .args = {"dictionary.smc", "saved the Princess", "-phrase", "-tbl",
                         "dictionary.tbl", "-all"},
                .files = {{"dictionary.smc", rom}, {"dictionary.tbl", grown}},
                .out = kBanner +
                       "1: 0x822 (2082)  \".is in another.castle...ou.saved the Princess. "
                       "thank.you...he.king\"\nOccurrences: 1\n"s});
  checkCliCase({.name = "the blank in front of a word that a pair holds with it",
                .args = {"dictionary.smc", " traveler", "-phrase", "-tbl", "dictionary.tbl"},
                .files = {{"dictionary.smc", rom}, {"dictionary.tbl", grown}},
                .out = kBanner + report("  t  r  a  v  e  l er", " 8B 2C 1B 30 1F 26 83",
                                        "0x805 (2053)")});
}

INSTANTIATE_TEST_SUITE_P(Spellings, CliCaseTest, ::testing::ValuesIn(kSpellingCases), cliCaseName);
INSTANTIATE_TEST_SUITE_P(BadSpellings, CliCaseTest, ::testing::ValuesIn(kBadSpellingCases),
                         cliCaseName);

}  // namespace
}  // namespace quorvel::testing
