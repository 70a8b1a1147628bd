// Runs the built tool from outside with "-pointers": generated ROMs whose scripts are listed by
// pointer tables in every format and stride, found the relative way and with bases given or
// told by a header (iNES, Game Boy, Game Boy Advance, SNES LoROM and HiROM), tables out of text
// order, decoys whose gaps only partly match, bad "-base" values, pipes, and "-pointers" with
// "-all", "-rank", "-16le", "-phrase" and "-tbl".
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
#include "support/scriptencoding.h"

namespace quorvel::testing {
namespace {

using namespace std::string_literals;

// Bytes from a fixed linear congruential generator, standing for code and graphics: 80 to FF,
// so that no two of them hold a pointer to the script (whose values' bytes are below 80) by
// chance, as a real ROM may.
std::string noise(std::size_t size, unsigned seed) {
  std::string bytes;
  for (std::size_t i = 0; i < size; ++i) {
    seed = seed * 1103515245 + 12345;
    bytes += static_cast<char>(0x80 | seed >> 16);
  }
  return bytes;
}

const std::vector<std::string> kLines = {
    "Welcome to the castle.", "Our King awaits.", "Hello, traveler!",
    "The Princess is in another castle.", "Thank you for playing!", "Come back soon.",
    "Where is the key?", "Goodbye!"};
constexpr std::size_t kPrincess = 3;  // the line searched for

struct Format {
  const char* name;
  std::size_t bytes;
  bool big;
};
const Format kFormats[] = {{"16le", 2, false}, {"16be", 2, true}, {"24le", 3, false},
                           {"24be", 3, true},  {"32le", 4, false}, {"32be", 4, true}};

void put(std::string& rom, std::size_t at, std::uint64_t value, const Format& f) {
  for (std::size_t i = 0; i < f.bytes; ++i) {
    rom[at + (f.big ? f.bytes - 1 - i : i)] = static_cast<char>(value >> (8 * i));
  }
}

// A ROM of noise with the script at `scriptAt` and a table of its lines at `tableAt`, in
// `order`, each entry `stride` bytes apart and holding offset + base; the rest of each record
// holds noise.
struct ScriptRom {
  std::string bytes;
  std::vector<std::size_t> starts;  // of the lines
  std::size_t tableAt = 0;
  std::size_t entryOfPrincess = 0;  // the entry that points at the line searched for
};

ScriptRom scriptRom(std::size_t size, std::size_t scriptAt, std::size_t tableAt,
                    const Format& format, std::size_t stride, std::int64_t base,
                    std::vector<std::size_t> order = {}) {
  ScriptRom rom;
  rom.bytes = noise(size, 7);
  rom.bytes[scriptAt - 1] = '\x60';  // the code before the script ends
  std::size_t at = scriptAt;
  for (const std::string& line : kLines) {
    rom.starts.push_back(at);
    const std::string text = scriptEncoded(line) + '\0';
    rom.bytes.replace(at, text.size(), text);
    at += text.size();
  }
  rom.bytes.replace(at, 16, std::string(16, '\0'));
  if (order.empty()) {
    for (std::size_t i = 0; i < kLines.size(); ++i) order.push_back(i);
  }
  rom.tableAt = tableAt;
  for (std::size_t k = 0; k < order.size(); ++k) {
    put(rom.bytes, tableAt + k * stride,
        static_cast<std::uint64_t>(static_cast<std::int64_t>(rom.starts[order[k]]) + base), format);
    if (order[k] == kPrincess) rom.entryOfPrincess = k;
  }
  return rom;
}

const std::string kPrincessInput = "  * 72 69 6E 63 65 73 73";
const std::string kPrincessRom = " 2F 4B 42 47 3C 3E 4C 4C";

// What the tool prints for "*rincess" -autocaps P -pointers on `rom`: the report, the base's
// source (when a header gave it), the text and the pointer line.
std::string princessReport(const ScriptRom& rom, const std::string& baseSource,
                           const std::string& format, std::size_t stride, std::int64_t base,
                           std::size_t entries, const std::string& mapping = "") {
  const std::size_t start = rom.starts[kPrincess];
  std::string out = kBanner + report(kPrincessInput, kPrincessRom, offsetText(start + 4)) + baseSource +
                    "Text: " + offsetText(start) + " to " + offsetText(start + 34) + ", ended by 00\n";
  const std::size_t width = format.substr(0, 2) == "16" ? 2 : format.substr(0, 2) == "24" ? 3 : 4;
  out += "Pointer: " + offsetText(rom.tableAt + rom.entryOfPrincess * stride) + " to " +
         offsetText(start) + "  " + format + "  base " +
         (base < 0 ? "-" + hexText(static_cast<std::uint64_t>(-base)) : hexText(static_cast<std::uint64_t>(base))) +
         (mapping.empty() ? "" : " (" + mapping + ")") + "  table " + hexText(rom.tableAt) + "-" + hexText(rom.tableAt + (entries - 1) * stride + width - 1) +
         ", " + std::to_string(entries) + " entries every " + std::to_string(stride) + " bytes\n";
  return out;
}

const std::vector<std::string> kPrincessArgs = {"rom.bin", "*rincess", "-autocaps", "P", "-pointers"};

// The relative way: every format at strides of its width, 7 and 16, with a base that the
// values of each width can hold; no header, no base given.
TEST(QuorvelPointers, RelativeWayFindsEveryFormatAndStride) {
  for (const Format& f : kFormats) {
    for (const std::size_t stride : {f.bytes, std::size_t{7}, std::size_t{16}}) {
      SCOPED_TRACE(std::string(f.name) + " stride " + std::to_string(stride));
      const std::int64_t base = f.bytes == 2 ? 0x6000 : f.bytes == 3 ? 0xC00000 : 0x08000000;
      const ScriptRom rom = scriptRom(0x3000, 0x900, 0x2100, f, stride, base);
      CliCase c{.name = "relative", .args = kPrincessArgs, .files = {{"rom.bin", rom.bytes}},
                .out = princessReport(rom, "", f.name, stride, base, kLines.size())};
      checkCliCase(c);
    }
  }
}

// With a base given, every place that holds the start's value is a pointer: in a table out of
// text order (which the relative way cannot see), and a lone one outside any table.
TEST(QuorvelPointers, BaseGivenFindsTablesInAnyOrder) {
  const Format f = kFormats[0];
  const std::vector<std::size_t> shuffled = {5, 3, 7, 0, 6, 2, 4, 1};
  ScriptRom rom = scriptRom(0x3000, 0x900, 0x2100, f, 2, -0x100, shuffled);
  CliCase relative{.name = "relative way misses it", .args = kPrincessArgs,
                   .files = {{"rom.bin", rom.bytes}},
                   .out = kBanner + report(kPrincessInput, kPrincessRom, offsetText(rom.starts[kPrincess] + 4)) +
                          "Text: " + offsetText(rom.starts[kPrincess]) + " to " +
                          offsetText(rom.starts[kPrincess] + 34) + ", ended by 00\nPointers: none found.\n"};
  checkCliCase(relative);
  std::vector<std::string> args = kPrincessArgs;
  args.insert(args.end(), {"-base", "m100"});
  CliCase given{.name = "a negative base", .args = args, .files = {{"rom.bin", rom.bytes}},
                .out = princessReport(rom, "", "16le", 2, -0x100, kLines.size())};
  checkCliCase(given);
  // A lone pointer far from the table: a line of its own, with no table.
  put(rom.bytes, 0x2800, rom.starts[kPrincess] - 0x100, f);
  given.files = {{"rom.bin", rom.bytes}};
  given.out += "Pointer: 0x2800 (10240) to " + offsetText(rom.starts[kPrincess]) + "  16le  base -0x100\n";
  checkCliCase(given);
}

// A decoy table of numbers whose gaps match the texts' only in their low bytes, or only the
// first gap: no pointer.
TEST(QuorvelPointers, DecoysWhoseGapsOnlyPartlyMatch) {
  ScriptRom rom = scriptRom(0x3000, 0x900, 0x2100, kFormats[0], 2, 0x7000);
  rom.bytes.replace(0x2100, 16, noise(16, 99));  // the real table goes
  const std::size_t s0 = rom.starts[kPrincess], s1 = rom.starts[kPrincess + 1],
                    s2 = rom.starts[kPrincess + 2];
  // Low bytes of the gaps right, the gaps 256 too long.
  put(rom.bytes, 0x2200, 0x4000, kFormats[0]);
  put(rom.bytes, 0x2202, 0x4000 + (s1 - s0) + 256, kFormats[0]);
  put(rom.bytes, 0x2204, 0x4000 + (s2 - s0) + 512, kFormats[0]);
  // The first gap right, the second not.
  put(rom.bytes, 0x2300, 0x5000, kFormats[4]);
  put(rom.bytes, 0x2304, 0x5000 + (s1 - s0), kFormats[4]);
  put(rom.bytes, 0x2308, 0x5000 + (s1 - s0) + (s2 - s1) + 1, kFormats[4]);
  CliCase c{.name = "decoys", .args = kPrincessArgs, .files = {{"rom.bin", rom.bytes}},
            .out = kBanner + report(kPrincessInput, kPrincessRom, offsetText(s0 + 4)) + "Text: " +
                   offsetText(s0) + " to " + offsetText(s0 + 34) + ", ended by 00\nPointers: none found.\n"};
  checkCliCase(c);
}

TEST(QuorvelPointers, HeadersTellTheBase) {
  struct Case {
    const char* name;
    std::size_t size, scriptAt, tableAt;
    Format format;
    std::int64_t base;  // of the script's bank
    std::string (*header)(std::string);
    const char* source;
    const char* mapping = "";  // what a header that maps in more than one way names
  };
  const Case cases[] = {
      {"iNES, 32 KiB of PRG ROM", 0x8010 + 0x2000, 0x1900, 0x3100, kFormats[0], 0x7FF0,
       [](std::string rom) {
         rom.replace(0, 16, "NES\x1A\x02\x01"s + std::string(10, '\0'));
         return rom;
       },
       "Base: from the iNES header: the PRG ROM at 0x8000\n"},
      {"iNES, MMC1's 16 KiB banks: the script in the third", 0x10010, 0x8900, 0x9100,
       kFormats[0], 0x8000 - 0x10 - 0x8000,
       [](std::string rom) {
         rom.replace(0, 16, "NES\x1A\x04\x00\x10"s + std::string(9, '\0'));
         return rom;
       },
       "Base: from the iNES header: mapper 1 (MMC1), 16 KiB banks at 0x8000 or 0xC000\n",
       "16 KiB bank 2 at 0x8000"},
      {"Game Boy, bank 2 at 0x4000", 0x10000, 0x8900, 0x9100, kFormats[0], 0x4000 - 0x8000,
       withGameBoyHeader,
       "Base: from the Game Boy header: bank 0 at 0x0000, the other 16 KiB banks at 0x4000\n"},
      {"Game Boy Advance", 0x4000, 0x900, 0x2100, kFormats[4], 0x08000000, withGbaHeader,
       "Base: from the Game Boy Advance header: the ROM at 0x8000000\n"},
      {"SNES LoROM, 24-bit pointers with the bank", 0x20000, 0x10900, 0x11100, kFormats[2],
       (0x02 << 16 | 0x8000) - 0x10000,
       [](std::string rom) { return withSnesHeader(rom, 0x7FC0, 0x20); },
       "Base: from the SNES header: LoROM, 32 KiB banks at 0x8000 from bank 0x00\n"},
      {"SNES LoROM, 16-bit pointers in the bank", 0x20000, 0x10900, 0x11100, kFormats[0],
       0x8000 - 0x10000,
       [](std::string rom) { return withSnesHeader(rom, 0x7FC0, 0x20); },
       "Base: from the SNES header: LoROM, 32 KiB banks at 0x8000 from bank 0x00\n"},
      {"SNES HiROM", 0x20000, 0x10900, 0x11100, kFormats[2], 0xC00000,
       [](std::string rom) { return withSnesHeader(rom, 0xFFC0, 0x21); },
       "Base: from the SNES header: HiROM, the ROM at 0xC00000\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptRom rom = scriptRom(c.size, c.scriptAt, c.tableAt, c.format, c.format.bytes, c.base);
    rom.bytes = c.header(rom.bytes);
    CliCase run{.name = c.name, .args = kPrincessArgs, .files = {{"rom.bin", rom.bytes}},
                .out = princessReport(rom, c.source, c.format.name, c.format.bytes, c.base,
                                      kLines.size(), c.mapping)};
    checkCliCase(run);
  }
}

const std::string kSmall = scriptRom(0x3000, 0x900, 0x2100, kFormats[0], 2, 0x6000).bytes;

const CliCase kPointerCases[] = {
    {.name = "a bad base",
     .args = {"rom.bin", "*rincess", "-pointers", "-base", "12G4"},
     .files = {{"rom.bin", kSmall}},
     .out = kBanner + "Error: Invalid \"-base\" argument \"12G4\": give hex digits (7FF0, "
                      "8000000), with m in front for a base below zero (m2000000), from "
                      "m8000000000000000 to FFFFFFFF.\n"s,
     .status = 1},
    {.name = "a base with a minus sign, which would be an option word",
     .args = {"rom.bin", "*rincess", "-pointers", "-base", "-7FF0"},
     .files = {{"rom.bin", kSmall}},
     .out = kBanner + "Error: Invalid \"-base\" argument \"-7FF0\": give hex digits (7FF0, "
                      "8000000), with m in front for a base below zero (m2000000), from "
                      "m8000000000000000 to FFFFFFFF.\n"s,
     .status = 1},
    {.name = "a base no pointer can hold",
     .args = {"rom.bin", "*rincess", "-pointers", "-base", "100000000"},
     .files = {{"rom.bin", kSmall}},
     .out = kBanner + "Error: Invalid \"-base\" argument \"100000000\": give hex digits (7FF0, "
                      "8000000), with m in front for a base below zero (m2000000), from "
                      "m8000000000000000 to FFFFFFFF.\n"s,
     .status = 1},
    {.name = "no base after -base",
     .args = {"rom.bin", "*rincess", "-pointers", "-base"},
     .files = {{"rom.bin", kSmall}},
     .out = kBanner + "Error: No base specified.\n"s,
     .status = 1},
    {.name = "-base without -pointers",
     .args = {"rom.bin", "*rincess", "-autocaps", "P", "-base", "6000"},
     .files = {{"rom.bin", kSmall}},
     .out = kBanner + "Warning: \"-base\" is ignored without \"-pointers\".\n" +
            report(kPrincessInput, kPrincessRom, "0x93D (2365)")},
    {.name = "a pipe cannot be read twice",
     .args = {"/dev/stdin", "*rincess", "-autocaps", "P", "-pointers"},
     .out = kBanner + "Warning: \"-pointers\" is ignored: the ROM is read from a pipe, which "
                      "cannot be read twice.\n" +
            report(kPrincessInput, kPrincessRom, "0x93D (2365)"),
     .input = kSmall,
     .needs = {Need::kDevicePaths}},
    {.name = "-rank without a base ranks as without -pointers, and the report finds the table",
     .args = {"rom.bin", "*rincess", "-autocaps", "P", "-rank", "-pointers"},
     .files = {{"rom.bin", kSmall}},
     .out = kBanner + "Warning: Without a base \"-rank\" cannot put the hits whose text has "
                      "pointers first: give \"-base\" (the report of one hit finds it).\n" +
            report(kPrincessInput, kPrincessRom, "0x93D (2365)") +
            "Hit: 1 of 1 in file order, score 2927\n"
            "Text: 0x939 (2361) to 0x95B (2395), ended by 00\n"
            "Pointer: 0x2106 (8454) to 0x939 (2361)  16le  base 0x6000  table 0x2100-0x210F, 8 "
            "entries every 2 bytes\n"},
    {.name = "-mktbl comes before the pointers",
     .args = {"rom.bin", "*rincess", "-autocaps", "P", "-mktbl", "-pointers", "-base", "6000"},
     .files = {{"rom.bin", kSmall}},
     .out = kBanner + report(kPrincessInput, kPrincessRom, "0x93D (2365)") +
            "Creating table... Done!\n"
            "Text: 0x939 (2361) to 0x95B (2395), ended by 00\n"
            "Pointer: 0x2106 (8454) to 0x939 (2361)  16le  base 0x6000  table 0x2100-0x210F, 8 "
            "entries every 2 bytes\n",
     .written = {{"rom.tbl", tableBlock('A', 0x20) + tableBlock('a', 0x3A)}}},
    {.name = "a base of more than 16 digits, zeros in front",
     .args = {"rom.bin", "*rincess", "-autocaps", "P", "-pointers", "-base",
              "00000000000000006000"},
     .files = {{"rom.bin", kSmall}},
     .out = kBanner + report(kPrincessInput, kPrincessRom, "0x93D (2365)") +
            "Text: 0x939 (2361) to 0x95B (2395), ended by 00\n"
            "Pointer: 0x2106 (8454) to 0x939 (2361)  16le  base 0x6000  table 0x2100-0x210F, 8 "
            "entries every 2 bytes\n"},
    {.name = "-all without a base",
     .args = {"rom.bin", "Princess", "-phrase", "-all", "-pointers"},
     .files = {{"rom.bin", kSmall}},
     .out = kBanner + "Warning: Without a base \"-all\" cannot count the pointers of every hit: "
                      "give \"-base\" (the report of one hit finds it).\n"
                      "1: 0x93D (2365)  \"..traveler..The.Princess.is.in.another.c\"\n"
                      "Occurrences: 1\n"s},
};

TEST_P(CliCaseTest, Run) { checkCliCase(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Pointers, CliCaseTest, ::testing::ValuesIn(kPointerCases), cliCaseName);

}  // namespace
}  // namespace quorvel::testing

namespace quorvel::testing {
namespace {

// The script, and a copy of its lines elsewhere that nothing points at, amid more English: its
// hit reads better, but the hit in the script has a pointer.
std::string twoCopies() {
  ScriptRom rom = scriptRom(0x3000, 0x900, 0x2100, kFormats[0], 2, 0x6000);
  const std::string copy = scriptEncoded("and then the old man said that the Princess is in another "
                                  "castle and that she is there at the east") + '\0';
  rom.bytes.replace(0x1800, 0x100, std::string(0x100, '\0'));
  rom.bytes.replace(0x1800, copy.size(), copy);
  return rom.bytes;
}

TEST(QuorvelPointers, ListsAndRanksWithTheirCounts) {
  const std::string rom = twoCopies();
  CliCase all{.name = "-all with a base: the count of each hit's text",
              .args = {"rom.bin", "*rincess", "-autocaps", "P", "-all", "-pointers", "-base", "6000"},
              .files = {{"rom.bin", rom}},
              .out = kBanner +
                     "1: 0x93D (2365)  pointers 1  \"..traveler..The.Princess.is.in.another.c\"\n"
                     "2: 0x1823 (6179)  pointers 0  \"n.said.that.the.Princess.is.in.another.c\"\n"
                     "Occurrences: 2\n"s};
  checkCliCase(all);
  // The copy reads better and ranks first; with the pointers counted, the script's hit, which
  // has one, ranks first, each with the score it had.
  CliCase ranked{.name = "-rank without -pointers: the better read first",
                 .args = {"rom.bin", "*rincess", "-autocaps", "P", "-all", "-rank"},
                 .files = {{"rom.bin", rom}},
                 .out = kBanner + "2: 0x1823 (6179)  score 3359  \"n.said.that.the.Princess.is.in.another.c\"\n"
                        "1: 0x93D (2365)  score 2927  \"..traveler..The.Princess.is.in.another.c\"\n"
                        "Occurrences: 2\n"s};
  checkCliCase(ranked);
  CliCase pointed = ranked;
  pointed.name = "-rank with -pointers: the one with a pointer first, scores unchanged";
  pointed.args.insert(pointed.args.end(), {"-pointers", "-base", "6000"});
  pointed.out = kBanner + "1: 0x93D (2365)  score 2927  pointers 1  "
                "\"..traveler..The.Princess.is.in.another.c\"\n"
                "2: 0x1823 (6179)  score 3359  pointers 0  "
                "\"n.said.that.the.Princess.is.in.another.c\"\n"
                "Occurrences: 2\n"s;
  checkCliCase(pointed);
  CliCase best = pointed;
  best.name = "-rank with -pointers reports the best hit with pointers";
  best.args = {"rom.bin", "*rincess", "-autocaps", "P", "-rank", "-pointers", "-base", "6000"};
  best.out = kBanner + report(kPrincessInput, kPrincessRom, "0x93D (2365)") +
             "Hit: 1 of 2 in file order, score 2927\n"
             "Text: 0x939 (2361) to 0x95B (2395), ended by 00\n"
             "Pointer: 0x2106 (8454) to 0x939 (2361)  16le  base 0x6000  table 0x2100-0x210F, 8 "
             "entries every 2 bytes\n";
  checkCliCase(best);
}

TEST(QuorvelPointers, WithOtherModes) {
  // 16-bit text: each code 01xx, the end code 0000, a table of 16-bit values at base 0x8000.
  std::string wide = noise(0x3000, 7);
  std::vector<std::size_t> starts;
  std::size_t at = 0x900;
  wide[at - 1] = wide[at - 2] = '\x60';
  for (const std::string& line : kLines) {
    starts.push_back(at);
    for (const char c : scriptEncoded(line)) {
      wide[at++] = c;
      wide[at++] = '\x01';
    }
    wide[at++] = '\0';
    wide[at++] = '\0';
  }
  wide.replace(at, 16, std::string(16, '\0'));
  for (std::size_t k = 0; k < starts.size(); ++k) put(wide, 0x2100 + 2 * k, starts[k] + 0x8000, kFormats[0]);
  CliCase c{.name = "16-bit text",
            .args = {"rom.bin", "*rincess", "-16le", "-autocaps", "P", "-pointers"},
            .files = {{"rom.bin", wide}},
            .out = kBanner +
                   report("    *   72   69   6E   63   65   73   73",
                          " 2F01 4B01 4201 4701 3C01 3E01 4C01 4C01", "0x97A (2426)") +
                   "Text: 0x972 (2418) to 0x9B6 (2486), ended by 0000\n"
                   "Pointer: 0x2106 (8454) to 0x972 (2418)  16le  base 0x8000  table "
                   "0x2100-0x210F, 8 entries every 2 bytes\n"};
  checkCliCase(c);

  // A phrase through a table whose end code is "/00" and that holds the blank; the second hit
  // chosen with -disp, in the copy nothing points at.
  const std::string rom = twoCopies();
  CliCase phrase{.name = "-phrase, -tbl and -disp",
                 .args = {"rom.bin", "Princess", "-phrase", "-tbl", "game.tbl", "-disp", "2",
                          "-pointers", "-base", "6000"},
                 .files = {{"rom.bin", rom}, {"game.tbl", "5F= \n/00\n"}},
                 .out = kBanner + report("  P  r  i  n  c  e  s  s", " 2F 4B 42 47 3C 3E 4C 4C",
                                         "0x1823 (6179)") +
                        "Text: 0x1800 (6144) to 0x1862 (6242), ended by 00\n"
                        "Pointers: none found.\n"};
  checkCliCase(phrase);
}

}  // namespace
}  // namespace quorvel::testing

namespace quorvel::testing {
namespace {

// The README's worked example, on the ROM examples/make_script.sh writes.
TEST(QuorvelPointers, TheReadmeExample) {
  std::ifstream in(QUORVEL_SOURCE_DIR "/examples/script.nes", std::ios::binary);
  const std::string rom{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_EQ(rom.size(), 40976u);
  checkCliCase({.name = "the header's base",
                .args = {"script.nes", "*rincess", "-autocaps", "P", "-pointers"},
                .files = {{"script.nes", rom}},
                .out = kBanner + report(kPrincessInput, kPrincessRom, "0x815 (2069)") +
                       "Base: from the iNES header: the PRG ROM at 0x8000\n"
                       "Text: 0x811 (2065) to 0x833 (2099), ended by 00\n"
                       "Pointer: 0x1F26 (7974) to 0x811 (2065)  16le  base 0x7FF0  table "
                       "0x1F20-0x1F2F, 8 entries every 2 bytes\n"});
  checkCliCase({.name = "without the header, the relative way",
                .args = {"script.bin", "*rincess", "-autocaps", "P", "-pointers"},
                .files = {{"script.bin", rom.substr(16)}},
                .out = kBanner + report(kPrincessInput, kPrincessRom, "0x805 (2053)") +
                       "Text: 0x801 (2049) to 0x823 (2083), ended by 00\n"
                       "Pointer: 0x1F16 (7958) to 0x801 (2049)  16le  base 0x8000  table "
                       "0x1F10-0x1F1F, 8 entries every 2 bytes\n"});
  checkCliCase({.name = "the counts of -all",
                .args = {"script.nes", "castle", "-all", "-pointers"},
                .files = {{"script.nes", rom}},
                .out = kBanner +
                       "Base: from the iNES header: the PRG ROM at 0x8000\n"
                       "1: 0x7E7 (2023)  pointers 1  \"..elcome.to.the.castle...ur..ing.await\"\n"
                       "2: 0x82C (2092)  pointers 1  \"s.is.in.another.castle...hank.you.for.\"\n"
                       "Occurrences: 2\n"s});
}

}  // namespace
}  // namespace quorvel::testing

namespace quorvel::testing {
namespace {

// Kana in gojūon order from 10, lines ended by 00 and listed by a table of 16-bit values: the
// text is told by the alphabet's members alone, with no blank between words.
TEST(QuorvelPointers, KanaThroughAnAlphabet) {
  const std::u32string order =
      U"あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん";
  auto kana = [&](const std::u32string& text) {
    std::string bytes;
    for (const char32_t c : text) bytes += static_cast<char>(0x10 + order.find(c));
    return bytes + '\0';
  };
  std::string rom = noise(0x3000, 11);
  const std::u32string lines[] = {U"おはよう", U"こんにちは", U"さようなら", U"またあした", U"おやすみ"};
  std::vector<std::size_t> starts;
  std::size_t at = 0x900;
  for (const std::u32string& line : lines) {
    starts.push_back(at);
    const std::string bytes = kana(line);
    rom.replace(at, bytes.size(), bytes);
    at += bytes.size();
  }
  for (std::size_t k = 0; k < starts.size(); ++k) put(rom, 0x2100 + 2 * k, starts[k] + 0x8000, kFormats[0]);
  checkCliCase({.name = "hiragana",
                .args = {"rom.bin", "こんにちは", "-alphabet", "hiragana", "-pointers"},
                .files = {{"rom.bin", rom}},
                .out = kBanner + report(" こ ん に ち は", " 19 3D 25 20 29", "0x905 (2309)") +
                       "Text: 0x905 (2309) to 0x90A (2314), ended by 00\n"
                       "Pointer: 0x2102 (8450) to 0x905 (2309)  16le  base 0x8000  table "
                       "0x2100-0x2109, 5 entries every 2 bytes\n"});
}

}  // namespace
}  // namespace quorvel::testing
