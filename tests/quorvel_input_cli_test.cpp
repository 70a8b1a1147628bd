// Runs the built tool from outside on folders of files and on disc images the tests make
// themselves: files searched in the byte order of their paths, each hit's file, ISO-9660 files,
// raw sectors whose text crosses their boundaries, cue sheets, and what cannot be read.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/cli_case.h"
#include "support/cli_rom.h"
#include "support/discimage.h"

namespace quorvel::testing {
namespace {

using namespace std::string_literals;

// Gives uppercase digits with no prefix and no padding, so 1699 becomes "6A3" and 0 becomes "0".
// The "0x" is left to the caller, at().
std::string hex(std::size_t value) {
  // A 64-bit value takes at most 16 hex digits and a terminator, so 24 bytes hold every result and
  // snprintf never has to cut one.
  char text[24];
  std::snprintf(text, sizeof text, "%zX", value);
  return text;
}

// The one spelling of an offset that the reports and the "-all" lines below share: 2061 gives
// "0x80D (2061)". Changing it changes the expected text of nearly every case here.
std::string at(std::size_t offset) { return "0x" + hex(offset) + " (" + std::to_string(offset) + ")"; }

// "*ello" over ASCII text: the report of "Hello" or "Jello" at `offset`, with the lines of its
// place before and after its offset.
std::string elloReport(char first, std::size_t offset, const std::string& before = "",
                       const std::string& after = "") {
  // Needs four bytes: the space, two hex digits and the terminator.
  char rom[8];
  // The cast keeps a byte of 0x80 or above from being sign-extended to a negative int where char
  // is signed, which would print eight digits instead of two. 'H' gives " 48" and 'J' gives " 4A".
  std::snprintf(rom, sizeof rom, " %02X", static_cast<unsigned char>(first));
  // The space in front of the hex pair lines up the two rows: the star of the input stands above
  // the second digit of the byte it matched. `before` and `after` are inserted as they are, so
  // each must bring its own newline. The folder cases put their "File:" line in `before`, the
  // image cases put "Sector:" and "File:" in `after`.
  return "Input:  * 65 6C 6C 6F\nROM:  "s + rom + " 65 6C 6C 6F\n" + before + "Offset: " + at(offset) +
         "\n" + after;
}

// Stands for the preview bytes that are shown as no letter. In these cases that means zeros, and
// also spaces, punctuation and capitals, since only the lowercase letters have a known value after
// a search for "*ello".
std::string dots(std::size_t n) { return std::string(n, '.'); }

// A line of "-all" for "*ello" over ASCII: what comes before (`before` dots, or the text given),
// ".ello", then what follows it; the file of a disc and the offset in it after the offset.
std::string listed(int number, const std::string& place, std::size_t offset,
                   const std::string& before, const std::string& after,
                   const std::string& inDisc = "") {
  return std::to_string(number) + ": " + (place.empty() ? "" : place + " ") + at(offset) +
         (inDisc.empty() ? "" : " " + inDisc) + "  \"" + before + ".ello" + after + "\"\n";
}
std::string listed(int number, const std::string& place, std::size_t offset, std::size_t before,
                   const std::string& after, const std::string& inDisc = "") {
  return listed(number, place, offset, dots(before), after, inDisc);
}

// The script ROM of examples/, whose text "castle" finds is listed by a table of pointers, and
// the lines "-pointers" gives of that text, in the file's own offsets.
const std::string kScriptRom = [] {
  std::ifstream in(QUORVEL_SOURCE_DIR "/examples/script.nes", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}();
const std::string kScriptPointers =
    "Base: from the iNES header: the PRG ROM at 0x8000\n"
    "Text: 0x7D8 (2008) to 0x7EE (2030), ended by 00\n"
    "Pointer: 0x1F20 (7968) to 0x7D8 (2008)  16le  base 0x7FF0  table 0x1F20-0x1F2F, 8 entries "
    "every 2 bytes\n";
const std::string kCastleReport =
    "Input: 63 61 73 74 6C 65\nROM:   3C 3A 4C 4D 45 3E\n";

// The searched bytes 65 6C 6C 6F are ASCII for "ello", which puts 'a' at 0x61. The star leaves the
// capital's value open, so the expected table has this block alone. The folder, raw image and cue
// sheet cases with "-mktbl" all expect the same table.
const std::string kLowerTable = tableBlock('a', 0x61);

// A folder of a few files: hits in three of them, none in the others. In the byte order of
// their paths: "B.TXT", "DATA/EV001.BIN", "a-c", "a/b", "データ/イベント.bin" ("a-c" comes
// before "a/b" as '-' before '/', though the folder "a" sorts before "a-c" by name).
const std::map<std::string, std::string> kGameFolder = {
    {"game/B.TXT", "no hit here"},
    {"game/DATA/EV001.BIN", std::string(8, '\0') + "Hello, traveler" + std::string(4, '\0')},
    {"game/a-c", "xxJello"},
    {"game/a/b", "Hello"},
    {"game/データ/イベント.bin", "ABC Hello!"},
    {"game/empty/", ""},
};

const CliCase kFolderCases[] = {
    {.name = "a folder: the first hit, its file before its offset",
     .args = {"game", "*ello"},
     .files = kGameFolder,
     .out = kBanner + elloReport('H', 8, "File: DATA/EV001.BIN\n")},
    {.name = "-disp counts hits across the files in the byte order of their paths",
     .args = {"game", "*ello", "-disp", "2"},
     .files = kGameFolder,
     .out = kBanner + elloReport('J', 2, "File: a-c\n")},
    {.name = "-disp past the last hit of every file",
     .args = {"game", "*ello", "-disp", "5"},
     .files = kGameFolder,
     .out = kBanner + "String not found!\n"},
    {.name = "-all lists the hits of every file with its path, names outside ASCII included",
     .args = {"game", "*ello", "-all"},
     .files = kGameFolder,
     .out = kBanner + listed(1, "DATA/EV001.BIN", 8, 8, "..traveler....") +
            listed(2, "a-c", 2, "xx", "") + listed(3, "a/b", 0, 0, "") +
            listed(4, "データ/イベント.bin", 4, 4, ".") + "Occurrences: 4\n"},
    {.name = "-rank ranks the hits of every file together",
     .args = {"game", "*ello", "-rank", "-all"},
     .files = kGameFolder,
     .out = kBanner +
            "3: a/b 0x0 (0)  score 0  \".ello\"\n"
            "1: DATA/EV001.BIN 0x8 (8)  score -230  \".........ello..traveler....\"\n"
            "2: a-c 0x2 (2)  score -699  \"xx.ello\"\n"
            "4: データ/イベント.bin 0x4 (4)  score -1450  \".....ello.\"\n"
            "Occurrences: 4\n"},
    {.name = "-rank reports the best hit with its file",
     .args = {"game", "*ello", "-rank"},
     .files = kGameFolder,
     .out = kBanner + elloReport('H', 0, "File: a/b\n") + "Hit: 3 of 4 in file order, score 0\n"},
    {.name = "-pointers in a folder: the text and its pointers in the file that holds the hit",
     .args = {"game", "castle", "-pointers"},
     .files = {{"game/a.bin", "no hit here"}, {"game/roms/script.nes", kScriptRom}},
     .out = kBanner + kCastleReport + "File: roms/script.nes\nOffset: 0x7E7 (2023)\n" +
            kScriptPointers},
    {.name = "-pointers -all in a folder counts the pointers of each hit in its own file",
     .args = {"game", "castle", "-pointers", "-all"},
     .files = {{"game/roms/script.nes", kScriptRom}, {"game/script-copy.nes", kScriptRom}},
     .out = kBanner +
            "1: roms/script.nes 0x7E7 (2023)  pointers 1  "
            "\"..elcome.to.the.castle...ur..ing.await\"\n"
            "2: roms/script.nes 0x82C (2092)  pointers 1  "
            "\"s.is.in.another.castle...hank.you.for.\"\n"
            "3: script-copy.nes 0x7E7 (2023)  pointers 1  "
            "\"..elcome.to.the.castle...ur..ing.await\"\n"
            "4: script-copy.nes 0x82C (2092)  pointers 1  "
            "\"s.is.in.another.castle...hank.you.for.\"\n"
            "Occurrences: 4\n"},
    {.name = "a table's entries that spell the string in a folder, as in a file",
     .args = {"game", "*ello", "-tbl", "dict.tbl", "-all"},
     .files = [] {
       std::map<std::string, std::string> files = kGameFolder;
       files["dict.tbl"] = "80=ll\n";
       files["game/spelled.bin"] = "xxHe\x80o yo";
       return files;
     }(),
     .out = kBanner + listed(1, "DATA/EV001.BIN", 8, 8, "..traveler....") +
            listed(2, "a-c", 2, "xx", "") + listed(3, "a/b", 0, 0, "") +
            "4: spelled.bin 0x2 (2)  \"xx.ello.yo\"\n" +
            listed(5, "データ/イベント.bin", 4, 4, ".") + "Occurrences: 5\n"},
    {.name = "a table's entry that spells the string reports its cells in a folder",
     .args = {"game", "*ello", "-tbl", "dict.tbl"},
     .files = {{"dict.tbl", "80=ll\n"}, {"game/spelled.bin", "xxHe\x80o yo"}},
     .out = kBanner + "Input:  * 65 ll 6F\nROM:   48 65 80 6F\nFile: spelled.bin\nOffset: 0x2 (2)\n"},
    {.name = "-mktbl names the table after the file that holds the hit",
     .args = {"game", "*ello", "-mktbl"},
     .files = kGameFolder,
     .out = kBanner + elloReport('H', 8, "File: DATA/EV001.BIN\n") + "Creating table... Done!\n",
     .written = {{"EV001.tbl", kLowerTable}}},
    {.name = "a folder named with a separator at its end",
     .args = {"game/", "*ello", "-disp", "3"},
     .files = kGameFolder,
     .out = kBanner + elloReport('H', 0, "File: a/b\n")},
    // Windows drops the dots and blanks at the end of a name it is given, so these are opened
    // as the listing names them there (through the \\?\ form), not as "notes" or "disk".
    {.name = "names that end in a dot or a blank are opened as the folder lists them",
     .args = {"game", "*ello", "-all"},
     .files = {{"game/notes.", "xxHello"}, {"game/notes", "Cello"}, {"game/disk /b.", "Jello"},
               {"game/disk/b", "no hit"}},
     .out = kBanner + listed(1, "disk /b.", 0, 0, "") + listed(2, "notes", 0, 0, "") +
            listed(3, "notes.", 2, "xx", "") + "Occurrences: 3\n"},
    {.name = "a folder whose own name ends in a dot, reached through ..",
     .args = {"sub/../game.", "*ello"},
     .files = {{"sub/", ""}, {"game./x", "Hello"}},
     .out = kBanner + elloReport('H', 0, "File: x\n")},
    {.name = "a folder that holds no file",
     .args = {"game", "*ello"},
     .files = {{"game/empty/also empty/", ""}},
     .out = kBanner + "Error: Folder \"game\" holds no file to search.\n",
     .status = 1},
    {.name = "a folder of empty files",
     .args = {"game", "*ello", "-all"},
     .files = {{"game/a", ""}, {"game/b/c", ""}},
     .out = kBanner + "String not found!\n"},
    {.name = "a file nobody may read: told with its path, the others searched, status 1",
     .args = {"game", "*ello", "-all"},
     .files = {{"game/a.bin", "Hello"}, {"game/b.bin", "Jello"}, {"game/c.bin", "Hello"}},
     .out = kBanner + listed(1, "a.bin", 0, 0, "") + listed(2, "c.bin", 0, 0, "") +
            "Occurrences: 2\n",
     .err = "game/b.bin: Permission denied\n",
     .status = 1,
     .unreadable = {"game/b.bin"},
     .needs = {Need::kPosixFiles}},
    {.name = "a file nobody may read after the hit reported: never reached",
     .args = {"game", "*ello"},
     .files = {{"game/a.bin", "Hello"}, {"game/b.bin", "Jello"}},
     .out = kBanner + elloReport('H', 0, "File: a.bin\n"),
     .unreadable = {"game/b.bin"},
     .needs = {Need::kPosixFiles}},
    {.name = "a file nobody may read before the hit reported",
     .args = {"game", "*ello", "-disp", "2"},
     .files = {{"game/a.bin", "Hello"}, {"game/b.bin", "Jello"}, {"game/c.bin", "Hello"}},
     .out = kBanner + elloReport('H', 0, "File: c.bin\n"),
     .err = "game/b.bin: Permission denied\n",
     .status = 1,
     .unreadable = {"game/b.bin"},
     .needs = {Need::kPosixFiles}},
    {.name = "a folder nobody may list: told with its path, the others searched",
     .args = {"game", "*ello", "-all"},
     .files = {{"game/a.bin", "Hello"}, {"game/locked/", ""}, {"game/z.bin", "Hello"}},
     .out = kBanner + listed(1, "a.bin", 0, 0, "") + listed(2, "z.bin", 0, 0, "") +
            "Occurrences: 2\n",
     .err = "game/locked: Permission denied\n",
     .status = 1,
     .unreadable = {"game/locked"},
     .needs = {Need::kPosixFiles}},
    {.name = "links are not followed: a link to a file, one that loops, one that dangles",
     .args = {"game", "*ello", "-all"},
     .files = {{"game/a.bin", "Hello"}},
     .out = kBanner + listed(1, "a.bin", 0, 0, "") + "Occurrences: 1\n",
     .symlinks = {{"game/link.bin", "a.bin"}, {"game/loop", ".."}, {"game/nowhere", "missing"}},
     .needs = {Need::kPosixFiles}},
    {.name = "a FIFO in the folder is not opened",
     .args = {"game", "*ello"},
     .files = {{"game/b.bin", "Hello"}},
     .out = kBanner + elloReport('H', 0, "File: b.bin\n"),
     .special = {{"game/a.fifo", Special::kFifo}},
     .needs = {Need::kPosixFiles}},
    {.name = "a file of the folder that is standard output is not read",
     .args = {"game", "*ello", "-all"},
     .files = {{"game/a.bin", "Hello"}, {"game/out.txt", ""}},
     .err = "game/out.txt: Input file is also the output\n",
     .status = 1,
     .written = {{"game/out.txt", kBanner + listed(1, "a.bin", 0, 0, "") + "Occurrences: 1\n"}},
     .stdoutFile = "game/out.txt"},
    {.name = "a folder behind a link is searched, its own links are not followed",
     .args = {"link", "*ello", "-all"},
     .files = {{"game/a.bin", "Hello"}},
     .out = kBanner + listed(1, "a.bin", 0, 0, "") + "Occurrences: 1\n",
     .symlinks = {{"link", "game"}},
     .needs = {Need::kPosixFiles}},
};

// The single body behind every case table in this file. The Images and CueSheets tables further
// down are attached to it as well, so a new table needs only its own INSTANTIATE_TEST_SUITE_P
// line, and without one its cases do not run.
TEST_P(CliCaseTest, Run) { checkCliCase(GetParam()); }
// The first argument becomes the front of the test names, as in Folders/CliCaseTest.Run/..., which
// lets a filter pick one table. It must differ between the instantiations of this suite, and the
// names cliCaseName returns must be distinct within each.
INSTANTIATE_TEST_SUITE_P(Folders, CliCaseTest, ::testing::ValuesIn(kFolderCases), cliCaseName);

// A folder of 300 files in nested folders, each holding a hit: the list comes in the order of
// their paths whatever the threads that read them, each preview cut at its own file's edges.
TEST(QuorvelFolder, ListsManyFilesInOrder) {
  // The case is built in two passes: the first loop makes the files, the second appends the
  // expected lines behind the banner. The two cannot be merged, as the order of the lines is known
  // only once all paths exist and are sorted.
  CliCase c{.name = "300 files", .args = {"game", "*ello", "-all"}, .out = kBanner};
  std::vector<std::string> paths;
  // Every path ends in its own number, so the 300 paths are distinct and no file overwrites
  // another in the map.
  for (int i = 0; i < 300; ++i) {
    // (Appended piece by piece: GCC 12 warns wrongly of overlapping copies in "d" + string.)
    std::string path;
    // Every third file goes into one of ten folders, the others directly into "game": 12 gives
    // "d2/f12", 13 gives "f13".
    if (i % 3 == 0) path.append("d").append(std::to_string(i % 10)).append("/");
    path.append("f").append(std::to_string(i));
    // Zero to six zeros before the word and zero to four behind it make files of at most 15 bytes,
    // shorter than the 16 bytes a preview may take on each side. Every preview therefore meets
    // both ends of its file, and bytes of a neighbouring file would show up in it. File 12 has 5
    // zeros, "Hello" and 2 zeros.
    c.files["game/" + path] = std::string(static_cast<std::size_t>(i % 7), '\0') + "Hello" +
                              std::string(static_cast<std::size_t>(i % 5), '\0');
    // Kept without "game/", since the tool prints paths relative to the folder it was given.
    paths.push_back(path);
  }
  // std::string compares its characters as unsigned bytes, which is the order the tool promises.
  // It is not the order of the numbers: "f10" comes before "f2", and all "d" folders come before
  // the files beside them.
  std::sort(paths.begin(), paths.end());
  int number = 0;
  for (const std::string& path : paths) {
    // The number of zeros in front is both the offset of the hit and the number of dots before it
    // in the preview. Each file holds exactly one 'H', so find() cannot miss.
    const std::size_t before = c.files["game/" + path].find('H');
    // What remains after the zeros in front and the five letters is the zeros behind: for file 12,
    // of 12 bytes, 12 - 5 - 5 = 2 dots.
    c.out += listed(++number, path, before, before, dots(c.files["game/" + path].size() - before - 5));
  }
  c.out += "Occurrences: 300\n";
  checkCliCase(c);
}

// An ISO-9660 image: "Jello" in its system area, at byte 100, and "Hello" in a file.
const std::string kText = "Hello, traveler";
// The system area lies in front of the volume's descriptors and belongs to no file, so "Jello" is
// a hit without a file name, and the first one. The text in EV001.BIN ends at byte 1714 and so
// fits in the file's first 2048-byte block. The zeros behind it give the six dots after "traveler"
// in the listings.
const DiscLayout kIso = isoImage(
    {{"/SYSTEM.CNF", "BOOT = cdrom:\\MAIN.EXE;1"}, {"/DATA/EV001.BIN", std::string(1699, '\0') + kText}},
    false, std::string(100, '\0') + "Jello");
// The index follows the list handed to isoImage, so a file put before EV001.BIN there would shift
// it. The hit is at kEvent * 2048 + 1699 in the plain image and at kEvent * 2352 + 16 + 1699 in
// the raw one, where 16 bytes of sync and header precede the data of each sector.
const std::size_t kEvent = kIso.firstBlock[1];  // the block of EV001.BIN
// Nothing is put into the system area here, so the hit in the file is the first one and its case
// needs no "-disp".
const DiscLayout kJoliet =
    isoImage({{"/データ/イベント.bin", std::string(10, '\0') + kText}}, true);

// Raw images: the ISO as Mode 1 sectors; "Hello, traveler" from 3 bytes before the end of a
// sector's user data, in Mode 1, and from the end of a Mode 2 Form 2 sector into a Form 1 one.
const std::string kRawIso = rawImage(kIso.image, RawMode::kMode1);
// A Mode 1 sector has 2048 bytes of user data, so "Hel" fills bytes 2045 to 2047 of sector 0 and
// "lo, traveler" opens sector 1. In the image the two parts are 304 bytes apart, with error
// correction, sync and header between them: only a search over the joined user data finds the
// word.
const std::string kAcross = rawSectorsHolding(kText, 2045, RawMode::kMode1, 3);
// A Form 2 sector carries 2324 bytes of user data, and 2321 zeros with "Hel" fill it exactly. One
// zero more or less would break the text at the boundary. The data starts 24 bytes into the
// sector, behind sync, header and subheader, so the hit is at 24 + 2321 = 2345.
const std::string kFormsAcross =
    rawSector(0, RawMode::kMode2Form2, std::string(2321, '\0') + "Hel") +
    rawSector(1, RawMode::kMode2Form1, "lo, traveler");
// "Hel" at the end of sector 1, audio in sector 2, "lo" then "Jello" at byte 10 of sector 3.
// (The first two sectors hold data: a raw image is told by them.)
const std::string kAudioBetween = rawSector(0, RawMode::kMode1, "") +
                                  rawSector(1, RawMode::kMode1, std::string(2045, '\0') + "Hel") +
                                  std::string(2352, 'x') +
                                  rawSector(3, RawMode::kMode1, "lo\0\0\0\0\0\0\0\0Jello"s);
// Three Mode 1 sectors, "Hello" at byte 100 of the last, which keeps 216 of its bytes.
const std::string kCut = rawSectorsHolding("Hello", 2 * 2048 + 100, RawMode::kMode1, 3)
                             .substr(0, 2 * 2352 + 216);

// The offset counts from the start of the file, not of the image, so the same line serves the
// plain ISO, its raw form and the cue sheet of 2048-byte blocks.
const std::string kFileLine = "File: /DATA/EV001.BIN at 0x6A3 (1699)\n";

// The script ROM as a file of a disc, plain and raw: its pointers are searched in it.
const DiscLayout kScriptIso =
    isoImage({{"/README.TXT", "Hello"}, {"/ROMS/SCRIPT.NES", kScriptRom}});
const std::size_t kScriptBlock = kScriptIso.firstBlock[1];
const std::string kScriptRaw = rawImage(kScriptIso.image, RawMode::kMode2Form1);
const std::string kScriptFileLine = "File: /ROMS/SCRIPT.NES at 0x7E7 (2023)\n";

const CliCase kImageCases[] = {
    {.name = "an ISO image: a hit outside every file names none",
     .args = {"game.iso", "*ello"},
     .files = {{"game.iso", kIso.image}},
     .out = kBanner + elloReport('J', 100)},
    {.name = "an ISO image: a hit in a file names it and the offset in it",
     .args = {"game.iso", "*ello", "-disp", "2"},
     .files = {{"game.iso", kIso.image}},
     .out = kBanner + elloReport('H', kEvent * 2048 + 1699, "", kFileLine)},
    {.name = "an ISO image with Joliet names",
     .args = {"game.iso", "*ello"},
     .files = {{"game.iso", kJoliet.image}},
     .out = kBanner + elloReport('H', kJoliet.firstBlock[0] * 2048 + 10, "",
                                 "File: /データ/イベント.bin at 0xA (10)\n")},
    {.name = "an ISO image lists as a file does",
     .args = {"game.iso", "*ello", "-all"},
     .files = {{"game.iso", kIso.image}},
     .out = kBanner + listed(1, "", 100, 16, dots(16)) +
            listed(2, "", kEvent * 2048 + 1699, 16, "..traveler" + dots(6),
                   "/DATA/EV001.BIN 0x6A3 (1699)") +
            "Occurrences: 2\n"},
    {.name = "-pointers in an ISO image: the text and pointers in the file of the disc",
     .args = {"game.iso", "castle", "-pointers"},
     .files = {{"game.iso", kScriptIso.image}},
     .out = kBanner + kCastleReport + "Offset: " + at(kScriptBlock * 2048 + 2023) + "\n" +
            kScriptFileLine + kScriptPointers},
    {.name = "-pointers in a raw image: the file of the disc read from its sectors",
     .args = {"game.bin", "castle", "-pointers"},
     .files = {{"game.bin", kScriptRaw}},
     .out = kBanner + kCastleReport + "Offset: " + at(kScriptBlock * 2352 + 24 + 2023) + "\n" +
            "Sector: " + std::to_string(kScriptBlock) + ", byte 0x7E7 (2023)\n" +
            kScriptFileLine + kScriptPointers},
    {.name = "-pointers in a disc image: a hit outside every file is told",
     .args = {"game.iso", "*ello", "-pointers"},
     .files = {{"game.iso", kIso.image}},
     .out = kBanner + elloReport('J', 100) +
            "Warning: The hit lies in no file of the disc's file system: its pointers are not "
            "searched for.\n"},
    {.name = "-all in a raw image names the file of the disc of each hit",
     .args = {"game.bin", "castle", "-all", "-pointers"},
     .files = {{"game.bin", kScriptRaw}},
     .out = kBanner + "1: " + at(kScriptBlock * 2352 + 24 + 2023) +
            " /ROMS/SCRIPT.NES 0x7E7 (2023)  pointers 1  "
            "\"..elcome.to.the.castle...ur..ing.await\"\n"
            "2: " + at((kScriptBlock + 1) * 2352 + 24 + 2092 - 2048) +
            " /ROMS/SCRIPT.NES 0x82C (2092)  pointers 1  "
            "\"s.is.in.another.castle...hank.you.for.\"\n"
            "Occurrences: 2\n"},
    {.name = "a raw image of the ISO: the offset in the image, the sector and the file",
     .args = {"game.bin", "*ello", "-disp", "2"},
     .files = {{"game.bin", kRawIso}},
     .out = kBanner + elloReport('H', kEvent * 2352 + 16 + 1699, "",
                                 "Sector: " + std::to_string(kEvent) + ", byte 0x6A3 (1699)\n" +
                                     kFileLine)},
    {.name = "a raw image: text across a sector boundary",
     .args = {"game.bin", "*ello", "-mktbl"},
     .files = {{"game.bin", kAcross}},
     .out = kBanner + elloReport('H', 16 + 2045, "", "Sector: 0, byte 0x7FD (2045)\n") +
            "Creating table... Done!\n",
     .written = {{"game.tbl", kLowerTable}}},
    {.name = "a raw image: the preview reads user data across the boundary, never headers",
     .args = {"game.bin", "*ello", "-all"},
     .files = {{"game.bin", kAcross}},
     .out = kBanner + listed(1, "", 16 + 2045, 16, "..traveler" + dots(6)) + "Occurrences: 1\n"},
    {.name = "a raw image: from a Form 2 sector into a Form 1 one",
     .args = {"game.bin", "*ello"},
     .files = {{"game.bin", kFormsAcross}},
     .out = kBanner + elloReport('H', 24 + 2321, "", "Sector: 0, byte 0x911 (2321)\n")},
    {.name = "a raw image ranked: its report has the sector",
     .args = {"game.bin", "*ello", "-rank"},
     .files = {{"game.bin", kAcross}},
     .out = kBanner + elloReport('H', 16 + 2045, "", "Sector: 0, byte 0x7FD (2045)\n") +
            "Hit: 1 of 1 in file order, score -443\n"},
    {.name = "a raw image: audio sectors are skipped, with a warning, and break the text",
     .args = {"game.bin", "*ello", "-all"},
     .files = {{"game.bin", kAudioBetween}},
     .out = kBanner +
            "Warning: Sector 2 of game.bin holds no CD-ROM data (an audio sector, or a damaged "
            "one): it and any others like it are not searched.\n" +
            listed(1, "", 3 * 2352 + 16 + 10, "lo" + dots(8), dots(16)) + "Occurrences: 1\n"},
    {.name = "a raw image whose last sector is cut short: a warning, its data searched",
     .args = {"game.bin", "*ello"},
     .files = {{"game.bin", kCut}},
     .out = kBanner +
            "Warning: The last sector of game.bin holds 216 of its 2352 bytes: what it holds is "
            "searched.\n" +
            elloReport('H', 2 * 2352 + 16 + 100, "", "Sector: 2, byte 0x64 (100)\n")},
    {.name = "a file whose size is a multiple of 2352 without sync patterns is no disc",
     .args = {"game.smc", "*ello"},
     .files = {{"game.smc", std::string(3000, '\0') + "Hello" + std::string(4 * 2352 - 3005, '\0')}},
     .out = kBanner + elloReport('H', 3000)},
};

INSTANTIATE_TEST_SUITE_P(Images, CliCaseTest, ::testing::ValuesIn(kImageCases), cliCaseName);

// Cue sheets: a data track and an audio track in one file, whose audio holds "Jello" (not
// searched); two files of a Mode 1 and a Mode 2 track; what a sheet must not hold.
const std::string kTrackWithAudio = rawSectorsHolding("Hello", 2048 + 5, RawMode::kMode1, 2) +
                                    std::string(100, '\0') + "Jello" + std::string(2352 - 105, '\0');
// Times in a sheet are minutes, seconds and frames, one frame being one sector: 00:00:02 starts
// the audio at sector 2, right behind the two data sectors of kTrackWithAudio. The "Jello" there
// must stay unreported. This sheet ends its lines with CR LF, the next one with LF alone, so both
// are read.
const std::string kOneFileSheet =
    "FILE \"disc.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n"
    "  TRACK 02 AUDIO\r\n    INDEX 01 00:00:02\r\n";
// Each index counts from the start of its own file, so both tracks begin at 00:00:00.
const std::string kTwoFileSheet =
    "FILE \"track1.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
    "FILE \"track2.bin\" BINARY\n  TRACK 02 MODE2/2352\n    INDEX 01 00:00:00\n";
// Byte 3000 of the user data is past the 2324 bytes of the first Form 2 sector, so "Jello" is at
// byte 676 of sector 1, which is 2352 + 24 + 676 = 3052 in the file.
const std::string kTrack2 = rawSectorsHolding("Jello", 3000, RawMode::kMode2Form2, 2);

// A hit names its image file only when the sheet has more than one data file, and hits are counted
// on from one file to the next, so "-disp 2" is the one in track2.bin. A sheet that is refused is
// told on standard output, a missing track file on standard error, both after the banner and with
// status 1. The sheet of audio alone is refused for having no data track although a.wav is never
// created.
const CliCase kCueCases[] = {
    {.name = "a cue sheet: its data track searched, its audio track not, the table named after it",
     .args = {"disc.cue", "*ello", "-mktbl"},
     .files = {{"disc.cue", kOneFileSheet}, {"disc.bin", kTrackWithAudio}},
     .out = kBanner + elloReport('H', 2352 + 16 + 5, "", "Sector: 1, byte 0x5 (5)\n") +
            "Creating table... Done!\n",
     .written = {{"disc.tbl", kLowerTable}}},
    {.name = "a cue sheet lists its one file as a file",
     .args = {"disc.cue", "*ello", "-all"},
     .files = {{"disc.cue", kOneFileSheet}, {"disc.bin", kTrackWithAudio}},
     .out = kBanner + listed(1, "", 2352 + 16 + 5, 16, dots(16)) + "Occurrences: 1\n"},
    {.name = "a cue sheet of two files names the file of each hit",
     .args = {"disc.cue", "*ello", "-all"},
     .files = {{"disc.cue", kTwoFileSheet}, {"track1.bin", kAcross}, {"track2.bin", kTrack2}},
     .out = kBanner + listed(1, "track1.bin", 16 + 2045, 16, "..traveler" + dots(6)) +
            listed(2, "track2.bin", 2352 + 24 + 3000 - 2324, 16, dots(16)) + "Occurrences: 2\n"},
    {.name = "a cue sheet of two files reports the file of its hit",
     .args = {"disc.cue", "*ello", "-disp", "2"},
     .files = {{"disc.cue", kTwoFileSheet}, {"track1.bin", kAcross}, {"track2.bin", kTrack2}},
     .out = kBanner + elloReport('J', 2352 + 24 + 3000 - 2324, "Image: track2.bin\n",
                                 "Sector: 1, byte 0x2A4 (676)\n")},
    {.name = "a cue sheet in a folder names its files beside it",
     .args = {"disc/disc.cue", "*ello"},
     .files = {{"disc/disc.cue", kOneFileSheet}, {"disc/disc.bin", kTrackWithAudio}},
     .out = kBanner + elloReport('H', 2352 + 16 + 5, "", "Sector: 1, byte 0x5 (5)\n")},
    {.name = "a cue sheet of plain Mode 1 blocks",
     .args = {"disc.cue", "*ello", "-disp", "2"},
     .files = {{"disc.cue", "FILE \"disc.iso\" BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n"},
               {"disc.iso", kIso.image}},
     .out = kBanner + elloReport('H', kEvent * 2048 + 1699, "", kFileLine)},
    {.name = "a cue sheet that names a missing file",
     .args = {"disc.cue", "*ello"},
     .files = {{"disc.cue", kOneFileSheet}},
     .out = kBanner,
     .err = "disc.bin: No such file or directory\n",
     .status = 1},
    {.name = "a cue sheet with a line it cannot read",
     .args = {"disc.cue", "*ello"},
     .files = {{"disc.cue", "FILE \"disc.bin\" BINARY\nGARBAGE\n"}, {"disc.bin", kAcross}},
     .out = kBanner + "Error: disc.cue, line 2: \"GARBAGE\" is not a line of a cue sheet.\n",
     .status = 1},
    {.name = "a cue sheet of audio alone",
     .args = {"disc.cue", "*ello"},
     .files = {{"disc.cue", "FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"}},
     .out = kBanner + "Error: disc.cue names no data track.\n",
     .status = 1},
};

INSTANTIATE_TEST_SUITE_P(CueSheets, CliCaseTest, ::testing::ValuesIn(kCueCases), cliCaseName);

}  // namespace
}  // namespace quorvel::testing
