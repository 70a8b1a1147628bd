// Runs the built tool with "-dump" on the README's script ROM: the table and the script it
// writes (exact bytes), the table given with "-tbl" named and its end token used, that table
// grown, a folder's file, and every failure, each leaving nothing behind. Then from outside, the
// round trip: the script the tool wrote for ROMs of every shape the generator of
// support/pointershapes.h makes, inserted by the inserter of support/atlasinsert.h into a copy
// whose texts and pointers were wiped, gives back the ROM.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/atlasinsert.h"
#include "support/cli_case.h"
#include "support/cli_rom.h"
#include "support/discimage.h"
#include "support/pointershapes.h"
#include "support/process.h"

namespace quorvel::testing {
namespace {

std::string fileAt(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::string kScriptRom = fileAt(QUORVEL_SOURCE_DIR "/examples/script.nes");

const std::string kPrincess = kBanner + report("  * 72 69 6E 63 65 73 73", " 2F 4B 42 47 3C 3E 4C 4C",
                                               "0x815 (2069)");
const std::string kPointerLines =
    "Base: from the iNES header: the PRG ROM at 0x8000\n"
    "Text: 0x811 (2065) to 0x833 (2099), ended by 00\n"
    "Pointer: 0x1F26 (7974) to 0x811 (2065)  16le  base 0x7FF0  table 0x1F20-0x1F2F, 8 entries every 2 bytes\n";
const std::string kScriptLine = "Script: script.atlas.txt, 8 texts and 8 pointers\n";

// The table "-mktbl -dump" writes: both cases from the hit, then the blank (the code between
// words) and the end code the search revealed.
const std::string kDumpTable = tableBlock('A', 0x20) + tableBlock('a', 0x3A) + "5F= \n/00=<END>\n";

// The script of script.nes: the eight lines back to back, so one #JMP, each after its pointer;
// the signs the table lacks as their codes.
std::string scriptOf(const std::string& rom, const std::string& table,
                     const std::vector<std::string>& lines) {
  const char* starts[] = {"7D8", "7EF", "800", "811", "834", "84B", "85B", "86D"};
  std::string text = "// Script of " + rom +
                     ": the table 0x1F20-0x1F2F, 8 entries of 16le every 2 bytes, base 0x7FF0 "
                     "(from the iNES header)\n"
                     "#VAR(Table, TABLE)\n"
                     "#ADDTBL(\"" + table + "\", Table)\n"
                     "#ACTIVETBL(Table)\n"
                     "#VAR(Ptr, CUSTOMPOINTER)\n"
                     "#CREATEPTR(Ptr, \"LINEAR\", $-7FF0, 16)\n"
                     "#JMP($7D8, $875)\n";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    char pointer[8];
    std::snprintf(pointer, sizeof pointer, "%X", static_cast<unsigned>(0x1F20 + 2 * i));
    text += "\n//POINTER #" + std::to_string(i) + " @ $" + pointer + " - STRING #" +
            std::to_string(i) + " @ $" + starts[i] + "\n#WRITE(Ptr, $" + pointer + ")\n" +
            lines[i] + "\n";
  }
  return text;
}

const std::string kScript = scriptOf(
    "script.nes", "script.tbl",
    {"Welcome to the castle<$56><END>", "Our King awaits<$56><END>",
     "Hello<$55> traveler<$54><END>", "The Princess is in another castle<$56><END>",
     "Thank you for playing<$54><END>", "Come back soon<$56><END>", "Where is the key<$57><END>",
     "Goodbye<$54><END>"});

// A table of the user's: the letters, the blank, the signs and an end token of its own.
const std::string kGivenTable = tableBlock('A', 0x20) + tableBlock('a', 0x3A) +
                                "5F= \n54=!\n55=,\n56=.\n57=?\n/00=[end]\n";

const std::vector<std::string> kDump = {"script.nes", "*rincess", "-autocaps", "P", "-mktbl", "-dump"};

// "Hello" with nothing around it: no table of pointers lists it.
const std::string kLone = std::string(0x1F0, '\0') + "\x07\x24\x2B\x2B\x2E" + std::string(3, '\0');

const CliCase kDumpCases[] = {
    {.name = "the table and the script",
     .args = kDump,
     .files = {{"script.nes", kScriptRom}},
     .out = kPrincess + "Creating table... Done!\n" + kPointerLines + kScriptLine,
     .written = {{"script.tbl", kDumpTable}, {"script.atlas.txt", kScript}}},
    {.name = "the table given named, its end token used",
     .args = {"script.nes", "*rincess", "-autocaps", "P", "-tbl", "mine.tbl", "-dump"},
     .files = {{"script.nes", kScriptRom}, {"mine.tbl", kGivenTable}},
     .out = kPrincess + kPointerLines + kScriptLine,
     .written = {{"script.atlas.txt",
                  scriptOf("script.nes", "mine.tbl",
                           {"Welcome to the castle.[end]", "Our King awaits.[end]",
                            "Hello, traveler![end]", "The Princess is in another castle.[end]",
                            "Thank you for playing![end]", "Come back soon.[end]",
                            "Where is the key?[end]", "Goodbye![end]"})}}},
    // The table given grows as "-mktbl" grows it, by the small letters and the blank, and gains
    // the end code it lacks; its own lines stay as they are.
    {.name = "the table given grown with its end code",
     .args = {"script.nes", "*rincess", "-autocaps", "P", "-tbl", "script.tbl", "-mktbl", "-f", "-dump"},
     .files = {{"script.nes", kScriptRom}, {"script.tbl", tableBlock('A', 0x20) + "56=.\n"}},
     .out = kPrincess + "Creating table... Done!\n" + kPointerLines + kScriptLine,
     .written = {{"script.atlas.txt",
                  scriptOf("script.nes", "script.tbl",
                           {"Welcome to the castle.<END>", "Our King awaits.<END>",
                            "Hello<$55> traveler<$54><END>", "The Princess is in another castle.<END>",
                            "Thank you for playing<$54><END>", "Come back soon.<END>",
                            "Where is the key<$57><END>", "Goodbye<$54><END>"})}},
     .writtenBytes = {{"script.tbl", tableBlock('A', 0x20) + "56=.\n" + tableBlock('a', 0x3A) +
                                         "5F= \n/00=<END>\n"}}},
    {.name = "a table given that holds its end code is not given another",
     .args = {"script.nes", "*rincess", "-autocaps", "P", "-tbl", "script.tbl", "-mktbl", "-f", "-dump"},
     .files = {{"script.nes", kScriptRom}, {"script.tbl", kGivenTable}},
     .out = kPrincess + "Creating table... Done!\n" + kPointerLines + kScriptLine,
     .written = {{"script.atlas.txt",
                  scriptOf("script.nes", "script.tbl",
                           {"Welcome to the castle.[end]", "Our King awaits.[end]",
                            "Hello, traveler![end]", "The Princess is in another castle.[end]",
                            "Thank you for playing![end]", "Come back soon.[end]",
                            "Where is the key?[end]", "Goodbye![end]"})}},
     .writtenBytes = {{"script.tbl", kGivenTable}}},
    // In a folder the script is of the file that holds the hit, named after it.
    {.name = "a folder's file",
     .args = {"game", "*rincess", "-autocaps", "P", "-mktbl", "-dump"},
     .files = {{"game/", ""}, {"game/script.nes", kScriptRom}},
     .out = kBanner + "Input:  * 72 69 6E 63 65 73 73\nROM:   2F 4B 42 47 3C 3E 4C 4C\n"
                      "File: script.nes\nOffset: 0x815 (2069)\nCreating table... Done!\n" +
            kPointerLines + kScriptLine,
     .written = {{"script.tbl", kDumpTable},
                 {"script.atlas.txt",
                  "// Script of game/script.nes" + kScript.substr(kScript.find(':'))}}},
    {.name = "an existing script replaced with -f",
     .args = {"script.nes", "*rincess", "-autocaps", "P", "-mktbl", "-dump", "-f"},
     .files = {{"script.nes", kScriptRom}, {"script.tbl", "old"}, {"script.atlas.txt", "old"}},
     .out = kPrincess + "Creating table... Done!\n" + kPointerLines + kScriptLine,
     .written = {{"script.tbl", kDumpTable}, {"script.atlas.txt", kScript}}},

    // Failures: a message of their own, status 1, nothing written.
    {.name = "no table to name",
     .args = {"script.nes", "*rincess", "-autocaps", "P", "-dump"},
     .files = {{"script.nes", kScriptRom}},
     .out = kBanner + "Error: \"-dump\" needs a table for the script to name: give \"-mktbl\" or \"-tbl\".\n",
     .status = 1},
    {.name = "an existing script without -f",
     .args = kDump,
     .files = {{"script.nes", kScriptRom}, {"script.atlas.txt", "mine"}},
     .out = kPrincess + kPointerLines + "Error: Script already exists. Run with \"-f\" to overwrite.\n",
     .status = 1},
    {.name = "an existing table without -f",
     .args = kDump,
     .files = {{"script.nes", kScriptRom}, {"script.tbl", "mine"}},
     .out = kPrincess + "Error: Table already exists. Run with \"-f\" to overwrite.\n" + kPointerLines,
     .status = 1},
    {.name = "no table of pointers",
     .args = {"lone.bin", "*ello", "-autocaps", "H", "-mktbl", "-dump"},
     .files = {{"lone.bin", kLone}},
     .out = kBanner + kElloReport +
            "Text: 0x0 (0) to 0x1F8 (504), the end of the file\n"
            "Warning: The hit's text is not followed by two more that end in its end code: without "
            "\"-base\" no pointers can be searched for.\n"
            "Error: No table of pointers to the hit's text was found: \"-dump\" has no texts to write.\n",
     .status = 1},
    {.name = "a disc image",
     .args = {"game.iso", "*rincess", "-autocaps", "P", "-mktbl", "-dump"},
     .files = {{"game.iso", isoImage({{"/DATA/SCRIPT.NES", kScriptRom}}).image}},
     .out = kBanner + "Error: \"-dump\" needs the extracted file: give the file of the disc that holds "
                      "the text, or a folder of the disc's files.\n",
     .status = 1},
    {.name = "a pipe",
     .args = {"/dev/stdin", "*rincess", "-autocaps", "P", "-mktbl", "-dump"},
     .out = kBanner + "Error: \"-dump\" needs a ROM file it can read again, not a pipe.\n",
     .status = 1,
     .input = kScriptRom,
     .needs = {Need::kDevicePaths}},
    {.name = "a hit in a compressed stream",
     .args = {"gba.gba", "*rincess", "-autocaps", "P", "-unpack", "-mktbl", "-dump"},
     .files = {{"gba.gba", fileAt(QUORVEL_SOURCE_DIR "/examples/gba.gba")}},
     .out = kBanner + report("  * 72 69 6E 63 65 73 73", " 10 2C 23 28 1D 1F 2D 2D", "0x800 (2048)") +
            "Stream: LZ10, 82 bytes to 85; the hit at 0x4 (4)\n"
            "Error: The hit lies in a compressed stream: \"-dump\" writes only texts that stand in the "
            "file as they are.\n",
     .status = 1},
    {.name = "a table whose name the script cannot write",
     .args = {"script.nes", "*rincess", "-autocaps", "P", "-tbl", "a\"b.tbl", "-dump"},
     .files = {{"script.nes", kScriptRom}, {"a\"b.tbl", kGivenTable}},
     .out = kPrincess + kPointerLines +
            "Error: The script cannot name the table \"a\"b.tbl\": its name holds a double quote.\n",
     .status = 1,
     .needs = {Need::kPosixNames}},
    // "-all" lists; the dump needs one hit.
    {.name = "ignored with -all",
     .args = {"script.nes", "*rincess", "-autocaps", "P", "-all", "-dump"},
     .files = {{"script.nes", kScriptRom}},
     .out = kBanner + "Warning: \"-dump\" is ignored with \"-all\".\n"
                      "1: 0x815 (2069)  \"..traveler..The.Princess.is.in.another.c\"\nOccurrences: 1\n"},
};

TEST_P(CliCaseTest, Run) { checkCliCase(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Dump, CliCaseTest, ::testing::ValuesIn(kDumpCases), cliCaseName);

// What a run in `directory` left there, by name.
std::optional<std::string> fileIn(const std::string& directory, const std::string& name) {
  std::ifstream in(directory + "/" + name, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The script of the README's example goes back into script.nes wiped of its eight lines and its
// table of pointers.
TEST(QuorvelDump, TheExampleGoesBackIn) {
  const CliSettings settings = cliSettings();
  TempDir dir;
  std::ofstream(dir.path() + "/script.nes", std::ios::binary) << kScriptRom;
  std::vector<std::string> argv = toolCommand(settings);
  argv.insert(argv.end(), kDump.begin(), kDump.end());
  ASSERT_EQ(runProcess(argv, {.directory = dir.path()}).status, 0);
  std::vector<bool> wiped(kScriptRom.size());
  for (std::size_t i = 0x7D8; i < 0x876; ++i) wiped[i] = true;
  for (std::size_t i = 0x1F20; i < 0x1F30; ++i) wiped[i] = true;
  const RoundTrip trip = roundTrip(kScriptRom, wiped, *fileIn(dir.path(), "script.atlas.txt"),
                                   [&](const std::string& name) { return fileIn(dir.path(), name); });
  EXPECT_EQ(trip.failure, "");
  EXPECT_EQ(trip.outside, 0u);
}

// Every shape the pointer search finds, from outside, each under the first layout that holds it
// (tests/dumprun_test.cpp takes every layout, in the run).
TEST(QuorvelDump, EveryShapeGoesBackIn) {
  const CliSettings settings = cliSettings();
  for (const TextShape shape : kTextShapes) {
    std::optional<ShapeRom> rom;
    for (const RomLayout layout : kRomLayouts) {
      if ((rom = makeShapeRom(shape, layout, 1))) break;
    }
    ASSERT_TRUE(rom.has_value());
    SCOPED_TRACE(::testing::Message() << shapeName(shape) << ", " << rom->word);
    TempDir dir;
    std::ofstream(dir.path() + "/rom.bin", std::ios::binary) << rom->bytes;
    std::vector<std::string> argv = toolCommand(settings);
    argv.insert(argv.end(), {"rom.bin", rom->word});
    if (rom->caps != 0) argv.insert(argv.end(), {"-autocaps", std::string(1, rom->caps)});
    argv.insert(argv.end(), {"-mktbl", "-dump"});
    const ProcessResult run = runProcess(argv, {.directory = dir.path()});
    ASSERT_EQ(run.status, 0) << run.out;
    std::vector<bool> wiped(rom->bytes.size());
    for (const auto& [from, to] : rom->texts) {
      for (auto at = from; at < to; ++at) wiped[at] = true;
    }
    for (const std::uint64_t at : rom->entryBytes) wiped[at] = true;
    const auto script = fileIn(dir.path(), "rom.atlas.txt");
    ASSERT_TRUE(script.has_value());
    const RoundTrip trip = roundTrip(rom->bytes, wiped, *script, [&](const std::string& name) {
      return fileIn(dir.path(), name);
    });
    EXPECT_EQ(trip.failure, "") << *script;
    EXPECT_EQ(trip.outside, 0u) << *script;
  }
}

}  // namespace
}  // namespace quorvel::testing
