// Runs the built tool with "-pointers" on small ROMs laid out as real games lay out their text,
// every byte placed by hand so that every line of the report is known: a speaker's byte before
// each line under MMC3's 8 KiB windows, records padded with blanks, a struct's fields before its
// name in UxROM's fixed last bank, a full stop before the end code, split tables near and far,
// Game Boy far pointers with their bank byte, a PlayStation executable, a "-tbl" table with its
// end code, the README's script with a table of capitals, a file of zeros whose pointers all
// share bytes, and a table that also reads in the other byte order one byte along. The ROMs are
// padded with FF or 00 and hold no code, so that no value points at a text by chance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/cli_case.h"
#include "support/cli_rom.h"
#include "support/romheaders.h"
#include "support/process.h"
#include "support/scriptencoding.h"

namespace quorvel::testing {
namespace {

using namespace std::string_literals;

void put16(std::string& rom, std::size_t at, std::uint32_t value) {
  rom[at] = static_cast<char>(value);
  rom[at + 1] = static_cast<char>(value >> 8);
}
void put32(std::string& rom, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) rom[at + i] = static_cast<char>(value >> (8 * i));
}

// An iNES file: the header for `mapper` and `prgBanks` banks of 16 KiB, the PRG ROM full of FF.
std::string nesRom(unsigned mapper, unsigned prgBanks) {
  std::string rom = "NES\x1A"s + static_cast<char>(prgBanks) + '\0' +
                    static_cast<char>((mapper & 0x0F) << 4) + static_cast<char>(mapper & 0xF0) +
                    std::string(8, '\0');
  return rom + std::string(prgBanks * 0x4000, '\xFF');
}

const std::vector<std::string> kLines = {
    "Welcome to the castle.", "Our King awaits.", "Hello, traveler!",
    "The Princess is in another castle.", "Thank you for playing!", "Come back soon."};
constexpr std::size_t kPrincess = 3;
const std::string kPrincessInput = "  * 72 69 6E 63 65 73 73";
const std::string kPrincessRom = " 2F 4B 42 47 3C 3E 4C 4C";

// The lines from `at` on, each after `prefix(i)` and ended by `end`; the offsets of each line's
// prefix and first letter.
struct Placed {
  std::vector<std::size_t> starts, letters;
  std::size_t end = 0;  // past the last line
};
Placed placeLines(std::string& rom, std::size_t at, char end,
                  std::string (*prefix)(std::size_t) = nullptr) {
  Placed placed;
  for (std::size_t i = 0; i < kLines.size(); ++i) {
    placed.starts.push_back(at);
    const std::string before = prefix != nullptr ? prefix(i) : std::string();
    placed.letters.push_back(at + before.size());
    const std::string bytes = before + scriptEncoded(kLines[i]) + end;
    rom.replace(at, bytes.size(), bytes);
    at += bytes.size();
  }
  placed.end = at;
  return placed;
}

std::string princessReport(std::size_t letter) {
  return kBanner + report(kPrincessInput, kPrincessRom, offsetText(letter + 4));
}

// The text line of the Princess's line, ended by its end code `end` (hex).
std::string textLine(const Placed& placed, const std::string& end) {
  const std::size_t letter = placed.letters[kPrincess];
  return "Text: " + offsetText(letter) + " to " + offsetText(letter + kLines[kPrincess].size()) +
         ", ended by " + end + "\n";
}

const std::vector<std::string> kPrincessArgs = {"rom.nes", "*rincess", "-autocaps", "P", "-pointers"};

// A speaker's or a portrait's byte before each line, the pointers naming it: the report names
// the byte and says it stands before the text. MMC3 switches 8 KiB banks into 0x8000, 0xA000
// and 0xC000; this game reads its script through 0xA000.
TEST(QuorvelPointerShapes, SpeakerBytesUnderMmc3) {
  std::string rom = nesRom(4, 8);
  const std::size_t bank9 = 16 + 9 * 0x2000;  // 8 KiB bank 9
  rom[bank9 + 0x0FF] = '\0';
  const Placed placed = placeLines(rom, bank9 + 0x100, '\0',
                                   [](std::size_t i) { return std::string(1, static_cast<char>(0x70 + i % 3)); });
  const std::size_t table = bank9 + 0x1000;
  for (std::size_t i = 0; i < kLines.size(); ++i) put16(rom, table + 2 * i, 0xA000 + static_cast<std::uint32_t>(placed.starts[i] - bank9));
  const std::string out =
      princessReport(placed.letters[kPrincess]) +
      "Base: from the iNES header: mapper 4 (MMC3), 8 KiB banks at 0x8000, 0xA000 or 0xC000, the last at 0xE000\n" +
      textLine(placed, "00") + "Pointer: " + offsetText(table + 2 * kPrincess) + " to " +
      offsetText(placed.starts[kPrincess]) + "  16le  base -0x8010 (8 KiB bank 9 at 0xA000)  table " +
      hexText(table) + "-" + hexText(table + 11) + ", 6 entries every 2 bytes, 1 byte before the text\n";
  checkCliCase({.name = "speaker bytes", .args = kPrincessArgs, .files = {{"rom.nes", rom}}, .out = out});
}

// Records of 12 bytes padded with blanks, no end code: the walk back from a hit crosses the
// blanks into the records before it, and the table of pointers to each record names the hit's.
// MMC1 maps the bank at 0x8000.
TEST(QuorvelPointerShapes, RecordsPaddedWithBlanks) {
  std::string rom = nesRom(1, 8);
  const std::size_t bank3 = 16 + 3 * 0x4000;
  const std::vector<std::string> names = {"Sword", "Shield", "Iron Helmet", "Magic Staff", "Elixir", "Potion"};
  const std::size_t first = bank3 + 0x100, table = bank3 + 0x1000;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string record = scriptEncoded(names[i]) + std::string(12 - names[i].size(), '\x5F');
    rom.replace(first + 12 * i, 12, record);
    put16(rom, table + 2 * i, 0x8000 + static_cast<std::uint32_t>(first + 12 * i - bank3));
  }
  const std::size_t staff = first + 3 * 12;
  checkCliCase({.name = "records",
                .args = {"rom.nes", "*taff", "-autocaps", "S", "-pointers"},
                .files = {{"rom.nes", rom}},
                .out = kBanner + report("  * 74 61 66 66", " 32 4D 3A 3F 3F", offsetText(staff + 6)) +
                       "Base: from the iNES header: mapper 1 (MMC1), 16 KiB banks at 0x8000 or 0xC000\n"
                       // No code stands between words here but before a capital: the blank
                       // that pads the names ends them.
                       "Text: " + offsetText(staff) + " to " + offsetText(staff + 11) +
                       ", ended by 5F\n"
                       "Pointer: " + offsetText(table + 6) + " to " + offsetText(staff) +
                       "  16le  base -0x4010 (16 KiB bank 3 at 0x8000)  table " + hexText(table) + "-" +
                       hexText(table + 11) + ", 6 entries every 2 bytes\n"});
}

// A struct of fields before each name, the pointers naming the struct: a price of 100 (64 00)
// holds the end code, and the walk stops after it. UxROM keeps its last bank at 0xC000, where
// this game keeps its shop.
TEST(QuorvelPointerShapes, StructFieldsInUxromsLastBank) {
  std::string rom = nesRom(2, 8);
  const std::size_t bank7 = 16 + 7 * 0x4000;
  rom[bank7 + 0x1FF] = '\0';
  const Placed placed = placeLines(rom, bank7 + 0x200, '\0', [](std::size_t i) {
    return std::string{static_cast<char>(0x64 + 5 * i), '\0', static_cast<char>(0x81 + i)};
  });
  const std::size_t table = bank7 + 0x2000;
  for (std::size_t i = 0; i < kLines.size(); ++i) put16(rom, table + 2 * i, 0xC000 + static_cast<std::uint32_t>(placed.starts[i] - bank7));
  const std::string out =
      princessReport(placed.letters[kPrincess]) +
      "Base: from the iNES header: mapper 2 (UxROM), 16 KiB banks at 0x8000, the last at 0xC000\n" +
      textLine(placed, "00") + "Pointer: " + offsetText(table + 2 * kPrincess) + " to " +
      offsetText(placed.starts[kPrincess]) + "  16le  base -0x10010 (16 KiB bank 7 at 0xC000)  table " +
      hexText(table) + "-" + hexText(table + 11) + ", 6 entries every 2 bytes, 3 bytes before the text\n";
  checkCliCase({.name = "struct fields", .args = kPrincessArgs, .files = {{"rom.nes", rom}}, .out = out});
  // A given table's end code decides the same.
  checkCliCase({.name = "struct fields, the end code given",
                .args = {"rom.nes", "*rincess", "-autocaps", "P", "-tbl", "game.tbl", "-pointers"},
                .files = {{"rom.nes", rom}, {"game.tbl", "5F= \n56=.\n/00\n"}},
                .out = out});
}

// Every line ends with a full stop right before the end code, 60, and some hold another: the
// full stop stands in every run of codes between two lines, as the end code does, and more often
// in all; it follows a word, as no end code does.
TEST(QuorvelPointerShapes, AFullStopBeforeTheEndCode) {
  std::string rom = nesRom(0, 2);
  rom[0x40F] = '\x60';
  std::vector<std::string> lines = kLines;
  lines[1] = "Our King awaits. Go now.";
  lines[4] = "Thank you. Bye.";
  Placed placed;
  std::size_t at = 0x410;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    line.back() = '.';
    placed.starts.push_back(at);
    placed.letters.push_back(at);
    const std::string bytes = scriptEncoded(line) + '\x60';
    rom.replace(at, bytes.size(), bytes);
    at += bytes.size();
  }
  const std::size_t table = 0x2010;
  for (std::size_t i = 0; i < lines.size(); ++i) put16(rom, table + 2 * i, 0x8000 + static_cast<std::uint32_t>(placed.starts[i] - 16));
  const std::size_t letter = placed.letters[kPrincess];
  const std::string out = princessReport(letter) +
                          "Base: from the iNES header: the PRG ROM at 0x8000\n" + "Text: " +
                          offsetText(letter) + " to " + offsetText(letter + lines[kPrincess].size()) +
                          ", ended by 60\n" +
                          "Pointer: " + offsetText(table + 2 * kPrincess) + " to " +
                          offsetText(placed.starts[kPrincess]) + "  16le  base 0x7FF0  table " +
                          hexText(table) + "-" + hexText(table + 11) + ", 6 entries every 2 bytes\n";
  checkCliCase({.name = "full stop", .args = kPrincessArgs, .files = {{"rom.nes", rom}}, .out = out});
}

// A split table: the low bytes of six values, then their high bytes in a row of their own, right
// after them or in another bank.
TEST(QuorvelPointerShapes, SplitTablesNearAndFar) {
  for (const bool far : {false, true}) {
    SCOPED_TRACE(far ? "far" : "near");
    std::string rom = nesRom(1, 8);
    const std::size_t bank2 = 16 + 2 * 0x4000;
    rom[bank2 + 0x2FF] = '\0';
    const Placed placed = placeLines(rom, bank2 + 0x300, '\0');
    const std::size_t lows = bank2 + 0x1000;
    const std::size_t highs = far ? 16 + 7 * 0x4000 + 0x80 : lows + kLines.size();
    for (std::size_t i = 0; i < kLines.size(); ++i) {
      const std::uint32_t value = 0x8000 + static_cast<std::uint32_t>(placed.starts[i] - bank2);
      rom[lows + i] = static_cast<char>(value);
      rom[highs + i] = static_cast<char>(value >> 8);
    }
    const std::string out =
        princessReport(placed.letters[kPrincess]) +
        "Base: from the iNES header: mapper 1 (MMC1), 16 KiB banks at 0x8000 or 0xC000\n" +
        textLine(placed, "00") + "Pointer: " + offsetText(lows + kPrincess) + " and " +
        offsetText(highs + kPrincess) + " to " + offsetText(placed.starts[kPrincess]) +
        "  split  base -0x10 (16 KiB bank 2 at 0x8000)  tables " + hexText(lows) + "-" +
        hexText(lows + 5) + " and " + hexText(highs) + "-" + hexText(highs + 5) + ", 6 entries\n";
    checkCliCase({.name = "split", .args = kPrincessArgs, .files = {{"rom.nes", rom}}, .out = out});
  }
}

// A split table the relative way: the game reads its script from a copy in the cartridge's RAM
// at 0x6000, a base no mapping gives; the rows differ as the starts of three texts do.
TEST(QuorvelPointerShapes, ASplitTableTheRelativeWay) {
  std::string rom = nesRom(1, 8);
  const std::size_t bank2 = 16 + 2 * 0x4000;
  rom[bank2 + 0x2FF] = '\0';
  const Placed placed = placeLines(rom, bank2 + 0x300, '\0');
  const std::size_t lows = bank2 + 0x1000, highs = lows + kLines.size();
  const std::int64_t base = 0x6000 - static_cast<std::int64_t>(bank2 + 0x300);
  for (std::size_t i = 0; i < kLines.size(); ++i) {
    const auto value = static_cast<std::uint32_t>(static_cast<std::int64_t>(placed.starts[i]) + base);
    rom[lows + i] = static_cast<char>(value);
    rom[highs + i] = static_cast<char>(value >> 8);
  }
  const std::string out =
      princessReport(placed.letters[kPrincess]) +
      "Base: from the iNES header: mapper 1 (MMC1), 16 KiB banks at 0x8000 or 0xC000\n" +
      textLine(placed, "00") + "Pointer: " + offsetText(lows + kPrincess) + " and " +
      offsetText(highs + kPrincess) + " to " + offsetText(placed.starts[kPrincess]) +
      "  split  base -" + hexText(static_cast<std::uint64_t>(-base)) + "  tables " + hexText(lows) + "-" +
      hexText(lows + 5) + " and " + hexText(highs) + "-" + hexText(highs + 5) + ", 6 entries\n";
  checkCliCase({.name = "split, relative", .args = kPrincessArgs, .files = {{"rom.nes", rom}}, .out = out});
}

// Far pointers on the Game Boy: each entry a 16-bit address in the window at 0x4000 and the
// number of the bank it is in, the lines spread over banks 2 and 3.
TEST(QuorvelPointerShapes, FarPointersWithTheirBankByte) {
  for (const bool bankFirst : {false, true}) {
    SCOPED_TRACE(bankFirst ? "bank byte before" : "bank byte after");
    std::string rom(0x20000, '\xFF');
    std::vector<std::size_t> starts;
    std::size_t at[2] = {2 * 0x4000 + 0x100, 3 * 0x4000 + 0x100};
    for (std::size_t i = 0; i < kLines.size(); ++i) {
      std::size_t& place = at[i % 2];
      rom[place - 1] = '\0';
      starts.push_back(place);
      const std::string bytes = scriptEncoded(kLines[i]) + '\0';
      rom.replace(place, bytes.size(), bytes);
      place += bytes.size() + 1;
    }
    const std::size_t table = 0x4000 + 0x200;
    for (std::size_t i = 0; i < kLines.size(); ++i) {
      const std::size_t entry = table + 3 * i;
      const std::uint32_t address = 0x4000 + static_cast<std::uint32_t>(starts[i] % 0x4000);
      const char bank = static_cast<char>(starts[i] / 0x4000);
      if (bankFirst) {
        rom[entry] = bank;
        put16(rom, entry + 1, address);
      } else {
        put16(rom, entry, address);
        rom[entry + 2] = bank;
      }
    }
    rom = withGameBoyHeader(rom);
    const std::size_t pointer = table + 3 * kPrincess + (bankFirst ? 1 : 0);
    const std::size_t first = table + (bankFirst ? 1 : 0);
    const std::string out =
        princessReport(starts[kPrincess]) +
        "Base: from the Game Boy header: bank 0 at 0x0000, the other 16 KiB banks at 0x4000\n" +
        "Text: " + offsetText(starts[kPrincess]) + " to " +
        offsetText(starts[kPrincess] + kLines[kPrincess].size()) + ", ended by 00\n" +
        "Pointer: " + offsetText(pointer) + " to " + offsetText(starts[kPrincess]) +
        "  16le  base -0x8000  table " + hexText(first) + "-" + hexText(first + 3 * 5 + 1) +
        ", 6 entries every 3 bytes  bank byte at " + hexText(bankFirst ? pointer - 1 : pointer + 2) +
        " (3)\n";
    checkCliCase({.name = "far", .args = {"rom.gb", "*rincess", "-autocaps", "P", "-pointers"},
                  .files = {{"rom.gb", rom}}, .out = out});
  }
}

// A PlayStation executable: its header gives the load address of the file from 0x800 on, and its
// processor reads 32-bit values low byte first, so no 32be reading of the table is reported.
TEST(QuorvelPointerShapes, APlayStationExecutable) {
  std::string rom(0x4000, '\0');
  rom.replace(0, 8, "PS-X EXE");
  put32(rom, 0x10, 0x80010000);
  put32(rom, 0x18, 0x80010000);
  put32(rom, 0x1C, 0x3800);
  const Placed placed = placeLines(rom, 0x1000, '\0');
  const std::size_t table = 0x2000;
  for (std::size_t i = 0; i < kLines.size(); ++i) put32(rom, table + 4 * i, 0x80010000 + static_cast<std::uint32_t>(placed.starts[i] - 0x800));
  const std::string out =
      princessReport(placed.letters[kPrincess]) +
      "Base: from the PS-X EXE header: the file from 0x800 on loaded at 0x80010000\n" +
      textLine(placed, "00") + "Pointer: " + offsetText(table + 4 * kPrincess) + " to " +
      offsetText(placed.starts[kPrincess]) + "  32le  base 0x8000F800  table " + hexText(table) +
      "-" + hexText(table + 23) + ", 6 entries every 4 bytes\n";
  checkCliCase({.name = "PS-X EXE", .args = {"game.exe", "*rincess", "-autocaps", "P", "-pointers"},
                .files = {{"game.exe", rom}}, .out = out});
}

// The README's script with a table whose keys hold the capitals: the start rule reads the
// capital that starts the text, and the table of eight entries is found.
TEST(QuorvelPointerShapes, ATableOfCapitalsOnTheReadmesScript) {
  std::ifstream in(QUORVEL_SOURCE_DIR "/examples/script.nes", std::ios::binary);
  const std::string rom{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_EQ(rom.size(), 40976u);
  checkCliCase({.name = "castle through a table of capitals",
                .args = {"script.nes", "castle", "-tbl", "script.tbl", "-pointers"},
                .files = {{"script.nes", rom}, {"script.tbl", tableBlock('A', 0x20) + tableBlock('a', 0x3A)}},
                .out = kBanner + report(" 63 61 73 74 6C 65", " 3C 3A 4C 4D 45 3E", "0x7E7 (2023)") +
                       "Base: from the iNES header: the PRG ROM at 0x8000\n"
                       "Text: 0x7D8 (2008) to 0x7EE (2030), ended by 00\n"
                       "Pointer: 0x1F20 (7968) to 0x7D8 (2008)  16le  base 0x7FF0  table "
                       "0x1F20-0x1F2F, 8 entries every 2 bytes\n"});
}

// 1 MiB of zeros after a line, with a base that gives the line the value 0: every place holds a
// pointer to it in every format, and pointers that share bytes are dropped before the list is
// cut to 1000 lines (one 32-bit value every 4 bytes: about a quarter of a million in all).
TEST(QuorvelPointerShapes, PointersThatShareBytesAreDroppedBeforeTheCap) {
  std::string rom(0x100000, '\0');
  rom.replace(0, 8, "\x60\x60\x60\x60\x60\x60\x60\x60");
  const Placed placed = placeLines(rom, 8, '\0');
  const CliSettings settings = cliSettings();
  TempDir dir;
  std::ofstream(dir.path() + "/zeros.bin", std::ios::binary) << rom;
  ProcessOptions options;
  options.directory = dir.path();
  // The list is long: its lines are looked for in the output, run as the other rows are run.
  std::vector<std::string> argv = toolCommand(settings);
  argv.insert(argv.end(), {"zeros.bin", "*rincess", "-autocaps", "P", "-pointers",
                           "-base", "m" + hexText(placed.starts[kPrincess]).substr(2)});
  const ProcessResult run = runProcess(argv, options);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string& out = run.out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 5 + 1000 + 1) << out.substr(0, 2000);
  // Of the first lines, no two share bytes: they are 4 bytes apart, each a 32-bit pointer.
  const std::string to = " to " + offsetText(placed.starts[kPrincess]) + "  32le  base -0x41\n";
  for (std::size_t k = 1; k <= 4; ++k) {
    const std::string line = withLineEnds("Pointer: " + offsetText(placed.end + 4 * k - 3) + to, settings);
    EXPECT_NE(out.find(line), std::string::npos) << k;
  }
  const std::size_t total = out.find("Pointers: ");
  ASSERT_NE(total, std::string::npos);
  const unsigned long long all = std::stoull(out.substr(total + 10));
  EXPECT_GT(all, 0x100000 / 4 - 1000);
  EXPECT_LE(all, 0x100000 / 4);
  EXPECT_NE(out.find(withLineEnds(" in all, the first 1000 shown.\n", settings), total), std::string::npos);
}

// Without a header, entries whose high bytes are alike also read high byte first one byte along:
// of the two readings of the same bytes with tables as long, the one aligned to its width wins,
// then the one low byte first.
TEST(QuorvelPointerShapes, OfTwoReadingsOfTheSameBytesTheAlignedOne) {
  std::string rom(0x3000, '\xFF');
  rom[0x9FF] = '\0';
  const Placed placed = placeLines(rom, 0xA00, '\0');
  const std::size_t table = 0x2100;
  for (std::size_t i = 0; i < kLines.size(); ++i) put16(rom, table + 2 * i, 0x4000 + static_cast<std::uint32_t>(placed.starts[i]));
  // The values share their high byte, 4A: read high byte first from the byte before each entry,
  // the table holds them all too, the first behind a 4A before the table. The two readings start
  // a byte apart, the misaligned one first.
  ASSERT_EQ(rom[table + 11], static_cast<char>(0x4A));
  rom[table - 1] = '\x4A';
  const std::string out = princessReport(placed.letters[kPrincess]) + textLine(placed, "00") +
                          "Pointer: " + offsetText(table + 2 * kPrincess) + " to " +
                          offsetText(placed.starts[kPrincess]) + "  16le  base 0x4000  table " +
                          hexText(table) + "-" + hexText(table + 11) + ", 6 entries every 2 bytes\n";
  std::vector<std::string> args = kPrincessArgs;
  args[0] = "rom.bin";
  args.insert(args.end(), {"-base", "4000"});
  checkCliCase({.name = "aligned", .args = args, .files = {{"rom.bin", rom}}, .out = out});
}

// "-all" counts the pointers of a record and of a line behind a speaker's byte.
TEST(QuorvelPointerShapes, ListsCountTheirPointers) {
  std::string rom = nesRom(4, 8);
  const std::size_t bank9 = 16 + 9 * 0x2000;
  rom[bank9 + 0x0FF] = '\0';
  const Placed placed = placeLines(rom, bank9 + 0x100, '\0',
                                   [](std::size_t i) { return std::string(1, static_cast<char>(0x70 + i % 3)); });
  const std::size_t table = bank9 + 0x1000;
  for (std::size_t i = 0; i < kLines.size(); ++i) put16(rom, table + 2 * i, 0xA000 + static_cast<std::uint32_t>(placed.starts[i] - bank9));
  checkCliCase({.name = "-all with speaker bytes",
                .args = {"rom.nes", "castle", "-all", "-pointers"},
                .files = {{"rom.nes", rom}},
                .out = kBanner +
                       "Base: from the iNES header: mapper 4 (MMC3), 8 KiB banks at 0x8000, 0xA000 or 0xC000, the last at 0xE000\n"
                       "1: " + offsetText(placed.letters[0] + 15) + "  pointers 1  \"" + "..elcome.to.the.castle....ur..ing.awai" + "\"\n" +
                       "2: " + offsetText(placed.letters[3] + 27) + "  pointers 1  \"" + "s.is.in.another.castle....hank.you.for" + "\"\n" +
                       "Occurrences: 2\n"});
}

}  // namespace
}  // namespace quorvel::testing
