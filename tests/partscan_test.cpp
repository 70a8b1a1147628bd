// Tests of inputs scanned part by part: raw images whose text crosses sector boundaries, held
// against a plain scan of their user data; places (sector, byte, file of the disc); hits read
// again by offset exactly as the scan gave them; images and cue sheets opened, and what they
// refuse.
#include "input/partscan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "scan/scan.h"
#include "search/compile.h"
#include "support/discimage.h"
#include "support/process.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using testing::RawMode;
using testing::TempDir;

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string held(const ByteRun& run) { return {run.begin(), run.end()}; }

// Every step of a part's scan: the hits, and the warnings with the number of hits before each.
struct Scanned {
  std::vector<PartHit> hits;
  std::vector<std::pair<std::size_t, std::string>> warnings;
  std::optional<SystemError> failure;
};

Scanned scanPart(const Input& input, std::size_t part, const ScanSet& pattern,
                 std::size_t context) {
  Scanned scanned;
  PartScan scan(input, part, pattern, context);
  for (;;) {
    std::uint64_t remaining = 1;
    PartStep step = scan.next(remaining);
    if (auto* hit = std::get_if<PartHit>(&step)) {
      scanned.hits.push_back(std::move(*hit));
    } else if (auto* warning = std::get_if<Warning>(&step)) {
      scanned.warnings.emplace_back(scanned.hits.size(), warning->text);
    } else if (auto* error = std::get_if<SystemError>(&step)) {
      scanned.failure = *error;
      return scanned;
    } else {
      return scanned;
    }
  }
}

// What imageKind says of the file at `path`, which it must read.
std::optional<InputKind> kindOf(const std::string& path) {
  platform::OwnedFile file(std::fopen(path.c_str(), "rb"));
  auto kind = imageKind(file.get(), path);
  if (!kind.ok()) {
    ADD_FAILURE() << kind.error().prefix << ": " << kind.error().cause;
    return std::nullopt;
  }
  EXPECT_EQ(std::ftell(file.get()), 0);
  return kind.value();
}

Input opened(const std::string& path, InputKind kind) {
  auto input = openImage(path, kind);
  if (!input.ok()) {
    const Failure& failure = input.error();
    ADD_FAILURE() << (std::holds_alternative<UserError>(failure)
                          ? std::get<UserError>(failure).text
                          : std::get<SystemError>(failure).cause);
    return Input{};
  }
  return std::move(input).value();
}

// A raw image of Mode 2 sectors, Form 1 and Form 2 at random (the seed is printed), data of few
// byte values so that "abc" occurs often and across sector boundaries, two audio sectors in the
// middle and its last sector cut short: more than one block of the reader and one chunk of the
// scan. The user data of each run between the audio sectors, and where each of its bytes lies.
struct RawFixture {
  std::string image;
  std::vector<std::string> runs;
  // For each run, for each byte: its offset in the image, its sector and its byte in that sector.
  std::vector<std::vector<SectorPlace>> places;
};

RawFixture rawFixture(unsigned seed) {
  RawFixture fixture;
  std::mt19937 random(seed);
  const std::size_t sectors = 600;
  const std::size_t audio = 300;  // sectors 300 and 301
  std::vector<RawMode> modes(sectors);
  std::vector<std::string> data(sectors);
  for (std::size_t s = 0; s < sectors; ++s) {
    modes[s] = random() % 3 == 0 ? RawMode::kMode2Form2 : RawMode::kMode2Form1;
    data[s].resize(testing::rawDataBytes(modes[s]));
    for (char& c : data[s]) c = static_cast<char>(0x61 + random() % 12);
  }
  // "abcdcba" across the ends of a few sectors, after Form 1 and after Form 2; and up to the
  // audio sectors, where it must not be found.
  for (const std::size_t s : {10, 11, 150, 151, 152, 299, 450}) {
    data[s].replace(data[s].size() - 3, 3, "abc");
    data[s + 1].replace(0, 4, "dcba");
  }
  fixture.runs.resize(2);
  fixture.places.resize(2);
  for (std::size_t s = 0; s < sectors; ++s) {
    if (s == audio || s == audio + 1) {
      fixture.image += std::string(2352, '\x61');
      continue;
    }
    const std::size_t run = s < audio ? 0 : 1;
    const std::size_t at = fixture.image.size() + 24;
    for (std::size_t i = 0; i < data[s].size(); ++i) {
      fixture.places[run].push_back({at + i, s, static_cast<std::uint32_t>(i),
                                     modes[s] == RawMode::kMode2Form2 ? SectorKind::kMode2Form2
                                                                      : SectorKind::kMode2Form1});
    }
    fixture.runs[run] += data[s];
    fixture.image += testing::rawSector(s, modes[s], data[s]);
  }
  // The last sector keeps 1000 of its bytes: 976 of its user data.
  const std::size_t cut = 2352 - 1000;
  fixture.image.resize(fixture.image.size() - cut);
  fixture.runs[1].resize(fixture.runs[1].size() - (fixture.places[1].back().byte + 1 - 976));
  fixture.places[1].resize(fixture.runs[1].size());
  return fixture;
}

// Every hit the scan finds in a raw image is one that a plain scan finds in the user data of its
// run, at the same place, with the same context, and no other; the audio sectors are skipped
// with one warning where the scan meets them, the cut sector with one when the image is opened;
// and each hit read again by its offset is what the scan gave.
TEST(PartScan, ScansTheUserDataOfRawSectorsAsOneRun) {
  const unsigned seed = 31;
  const RawFixture fixture = rawFixture(seed);
  TempDir dir;
  const std::string path = dir.path() + "/game.bin";
  writeFile(path, fixture.image);
  EXPECT_EQ(kindOf(path), InputKind::kRawImage);
  const Input input = opened(path, InputKind::kRawImage);
  ASSERT_EQ(input.notices.size(), 1u);
  EXPECT_EQ(std::get<Warning>(input.notices[0]).text,
            "The last sector of " + path + " holds 1000 of its 2352 bytes: what it holds is searched.");
  for (const char* text : {"abc", "ab*d", "abcdcba"}) {
    const std::size_t length = std::string(text).size();
    const Search search = wordSearch(text);
    const ScanSet pattern = makeScanPattern(search);
    for (const std::size_t context : {0, 16}) {
      SCOPED_TRACE(std::string("seed ") + std::to_string(seed) + ", " + text + ", context " +
                   std::to_string(context));
      const Scanned scanned = scanPart(input, 0, pattern, context);
      ASSERT_FALSE(scanned.failure);
      std::vector<PartHit> expected;
      std::size_t hitsBeforeAudio = 0;
      for (std::size_t run = 0; run < 2; ++run) {
        const std::string& data = fixture.runs[run];
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
        for (std::size_t from = 0;;) {
          std::uint64_t remaining = 1;
          const auto found = scanReference(search, bytes + from, data.size() - from, remaining);
          if (!found) break;
          const std::size_t at = from + *found;
          PartHit hit;
          hit.occurrence.offset = fixture.places[run][at].offset;
          hit.occurrence.bytes.assign(bytes + at, bytes + at + length);
          hit.occurrence.before.assign(bytes + (at >= context ? at - context : 0), bytes + at);
          hit.occurrence.after.assign(bytes + at + length,
                                      bytes + std::min(data.size(), at + length + context));
          hit.place.sector = fixture.places[run][at];
          expected.push_back(hit);
          from = at + 1;
        }
        if (run == 0) hitsBeforeAudio = expected.size();
      }
      ASSERT_EQ(scanned.hits.size(), expected.size());
      std::size_t acrossSectors = 0;
      for (std::size_t i = 0; i < expected.size(); ++i) {
        const PartHit& got = scanned.hits[i];
        const PartHit& want = expected[i];
        ASSERT_EQ(got.occurrence.offset, want.occurrence.offset) << "hit " << i;
        EXPECT_EQ(got.place.offset, want.occurrence.offset);
        ASSERT_TRUE(got.place.sector);
        EXPECT_EQ(got.place.sector->sector, want.place.sector->sector);
        EXPECT_EQ(got.place.sector->byte, want.place.sector->byte);
        EXPECT_EQ(held(got.occurrence.bytes), held(want.occurrence.bytes));
        EXPECT_EQ(held(got.occurrence.before), held(want.occurrence.before));
        EXPECT_EQ(held(got.occurrence.after), held(want.occurrence.after));
        const std::size_t dataSize = want.place.sector->kind == SectorKind::kMode2Form2 ? 2324 : 2048;
        acrossSectors += want.place.sector->byte + length > dataSize;
      }
      EXPECT_GT(acrossSectors, 0u) << "no hit crosses a sector boundary: the test shows nothing";
      ASSERT_EQ(scanned.warnings.size(), 1u);
      EXPECT_EQ(scanned.warnings[0].first, hitsBeforeAudio);
      EXPECT_EQ(scanned.warnings[0].second,
                "Sector 300 of " + path +
                    " holds no CD-ROM data (an audio sector, or a damaged one): it and any others "
                    "like it are not searched.");
      // Read again by offset, each hit is what the scan gave, its context cut where its run is:
      // every hit whose bytes or context cross a sector boundary, and every 200th of the others.
      PartReader reader(input);
      for (std::size_t i = 0; i < scanned.hits.size(); ++i) {
        const PartHit& hit = scanned.hits[i];
        const std::size_t byte = hit.place.sector->byte;
        const std::size_t dataSize = hit.place.sector->kind == SectorKind::kMode2Form2 ? 2324 : 2048;
        if (i % 200 != 0 && byte >= context && byte + length + context <= dataSize) continue;
        PartHit again;
        ASSERT_TRUE(reader.occurrenceAt(0, fixture.image.size(), hit.place.offset, length,
                                        context, again).ok());
        EXPECT_EQ(held(again.occurrence.bytes), held(hit.occurrence.bytes));
        EXPECT_EQ(held(again.occurrence.before), held(hit.occurrence.before));
        EXPECT_EQ(held(again.occurrence.after), held(hit.occurrence.after));
        ASSERT_TRUE(again.place.sector);
        EXPECT_EQ(again.place.sector->sector, hit.place.sector->sector);
        EXPECT_EQ(again.place.sector->byte, hit.place.sector->byte);
      }
    }
  }
}

// The counts of the scan go on across sectors, runs and warnings, as RomScan's do.
TEST(PartScan, CountsAcrossRunsAndWarnings) {
  const RawFixture fixture = rawFixture(32);
  TempDir dir;
  const std::string path = dir.path() + "/game.bin";
  writeFile(path, fixture.image);
  const Input input = opened(path, InputKind::kRawImage);
  const ScanSet pattern = makeScanPattern(wordSearch("abc"));
  const Scanned all = scanPart(input, 0, pattern, 0);
  for (const std::size_t n : {std::size_t{1}, all.warnings[0].first, all.warnings[0].first + 1,
                              all.hits.size()}) {
    PartScan scan(input, 0, pattern, 0);
    std::uint64_t remaining = n;
    PartStep step;
    do {
      step = scan.next(remaining);
    } while (std::holds_alternative<Warning>(step));
    ASSERT_TRUE(std::holds_alternative<PartHit>(step)) << n;
    EXPECT_EQ(std::get<PartHit>(step).place.offset, all.hits[n - 1].place.offset) << n;
  }
  PartScan scan(input, 0, pattern, 0);
  std::uint64_t remaining = UINT64_MAX;
  while (std::holds_alternative<Warning>(scan.next(remaining))) {
  }
  EXPECT_EQ(UINT64_MAX - remaining, all.hits.size());
}

// An ISO-9660 image, as it is and as raw Mode 1 sectors: a hit in a file names it and its
// offset in it, one in the system area none; the raw one also gives the sector.
TEST(PartScan, NamesTheFileOfTheDiscThatHoldsAHit) {
  const std::string text = "wxyzwxyz";
  const auto layout = testing::isoImage(
      {{"/DATA/EV001.BIN", std::string(1699, '\0') + text}, {"/A.TXT", "nothing"}}, false,
      std::string(100, '\0') + text);
  TempDir dir;
  const std::string iso = dir.path() + "/game.iso";
  const std::string raw = dir.path() + "/game.bin";
  writeFile(iso, layout.image);
  writeFile(raw, testing::rawImage(layout.image, RawMode::kMode1));
  const ScanSet pattern = makeScanPattern(wordSearch("wxyzwxyz"));
  const std::size_t block = layout.firstBlock[0];
  for (const auto& [path, kind] : {std::pair{iso, InputKind::kIsoImage}, std::pair{raw, InputKind::kRawImage}}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(kindOf(path), kind);
    const Input input = opened(path, kind);
    ASSERT_TRUE(input.disc);
    EXPECT_TRUE(input.notices.empty());
    const Scanned scanned = scanPart(input, 0, pattern, 0);
    ASSERT_EQ(scanned.hits.size(), 2u);
    const PartHit& inSystemArea = scanned.hits[0];
    const PartHit& inFile = scanned.hits[1];
    EXPECT_FALSE(inSystemArea.place.file);
    ASSERT_TRUE(inFile.place.file);
    EXPECT_EQ(*inFile.place.file->path, "/DATA/EV001.BIN");
    EXPECT_EQ(inFile.place.file->offset, 1699u);
    if (kind == InputKind::kIsoImage) {
      EXPECT_EQ(inFile.place.offset, block * 2048 + 1699);
      EXPECT_FALSE(inFile.place.sector);
    } else {
      EXPECT_EQ(inFile.place.offset, block * 2352 + 16 + 1699);
      ASSERT_TRUE(inFile.place.sector);
      EXPECT_EQ(inFile.place.sector->sector, block);
      EXPECT_EQ(inFile.place.sector->byte, 1699u);
      EXPECT_EQ(inSystemArea.place.sector->sector, 0u);
      EXPECT_EQ(inSystemArea.place.sector->byte, 100u);
    }
  }
}

// A disc of Mode 2 sectors with files of Form 2 sectors, whose 2,324 bytes of user data the
// file system counts as 2,048: every byte of such a sector names its file, and the offset in the
// file counts the user data of the sectors of the file before it, so that no two bytes share
// one. The scan and a hit read again by its offset agree.
TEST(PartScan, NamesTheFileOfEveryByteOfAForm2Sector) {
  const std::string text = "wxyzwxyz";
  const auto layout = testing::isoImage({{"/DATA.BIN", std::string(3000, 'd')},
                                         {"/XA/MUSIC.XA", std::string(3 * 2048, 'm')},
                                         {"/MIX.STR", std::string(4 * 2048, 's')}});
  const std::size_t music = layout.firstBlock[1];
  const std::size_t mix = layout.firstBlock[2];
  struct Text {
    std::size_t block;
    std::size_t byte;            // in its sector's user data
    const char* path;            // of its file
    std::uint64_t offset;        // in its file
  };
  // MUSIC.XA is of Form 2 alone; MIX.STR of Form 2 in its sectors 0 and 2.
  const Text texts[] = {
      {music, 2100, "/XA/MUSIC.XA", 2100},                   // once 2100 as the next one
      {music + 1, 52, "/XA/MUSIC.XA", 2324 + 52},
      {music + 2, 2300, "/XA/MUSIC.XA", 2 * 2324 + 2300},    // past the file's size
      {mix + 1, 10, "/MIX.STR", 2324 + 10},                  // Form 1 after Form 2
      {mix + 2, 2200, "/MIX.STR", 2324 + 2048 + 2200},
      {mix + 3, 5, "/MIX.STR", 2324 + 2048 + 2324 + 5},
  };
  auto isForm2 = [&](std::size_t block) {
    return (block >= music && block < music + 3) || block == mix || block == mix + 2;
  };
  std::string image;
  for (std::size_t block = 0; block * 2048 < layout.image.size(); ++block) {
    const RawMode mode = isForm2(block) ? RawMode::kMode2Form2 : RawMode::kMode2Form1;
    std::string data = layout.image.substr(block * 2048, 2048);
    data.resize(testing::rawDataBytes(mode), 'f');
    for (const Text& t : texts) {
      if (t.block == block) data.replace(t.byte, text.size(), text);
    }
    image += testing::rawSector(block, mode, data);
  }
  TempDir dir;
  const std::string path = dir.path() + "/game.bin";
  writeFile(path, image);
  const Input input = opened(path, InputKind::kRawImage);
  ASSERT_TRUE(input.disc);
  const Scanned scanned = scanPart(input, 0, makeScanPattern(wordSearch(text)), 0);
  ASSERT_FALSE(scanned.failure);
  ASSERT_EQ(scanned.hits.size(), std::size(texts));
  PartReader reader(input);
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    const Text& want = texts[i];
    SCOPED_TRACE(std::string(want.path) + " at " + std::to_string(want.offset));
    for (const bool again : {false, true}) {
      PartHit hit = scanned.hits[i];
      if (again) {
        ASSERT_TRUE(reader.occurrenceAt(0, image.size(), scanned.hits[i].place.offset,
                                        text.size(), 0, hit).ok());
      }
      ASSERT_TRUE(hit.place.sector);
      EXPECT_EQ(hit.place.sector->sector, want.block);
      EXPECT_EQ(hit.place.sector->byte, want.byte);
      ASSERT_TRUE(hit.place.file);
      EXPECT_EQ(*hit.place.file->path, want.path);
      EXPECT_EQ(hit.place.file->offset, want.offset);
    }
  }
}

// A cue sheet of a data file of two tracks (Mode 1 raw, then audio) and a second file of plain
// Mode 1 blocks: the data tracks are the ranges, audio is left out, names beside the sheet.
TEST(PartScan, OpensTheDataTracksOfACueSheet) {
  TempDir dir;
  fs::create_directory(dir.path() + "/disc");
  // The audio track holds the alphabet over and over: a search of "klm" finds it there only.
  std::string audio;
  for (int i = 0; i < 5 * 2352; ++i) audio += static_cast<char>('a' + i % 26);
  writeFile(dir.path() + "/disc/track1.bin",
            testing::rawImage(std::string(10 * 2048, 'x'), RawMode::kMode1) + audio);
  writeFile(dir.path() + "/disc/track2.iso", std::string(4 * 2048, 'y'));
  const std::string cue = dir.path() + "/disc/game.cue";
  writeFile(cue,
            "FILE \"track1.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
            "  TRACK 02 AUDIO\n    INDEX 01 00:00:10\n"
            "FILE \"C:\\Games\\track2.iso\" BINARY\n  TRACK 03 MODE1/2048\n    INDEX 01 00:00:00\n");
  EXPECT_EQ(kindOf(cue), InputKind::kCueSheet);
  const Input input = opened(cue, InputKind::kCueSheet);
  ASSERT_EQ(input.parts.size(), 2u);
  EXPECT_TRUE(input.namesParts());
  EXPECT_EQ(input.parts[0].path, dir.path() + "/disc/track1.bin");
  EXPECT_EQ(input.parts[0].shown, "track1.bin");
  ASSERT_EQ(input.parts[0].ranges.size(), 1u);
  EXPECT_TRUE(input.parts[0].ranges[0].raw);
  EXPECT_EQ(input.parts[0].ranges[0].end, 10u * 2352);
  // Named with a Windows folder: found beside the sheet by its own name.
  EXPECT_EQ(input.parts[1].path, dir.path() + "/disc/track2.iso");
  ASSERT_EQ(input.parts[1].ranges.size(), 1u);
  EXPECT_FALSE(input.parts[1].ranges[0].raw);
  const Scanned scanned = scanPart(input, 0, makeScanPattern(wordSearch("klm")), 0);
  EXPECT_TRUE(scanned.hits.empty()) << "the audio track was searched";

  writeFile(cue, "FILE \"missing.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n");
  auto missing = openImage(cue, InputKind::kCueSheet);
  ASSERT_FALSE(missing.ok());
  const auto& error = std::get<SystemError>(missing.error());
  EXPECT_EQ(error.prefix, dir.path() + "/disc/missing.bin");
  EXPECT_EQ(error.cause, std::strerror(ENOENT));
}

// A file whose size is a multiple of 2,352 without the sync pattern, or with it only once at its
// start, is no raw image; one that only has "CD001" elsewhere is no ISO image.
TEST(PartScan, LeavesOtherFilesAsTheyAre) {
  TempDir dir;
  const std::string path = dir.path() + "/game.smc";
  std::string once = testing::rawSector(0, RawMode::kMode1, "") + std::string(2352 * 3, '\0');
  std::string cd001(20 * 2048, '\0');
  cd001.replace(15 * 2048 + 1, 5, "CD001");
  for (const std::string& bytes : {std::string(2352 * 4, '\0'), once, cd001}) {
    writeFile(path, bytes);
    EXPECT_EQ(kindOf(path), std::nullopt);
  }
}

// The ROM file given is one part, read from its start every time it is scanned, wherever an
// earlier read left its stream; its spellings are scanned together, each hit with its own.
TEST(PartScan, ReadsTheRomFileFromItsStartEachTime) {
  TempDir dir;
  const std::string path = dir.path() + "/rom.bin";
  std::string bytes(100000, '\0');
  bytes.replace(10, 5, "Hello");
  bytes.replace(90000, 5, "Jello");
  writeFile(path, bytes);
  platform::OwnedFile file(std::fopen(path.c_str(), "rb"));
  ASSERT_NE(file, nullptr);
  const Input input = fileInput(file.get(), path);
  EXPECT_EQ(input.fileSize, bytes.size());
  const ScanSet pattern = makeScanPattern(wordSearch("ello"));
  for (const long at : {0L, 50000L, 99999L}) {
    SCOPED_TRACE(at);
    // Another read of the file (the text of a hit, a table's entries) left the stream here.
    ASSERT_EQ(std::fseek(file.get(), at, SEEK_SET), 0);
    const Scanned scanned = scanPart(input, 0, pattern, 0);
    EXPECT_FALSE(scanned.failure);
    ASSERT_EQ(scanned.hits.size(), 2u);
    EXPECT_EQ(scanned.hits[0].occurrence.offset, 11u);
    EXPECT_EQ(scanned.hits[1].occurrence.offset, 90001u);
  }
}

TEST(PartScan, AnEmptyRomFileIsAFailure) {
  TempDir dir;
  const std::string path = dir.path() + "/empty.bin";
  writeFile(path, "");
  platform::OwnedFile file(std::fopen(path.c_str(), "rb"));
  const Input input = fileInput(file.get(), path);
  const Scanned scanned = scanPart(input, 0, makeScanPattern(wordSearch("ello")), 0);
  ASSERT_TRUE(scanned.failure);
  EXPECT_EQ(scanned.failure->prefix, "Copying ROM into RAM");
  EXPECT_EQ(scanned.failure->cause, "File is empty");
}

}  // namespace
}  // namespace quorvel
