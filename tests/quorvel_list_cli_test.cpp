// Runs the built tool from outside with "-all" and compares the list of occurrences, each with
// the text around it decoded by the alphabet that occurrence implies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cli_case.h"
#include "support/cli_rom.h"

namespace quorvel::testing {
namespace {

using namespace std::string_literals;

std::string hex(std::size_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%zX", value);
  return text;
}

// "hello" at the very start and at the very end, 'a' being 20, three FF bytes between.
const std::string kTwoHellos = "\x27\x24\x2B\x2B\x2E\xFF\xFF\xFF\x27\x24\x2B\x2B\x2E"s;

const CliCase kListCases[] = {
    {.name = "hits at the start and the end have their previews cut short",
     .args = {"two.smc", "hello", "-all"},
     .files = {{"two.smc", kTwoHellos}},
     .out = kBanner +
            "1: 0x0 (0)  \"hello...hello\"\n"
            "2: 0x8 (8)  \"hello...hello\"\n"
            "Occurrences: 2\n"s},
    {.name = "overlapping hits",
     .args = {"run.smc", "aaaaa", "-all"},
     .files = {{"run.smc", std::string(7, '\x05')}},
     .out = kBanner +
            "1: 0x0 (0)  \"aaaaaaa\"\n"
            "2: 0x1 (1)  \"aaaaaaa\"\n"
            "3: 0x2 (2)  \"aaaaaaa\"\n"
            "Occurrences: 3\n"s},
    {.name = "leading wildcard, searched case only",
     .args = {"game.smc", "*ello", "-all"},
     .files = {{"game.smc", kGame}},
     .out = kBanner + "1: 0x1F0 (496)  \"" + std::string(16, '.') + ".ello...\"\n" +
            "Occurrences: 1\n"},
    {.name = "autocaps decodes the upper case too",
     .args = {"game.smc", "*ello", "-all", "-autocaps", "H"},
     .files = {{"game.smc", kGame}},
     .out = kBanner + "1: 0x1F0 (496)  \"" + std::string(16, 'A') + "HelloAAA\"\n" +
            "Occurrences: 1\n"},
    {.name = "the searched case wins where the blocks overlap",
     .args = {"q.smc", "*ello", "-all", "-autocaps", "A"},
     .files = {{"q.smc", "\x30\x24\x2B\x2B\x2E"s}},
     .out = kBanner + "1: 0x0 (0)  \"qello\"\n"
                      "Occurrences: 1\n"s},
    {.name = "the decoded preview shows the words around the hit",
     .args = {"sample.smc", "*rincess", "-autocaps", "P", "-all"},
     .files = {{"sample.smc", ""}},  // the sample ROM, filled in below
     .out = kBanner + "1: 0x815 (2069)  \"..traveler..The.Princess.is.in.another.c\"\n"
                      "Occurrences: 1\n"s},
    {.name = "wildcards only have no alphabet",
     .args = {"six.smc", "*****", "-all"},
     .files = {{"six.smc", "\x01\x02\x03\x04\x05\x06"s}},
     .out = kBanner +
            "1: 0x0 (0)  \"......\"\n"
            "2: 0x1 (1)  \"......\"\n"
            "Occurrences: 2\n"s},
    {.name = "no hit",
     .args = {"game.smc", "zebra", "-all"},
     .files = {{"game.smc", kGame}},
     .out = kBanner + "String not found!\n"s},
    {.name = "disp changes nothing and no table is written",
     .args = {"two.smc", "hello", "-all", "-disp", "2", "-mktbl", "-all"},
     .files = {{"two.smc", kTwoHellos}},
     .out = kBanner +
            "Warning: \"-mktbl\" is ignored with \"-all\".\n"
            "1: 0x0 (0)  \"hello...hello\"\n"
            "2: 0x8 (8)  \"hello...hello\"\n"
            "Occurrences: 2\n"s},
    {.name = "-all takes no value",
     .args = {"two.smc", "hello", "-all", "5"},
     .files = {{"two.smc", kTwoHellos}},
     .out = kBanner +
            "Unrecognized argument: 5\n"
            "1: 0x0 (0)  \"hello...hello\"\n"
            "2: 0x8 (8)  \"hello...hello\"\n"
            "Occurrences: 2\n"s},
};

TEST_P(CliCaseTest, Run) {
  CliCase c = GetParam();
  if (c.files.contains("sample.smc")) {
    c.files["sample.smc"] = sampleRom();
    ASSERT_EQ(c.files["sample.smc"].size(), 4096u);
  }
  checkCliCase(c);
}

INSTANTIATE_TEST_SUITE_P(List, CliCaseTest, ::testing::ValuesIn(kListCases), cliCaseName);

// Hits around the reader's first chunk edge, a little past 1 MiB, in a ROM read from a pipe (a
// regular file would be mapped whole): each is listed once, in file order, with its preview
// whole on both sides of the edge.
TEST(QuorvelList, HitsAcrossChunkEdges) {
  constexpr std::size_t kEdge = std::size_t{1} << 20;
  std::string rom(kEdge + 128, '\0');
  std::vector<std::size_t> offsets;
  for (std::size_t at = kEdge - 14; at <= kEdge + 70; at += 7) {
    rom.replace(at, 5, "\x27\x24\x2B\x2B\x2E");
    offsets.push_back(at);
  }
  CliCase c{.name = "hits around the edge",
            .args = {"/dev/stdin", "hello", "-all"},
            .out = kBanner,
            .input = rom,
            .needs = {Need::kDevicePaths}};
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    std::string preview;
    for (std::size_t at = offsets[i] - 16; at < offsets[i] + 21; ++at) {
      const unsigned char byte = static_cast<unsigned char>(rom[at]);
      preview += byte >= 0x20 && byte < 0x20 + 26 ? static_cast<char>('a' + byte - 0x20) : '.';
    }
    c.out += std::to_string(i + 1) + ": 0x" + hex(offsets[i]) + " (" + std::to_string(offsets[i]) +
             ")  \"" + preview + "\"\n";
  }
  c.out += "Occurrences: " + std::to_string(offsets.size()) + "\n";
  checkCliCase(c);
}

}  // namespace
}  // namespace quorvel::testing
