// Runs the built tool from outside with "-unpack": text in the compressed streams of the GBA-like
// ROM of examples/ and of ROMs made here, reported with its stream, listed, ranked, made into a
// table and read through one, in 16-bit units, as a phrase and in a font out of order; in the
// files of a folder and of a disc image; and what a pipe or an image with no file system cannot
// give.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "support/cli_case.h"
#include "support/cli_rom.h"
#include "support/discimage.h"
#include "support/streamencode.h"

namespace quorvel::testing {
namespace {

using namespace std::string_literals;

std::string gbaRom() {
  std::ifstream in(QUORVEL_SOURCE_DIR "/examples/gba.gba", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string text(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }
Bytes bytes(const std::string& text) { return {text.begin(), text.end()}; }

// 0x100 bytes of filler, then `stream` at 0x100 and filler after it to a 4-byte boundary.
std::string romWith(const Bytes& stream) {
  std::string rom(0x100, '\xEE');
  rom += text(stream);
  rom.append(0x40 - rom.size() % 4, '\xEE');
  return rom;
}

// The example's first hit, and the stream lines of its five.
const std::string kPrincess = report("  * 72 69 6E 63 65 73 73", " 10 2C 23 28 1D 1F 2D 2D",
                                     "0x800 (2048)");
const std::string kFirstStream = "Stream: LZ10, 82 bytes to 85; the hit at 0x4 (4)\n";
const std::string kList =
    "1: 0x800 (2048) LZ10+0x4 (4)  \"The.Princess.is.in.another.c\"\n"
    "2: 0x800 (2048) LZ10+0x40 (64)  \"ave.knight..The.Princess.thanks.you..\"\n"
    "3: 0x854 (2132) LZ11+0x13 (19)  \"t.now..says.the.Princess..for.the.road.n\"\n"
    "4: 0x8A4 (2212) RLE+0x0 (0)  \"Princess.Lina...........\"\n"
    "5: 0x8E8 (2280) Huffman+0xD (13)  \"Long.ago.the.Princess.of.the.northern\"\n"
    "Occurrences: 5\n";
const std::string kTable = tableBlock('A', 0x01) + tableBlock('a', 0x1B);

// The text in ASCII, in 16-bit little-endian units, and in a font of its own letters.
const std::string kStory = "Long ago the Princess hid the crown in the cave";
const std::string kWide = [] {
  std::string wide;
  for (const char c : kStory) wide += std::string(1, c) + '\0';
  return wide;
}();

const CliCase kUnpackCases[] = {
    {.name = "without unpacking only the literal bytes of the RLE stream hold the word",
     .args = {"gba.gba", "*rincess", "-autocaps", "P", "-all"},
     .files = {{"gba.gba", gbaRom()}},
     .out = kBanner + "1: 0x8A9 (2217)  \"ac.old.....v...LPrincess.Lina..KKnight.R\"\n"
                      "Occurrences: 1\n"},
    {.name = "the first hit is in a stream, reported at the stream's offset",
     .args = {"gba.gba", "*rincess", "-autocaps", "P", "-unpack"},
     .files = {{"gba.gba", gbaRom()}},
     .out = kBanner + kPrincess + kFirstStream},
    {.name = "every hit listed at its stream with its place in the data",
     .args = {"gba.gba", "*rincess", "-autocaps", "P", "-unpack", "-all"},
     .files = {{"gba.gba", gbaRom()}},
     .out = kBanner + kList},
    {.name = "a table made of a hit in a stream",
     .args = {"gba.gba", "*rincess", "-autocaps", "P", "-unpack", "-disp", "3", "-mktbl"},
     .files = {{"gba.gba", gbaRom()}},
     .out = kBanner +
            report("  * 72 69 6E 63 65 73 73", " 10 2C 23 28 1D 1F 2D 2D", "0x854 (2132)") +
            "Stream: LZ11, 77 bytes to 85; the hit at 0x13 (19)\nCreating table... Done!\n",
     .written = {{"gba.tbl", kTable}}},
    {.name = "the list through a table",
     .args = {"gba.gba", "*rincess", "-autocaps", "P", "-unpack", "-all", "-tbl", "gba.tbl"},
     .files = {{"gba.gba", gbaRom()}, {"gba.tbl", kTable}},
     .out = kBanner + kList},
    {.name = "the hits of streams ranked",
     .args = {"gba.gba", "*rincess", "-autocaps", "P", "-unpack", "-rank", "-all"},
     .files = {{"gba.gba", gbaRom()}},
     .out = kBanner +
            "1: 0x800 (2048) LZ10+0x4 (4)  score 4336  \"The.Princess.is.in.another.c\"\n"
            "5: 0x8E8 (2280) Huffman+0xD (13)  score 3568  "
            "\"Long.ago.the.Princess.of.the.northern\"\n"
            "3: 0x854 (2132) LZ11+0x13 (19)  score 2736  "
            "\"t.now..says.the.Princess..for.the.road.n\"\n"
            "2: 0x800 (2048) LZ10+0x40 (64)  score 2541  "
            "\"ave.knight..The.Princess.thanks.you..\"\n"
            "4: 0x8A4 (2212) RLE+0x0 (0)  score 476  \"Princess.Lina...........\"\n"
            "Occurrences: 5\n"},
    {.name = "the second best hit reported with its stream",
     .args = {"gba.gba", "*rincess", "-autocaps", "P", "-unpack", "-rank", "-disp", "2"},
     .files = {{"gba.gba", gbaRom()}},
     .out = kBanner +
            report("  * 72 69 6E 63 65 73 73", " 10 2C 23 28 1D 1F 2D 2D", "0x8E8 (2280)") +
            "Stream: Huffman, 100 bytes to 87; the hit at 0xD (13)\n"
            "Hit: 5 of 5 in file order, score 3568\n"},
    {.name = "the pointer to the stream's start, under the header's base",
     .args = {"gba.gba", "*rincess", "-autocaps", "P", "-unpack", "-pointers"},
     .files = {{"gba.gba", gbaRom()}},
     .out = kBanner + kPrincess + kFirstStream +
            "Base: from the Game Boy Advance header: the ROM at 0x8000000\n"
            "Pointer: 0x3E0 (992) to 0x800 (2048)  32le  base 0x8000000\n"},
    {.name = "the pointers to each hit's stream counted in the list",
     .args = {"gba.gba", "*rincess", "-autocaps", "P", "-unpack", "-pointers", "-all"},
     .files = {{"gba.gba", gbaRom()}},
     .out = kBanner + "Base: from the Game Boy Advance header: the ROM at 0x8000000\n"
            "1: 0x800 (2048) LZ10+0x4 (4)  pointers 1  \"The.Princess.is.in.another.c\"\n"
            "2: 0x800 (2048) LZ10+0x40 (64)  pointers 1  \"ave.knight..The.Princess.thanks.you..\"\n"
            "3: 0x854 (2132) LZ11+0x13 (19)  pointers 1  "
            "\"t.now..says.the.Princess..for.the.road.n\"\n"
            "4: 0x8A4 (2212) RLE+0x0 (0)  pointers 1  \"Princess.Lina...........\"\n"
            "5: 0x8E8 (2280) Huffman+0xD (13)  pointers 1  "
            "\"Long.ago.the.Princess.of.the.northern\"\n"
            "Occurrences: 5\n"},
    {.name = "without a base a stream's pointers are not searched for",
     .args = {"story.gba", "rincess", "-unpack", "-pointers"},
     .files = {{"story.gba", romWith(compressLz(bytes(kStory), false))}},
     .out = kBanner + report(" 72 69 6E 63 65 73 73", " 72 69 6E 63 65 73 73", "0x100 (256)") +
            "Stream: LZ10, 49 bytes to 47; the hit at 0xE (14)\n"
            "Warning: The pointers to a stream are searched for under a base: give \"-base\" (a "
            "Game Boy Advance header gives 8000000).\n"},
    {.name = "no hit past the last",
     .args = {"gba.gba", "*rincess", "-autocaps", "P", "-unpack", "-disp", "6"},
     .files = {{"gba.gba", gbaRom()}},
     .out = kBanner + "String not found!\n"},
    {.name = "16-bit units in a stream's data",
     .args = {"wide.gba", "Princess", "-16le", "-unpack"},
     .files = {{"wide.gba", romWith(compressLz(bytes(kWide), true))}},
     .out = kBanner + "Warning: Mixing cases may yield inaccurate results.\n" +
            report("   50   72   69   6E   63   65   73   73",
                   " 5000 7200 6900 6E00 6300 6500 7300 7300", "0x100 (256)") +
            "Stream: LZ11, 73 bytes to 94; the hit at 0x1A (26)\n"},
    {.name = "a phrase in a stream's data",
     .args = {"story.gba", "the Princess hid", "-phrase", "-unpack"},
     .files = {{"story.gba", romWith(compressLz(bytes(kStory), false))}},
     .out = kBanner +
            report("  t  h  e     P  r  i  n  c  e  s  s     h  i  d",
                   " 74 68 65 20 50 72 69 6E 63 65 73 73 20 68 69 64", "0x100 (256)") +
            "Stream: LZ10, 49 bytes to 47; the hit at 0x9 (9)\n"},
    {.name = "a font out of order in a stream's data",
     .args = {"story.gba", "Princess", "-anyorder", "-unpack"},
     .files = {{"story.gba", romWith(*compressHuffman(bytes(kStory), false))}},
     .out = kBanner + report("  P  r  i  n  c  e  s  s", " 50 72 69 6E 63 65 73 73", "0x100 (256)") +
            "Stream: Huffman, 64 bytes to 47; the hit at 0xD (13)\n"},
};

// The story packed at 0x100 of a file of a folder and of a disc, and as it is in another file.
const std::string kPacked = romWith(compressLz(bytes(kStory), false));
const DiscLayout kDisc = isoImage({{"/GAME/STORY.BIN", kPacked}, {"/GAME/PLAIN.BIN", kStory}});

const CliCase kUnpackInputCases[] = {
    {.name = "the streams of each file of a folder",
     .args = {"game", "rincess", "-unpack", "-all"},
     .files = {{"game/", ""}, {"game/a.gba", kPacked}, {"game/b.bin", kStory}},
     .out = kBanner + "1: a.gba 0x100 (256) LZ10+0xE (14)  \".ong.ago.the..rincess.hid.the.crown.i\"\n"
                      "2: b.bin 0xE (14)  \".ong.ago.the..rincess.hid.the.crown.i\"\n"
                      "Occurrences: 2\n"},
    {.name = "the streams of each file of a disc image",
     .args = {"disc.iso", "rincess", "-unpack"},
     .files = {{"disc.iso", kDisc.image}},
     .out = kBanner + report(" 72 69 6E 63 65 73 73", " 72 69 6E 63 65 73 73", "0xA100 (41216)") +
            "File: /GAME/STORY.BIN at 0x100 (256)\n"
            "Stream: LZ10, 49 bytes to 47; the hit at 0xE (14)\n"},
    {.name = "the streams of a disc's files listed",
     .args = {"disc.iso", "rincess", "-unpack", "-all"},
     .files = {{"disc.iso", kDisc.image}},
     .out = kBanner +
            "1: 0xA100 (41216) /GAME/STORY.BIN 0x100 (256) LZ10+0xE (14)  "
            "\".ong.ago.the..rincess.hid.the.crown.i\"\n"
            "2: 0xA80E (43022) /GAME/PLAIN.BIN 0xE (14)  \"...ong.ago.the..rincess.hid.the.crown.i\"\n"
            "Occurrences: 2\n"},
    {.name = "the streams of a raw image's files",
     .args = {"disc.bin", "rincess", "-unpack", "-all"},
     .files = {{"disc.bin", rawImage(kDisc.image, RawMode::kMode1)}},
     .out = kBanner +
            "1: 0xB8D0 (47312) /GAME/STORY.BIN 0x100 (256) LZ10+0xE (14)  "
            "\".ong.ago.the..rincess.hid.the.crown.i\"\n"
            "2: 0xC10E (49422) /GAME/PLAIN.BIN 0xE (14)  \"...ong.ago.the..rincess.hid.the.crown.i\"\n"
            "Occurrences: 2\n"},
    {.name = "an image with no file system is searched as it is",
     .args = {"disc.bin", "rincess", "-unpack"},
     .files = {{"disc.bin", rawImage(kPacked + std::string(40 * 2048, '\0'), RawMode::kMode1)}},
     .out = kBanner +
            "Warning: The image holds no ISO-9660 file system: \"-unpack\" looks for streams in "
            "the files of one, so its bytes are searched as they are.\n"
            "String not found!\n"},
    {.name = "a pipe's streams cannot be read by offset",
     .args = {"/dev/stdin", "rincess", "-unpack"},
     .out = kBanner +
            "Warning: \"-unpack\" is ignored: the ROM is read from a pipe, whose streams cannot be "
            "read by offset.\n"
            "String not found!\n",
     .input = kPacked,
     .needs = {Need::kDevicePaths}},
};

TEST_P(CliCaseTest, Run) { checkCliCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Unpack, CliCaseTest, ::testing::ValuesIn(kUnpackCases), cliCaseName);
INSTANTIATE_TEST_SUITE_P(UnpackInputs, CliCaseTest, ::testing::ValuesIn(kUnpackInputCases),
                         cliCaseName);

}  // namespace
}  // namespace quorvel::testing
