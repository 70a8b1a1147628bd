// Runs the built tool from outside on disc images at their edges: read errors while an image is
// told and its file system read, files whose extents overlap, Joliet trees that leave files
// out, Mode 2 Form 2 files, data tracks after audio, and cue sheets that must be refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/cli_case.h"
#include "support/cli_rom.h"
#include "support/discimage.h"

namespace quorvel::testing {
namespace {

using namespace std::string_literals;

std::string offsetText(std::size_t offset) {
  char text[48];
  std::snprintf(text, sizeof text, "0x%zX (%zu)", offset, offset);
  return text;
}

// "*ello" over ASCII text: the report of "Hello" or "Jello" at `offset`, with the lines after it.
std::string elloReport(char first, std::size_t offset, const std::string& after = "") {
  char rom[8];
  std::snprintf(rom, sizeof rom, " %02X", static_cast<unsigned char>(first));
  return "Input:  * 65 6C 6C 6F\nROM:  "s + rom + " 65 6C 6C 6F\nOffset: " + offsetText(offset) +
         "\n" + after;
}

std::string fileLine(const std::string& path, std::size_t offset) {
  return "File: " + path + " at " + offsetText(offset) + "\n";
}

std::string sectorLine(std::size_t sector, std::size_t byte) {
  return "Sector: " + std::to_string(sector) + ", byte " + offsetText(byte) + "\n";
}

// `text` at byte `at` of `size` zeros.
std::string holding(std::size_t size, std::size_t at, const std::string& text) {
  std::string bytes(size, '\0');
  bytes.replace(at, text.size(), text);
  return bytes;
}

// strace options that fail the `nth` read of the file `path` with EIO, and every one after it
// (the C library may read a block again after a failed read ahead of a seek).
std::vector<std::string> failedRead(const std::string& path, int nth) {
  return {"-P", path, "-e", "inject=read:error=EIO:when=" + std::to_string(nth) + "+"};
}

// An ISO image with "Hello" in a file, and the same as raw Mode 1 sectors.
const DiscLayout kIso = isoImage({{"/DATA/EV001.BIN", holding(3000, 1699, "Hello")}});
const std::string kRawIso = rawImage(kIso.image, RawMode::kMode1);
const std::string kSheet = "FILE \"disc.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n";
const std::string kEio = "Copying ROM into RAM: Input/output error\n";

// A read error while the tool tells what a file is, or reads the file system of an image, is
// that error with status 1: never a plain file searched in its place, nor an image without
// its files. (The reads of the image: the first sector's header, the volume descriptor at
// block 16 to tell an ISO image, then that descriptor and the directories for its files.)
const CliCase kReadErrorCases[] = {
    {.name = "a raw image whose first read fails is not searched as a plain file",
     .args = {"game.bin", "*ello"},
     .files = {{"game.bin", kRawIso}},
     .out = kBanner,
     .err = kEio,
     .status = 1,
     .strace = failedRead("game.bin", 1),
     .needs = {Need::kSyscallInjection}},
    {.name = "an ISO image whose volume descriptor cannot be read to tell its kind",
     .args = {"game.iso", "*ello"},
     .files = {{"game.iso", kIso.image}},
     .out = kBanner,
     .err = kEio,
     .status = 1,
     .strace = failedRead("game.iso", 2),
     .needs = {Need::kSyscallInjection}},
    {.name = "an ISO image whose volume descriptor cannot be read for its file system",
     .args = {"game.iso", "*ello"},
     .files = {{"game.iso", kIso.image}},
     .out = kBanner,
     .err = kEio,
     .status = 1,
     .strace = failedRead("game.iso", 3),
     .needs = {Need::kSyscallInjection}},
    {.name = "an ISO image whose root directory cannot be read",
     .args = {"game.iso", "*ello"},
     .files = {{"game.iso", kIso.image}},
     .out = kBanner,
     .err = kEio,
     .status = 1,
     .strace = failedRead("game.iso", 4),
     .needs = {Need::kSyscallInjection}},
    {.name = "the data file of a cue sheet whose volume descriptor cannot be read",
     .args = {"disc.cue", "*ello"},
     .files = {{"disc.cue", kSheet}, {"disc.bin", kRawIso}},
     .out = kBanner,
     .err = "disc.bin: Input/output error\n",
     .status = 1,
     .strace = failedRead("disc.bin", 2),
     .needs = {Need::kSyscallInjection}},
    {.name = "with every read there, the same image names its file",
     .args = {"game.iso", "*ello"},
     .files = {{"game.iso", kIso.image}},
     .out = kBanner + elloReport('H', kIso.firstBlock[0] * 2048 + 1699,
                                 fileLine("/DATA/EV001.BIN", 1699)),
     .strace = failedRead("game.iso", 100),
     .needs = {Need::kSyscallInjection}},
};

// An archive listed beside a file it holds: "Jello" in its first block, "Hello" in the member
// (its second block), and "Hello" in the same block past the member's end.
const std::string kPack =
    holding(2048, 10, "Jello") + holding(2048, 20, "Hello").replace(500, 5, "Hello");
const DiscLayout kArchive = isoImage(
    {{"/PACK.BIN", kPack}, {"/PACK/A.DAT", kPack.substr(2048, 100), 0, "/PACK.BIN", 1}});
// A Joliet tree that leaves a file out, and one whose root lies off the disc.
const DiscLayout kLeftOut = isoImage(
    {{"/Movie/Intro.str", "intro"}, {"/Hidden.bin", holding(50, 7, "Hello"), 0, "", 0, true}},
    true);
const DiscLayout kJoliet = isoImage({{"/Movie/Intro.str", holding(50, 7, "Hello")}}, true);
const std::string kJolietOffTheDisc = [] {
  std::string image = kJoliet.image;
  for (int i = 0; i < 4; ++i) image[17 * 2048 + 156 + 2 + i] = static_cast<char>(0x7F);
  return image;
}();

const CliCase kFileNameCases[] = {
    {.name = "an archive's byte outside its members names the archive",
     .args = {"game.iso", "*ello", "-disp", "3"},
     .files = {{"game.iso", kArchive.image}},
     .out = kBanner + elloReport('H', (kArchive.firstBlock[0] + 1) * 2048 + 500,
                                 fileLine("/PACK.BIN", 2048 + 500))},
    {.name = "a member's byte names the member, the innermost file",
     .args = {"game.iso", "*ello", "-disp", "2"},
     .files = {{"game.iso", kArchive.image}},
     .out = kBanner + elloReport('H', (kArchive.firstBlock[0] + 1) * 2048 + 20,
                                 fileLine("/PACK/A.DAT", 20))},
    {.name = "a file the Joliet tree leaves out is named by the primary tree",
     .args = {"game.iso", "*ello"},
     .files = {{"game.iso", kLeftOut.image}},
     .out = kBanner + elloReport('H', kLeftOut.firstBlock[1] * 2048 + 7,
                                 fileLine("/HIDDEN.BIN", 7))},
    {.name = "a Joliet tree that cannot be read: the primary tree's names, no warning",
     .args = {"game.iso", "*ello"},
     .files = {{"game.iso", kJolietOffTheDisc}},
     .out = kBanner + elloReport('H', kJoliet.firstBlock[0] * 2048 + 7,
                                 fileLine("/MOVIE/INTRO.STR", 7))},
};

// A disc of Mode 2 sectors whose file /XA/MUSIC.XA has two Form 2 sectors: "Hello" at byte
// 2,100 of the first and 2,200 of the second (both past the 2,048 bytes the file system counts a
// sector), "Jello" at byte 52 of the second (2,048 + 52 = 2,100 would be the first one's place).
const DiscLayout kXa = isoImage({{"/XA/MUSIC.XA", std::string(2 * 2048, 'm')}});
const std::size_t kMusic = kXa.firstBlock[0];
const std::string kXaImage = [] {
  std::string image;
  for (std::size_t block = 0; block * 2048 < kXa.image.size(); ++block) {
    std::string data = kXa.image.substr(block * 2048, 2048);
    if (block == kMusic) {
      image += rawSector(block, RawMode::kMode2Form2, holding(2324, 2100, "Hello"));
    } else if (block == kMusic + 1) {
      image += rawSector(block, RawMode::kMode2Form2,
                         holding(2324, 52, "Jello").replace(2200, 5, "Hello"));
    } else {
      image += rawSector(block, RawMode::kMode2Form1, data);
    }
  }
  return image;
}();
std::size_t xaOffset(std::size_t sector, std::size_t byte) { return sector * 2352 + 24 + byte; }


// A disc whose first track is 150 sectors of audio: the data track's file system is at its own
// start + 16, its records counted from the disc's start.
const DiscLayout kAfterAudio =
    isoImage({{"/DATA/EV001.BIN", holding(3000, 1699, "Hello")}}, false, {}, 150);
const std::string kAfterAudioBin =
    std::string(150 * 2352, 'x') + rawImage(kAfterAudio.image, RawMode::kMode1, 150);
const std::string kAfterAudioSheet =
    "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
    "  TRACK 02 MODE1/2352\n    INDEX 01 00:02:00\n";

const CliCase kRawCases[] = {
    {.name = "a Form 2 sector's byte past 2048 names its file",
     .args = {"game.bin", "*ello", "-disp", "3"},
     .files = {{"game.bin", kXaImage}},
     .out = kBanner + elloReport('H', xaOffset(kMusic + 1, 2200),
                                 sectorLine(kMusic + 1, 2200) +
                                     fileLine("/XA/MUSIC.XA", 2324 + 2200))},
    {.name = "the first of two places that once shared an offset",
     .args = {"game.bin", "*ello"},
     .files = {{"game.bin", kXaImage}},
     .out = kBanner + elloReport('H', xaOffset(kMusic, 2100),
                                 sectorLine(kMusic, 2100) + fileLine("/XA/MUSIC.XA", 2100))},
    {.name = "the second of two places that once shared an offset",
     .args = {"game.bin", "*ello", "-disp", "2"},
     .files = {{"game.bin", kXaImage}},
     .out = kBanner + elloReport('J', xaOffset(kMusic + 1, 52),
                                 sectorLine(kMusic + 1, 52) +
                                     fileLine("/XA/MUSIC.XA", 2324 + 52))},
    {.name = "a cue sheet whose data track follows audio names the files of its file system",
     .args = {"disc.cue", "*ello"},
     .files = {{"disc.cue", kAfterAudioSheet}, {"disc.bin", kAfterAudioBin}},
     .out = kBanner + elloReport('H', (150 + kAfterAudio.firstBlock[0]) * 2352 + 16 + 1699,
                                 sectorLine(150 + kAfterAudio.firstBlock[0], 1699) +
                                     fileLine("/DATA/EV001.BIN", 1699))},
};

// A sheet of `tracks` one-sector tracks in one file.
std::string manyTracks(int tracks) {
  std::string sheet = "FILE \"disc.bin\" BINARY\n";
  for (int i = 0; i < tracks; ++i) {
    char lines[64];
    std::snprintf(lines, sizeof lines, "TRACK %02d MODE1/2352\nINDEX 01 00:%02d:%02d\n",
                  i % 99 + 1, i / 75, i % 75);
    sheet += lines;
  }
  return sheet;
}

const CliCase kCueSheetCases[] = {
    {.name = "a cue sheet of 100 tracks is refused",
     .args = {"disc.cue", "*ello"},
     .files = {{"disc.cue", manyTracks(100)}, {"disc.bin", kRawIso}},
     .out = kBanner + "Error: disc.cue, line 200: more than 99 tracks: a disc holds 99 at most.\n",
     .status = 1},
    {.name = "a cue sheet of 99 tracks is searched",
     .args = {"disc.cue", "*ello"},
     .files = {{"disc.cue", manyTracks(99)}, {"disc.bin", kRawIso}},
     .out = kBanner + elloReport('H', kIso.firstBlock[0] * 2352 + 16 + 1699,
                                 "Sector: " + std::to_string(kIso.firstBlock[0]) + ", byte " +
                                     offsetText(1699) + "\n")},
    {.name = "a binary file named .cue: its word cut short, control characters as ?",
     .args = {"disc.cue", "*ello"},
     .files = {{"disc.cue", "\x1B[2J\x1B]0;owned\x07" + std::string(900000, 'A')}},
     .out = kBanner + "Error: disc.cue, line 1: \"?[2J?]0;owned?" + std::string(26, 'A') +
            "...\" is not a line of a cue sheet.\n",
     .status = 1},
    {.name = "a file the sheet names with control characters, missing",
     .args = {"disc.cue", "*ello"},
     .files = {{"disc.cue",
                "FILE \"\x1B[31mdisc.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"}},
     .out = kBanner,
     .err = "?[31mdisc.bin: No such file or directory\n",
     .status = 1,
     .needs = {Need::kPosixNames}},  // Windows refuses the name itself
    {.name = "an empty data file is said to be empty",
     .args = {"disc.cue", "*ello"},
     .files = {{"disc.cue", kSheet}, {"disc.bin", ""}},
     .out = kBanner,
     .err = "disc.bin: File is empty\n",
     .status = 1},
    {.name = "a track without INDEX at the end of a sheet of two lines: line 2",
     .args = {"disc.cue", "*ello"},
     .files = {{"disc.cue", "FILE \"disc.bin\" BINARY\nTRACK 01 MODE1/2352\n"},
               {"disc.bin", kRawIso}},
     .out = kBanner + "Error: disc.cue, line 2: track 1 has no INDEX.\n",
     .status = 1},
};

TEST_P(CliCaseTest, Run) { checkCliCase(GetParam()); }
INSTANTIATE_TEST_SUITE_P(ReadErrors, CliCaseTest, ::testing::ValuesIn(kReadErrorCases),
                         cliCaseName);
INSTANTIATE_TEST_SUITE_P(FileNames, CliCaseTest, ::testing::ValuesIn(kFileNameCases),
                         cliCaseName);
INSTANTIATE_TEST_SUITE_P(RawSectors, CliCaseTest, ::testing::ValuesIn(kRawCases), cliCaseName);
INSTANTIATE_TEST_SUITE_P(CueSheets, CliCaseTest, ::testing::ValuesIn(kCueSheetCases),
                         cliCaseName);

}  // namespace
}  // namespace quorvel::testing
