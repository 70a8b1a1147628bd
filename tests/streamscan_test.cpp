// Tests of the compressed streams searched in the place of their packed bytes: every kind found
// in file order with its place, hits in packed bytes left out, a stream inside another's bytes
// searched too, streams at the file's start and end and across the finder's blocks, decoys
// passed over, a ROM file cut into stretches giving what one scan gives, the files of a disc,
// and hits read again by their places.
#include "input/streamscan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "input/partscan.h"
#include "run/inputsearch.h"
#include "run/ranking.h"
#include "scan/scan.h"
#include "search/compile.h"
#include "support/discimage.h"
#include "support/process.h"
#include "support/streamencode.h"

namespace quorvel {
namespace {

using testing::Bytes;
using testing::TempDir;

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A ROM of filler bytes (no stream type among them) with bytes put at chosen offsets.
class Rom {
 public:
  explicit Rom(std::size_t size) : bytes_(size, 0xEE) {}
  void put(std::size_t at, const Bytes& bytes) {
    ASSERT_LE(at + bytes.size(), bytes_.size());
    std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(at));
  }
  void put(std::size_t at, const std::string& text) { put(at, bytesOf(text)); }
  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

std::string writeFile(const TempDir& dir, const std::string& name, const Bytes& bytes) {
  const std::string path = dir.path() + "/" + name;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

Input opened(const std::string& path) {
  auto input = openInput(path);
  if (!input.ok()) {
    ADD_FAILURE() << "cannot open " << path;
    return Input{};
  }
  return std::move(input).value();
}

// A hit as the tests compare them: where it stands, and where in a stream's data.
struct Seen {
  std::uint64_t offset = 0;
  std::optional<StreamType> type;
  std::uint64_t packed = 0;
  std::uint32_t size = 0;
  std::uint64_t at = 0;
  std::string file;  // of a disc
  std::uint64_t fileOffset = 0;
  bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& seen) {
  out << "0x" << std::hex << seen.offset << std::dec;
  if (seen.type) {
    out << " " << streamTypeName(*seen.type) << " " << seen.packed << " to " << seen.size << " at "
        << seen.at;
  }
  if (!seen.file.empty()) out << " " << seen.file << "+" << seen.fileOffset;
  return out;
}

Seen plain(std::uint64_t offset) { return Seen{offset, std::nullopt, 0, 0, 0, "", 0}; }
Seen inStream(std::uint64_t offset, StreamType type, const Bytes& stream, std::uint64_t at) {
  const auto size = static_cast<std::uint32_t>(stream[1] | stream[2] << 8 | stream[3] << 16);
  return Seen{offset, type, stream.size(), size, at, "", 0};
}

Seen seenOf(const PartHit& hit) {
  Seen seen{hit.occurrence.offset, std::nullopt, 0, 0, 0, "", 0};
  EXPECT_EQ(hit.place.offset, hit.occurrence.offset);
  if (hit.place.stream) {
    seen.type = hit.place.stream->type;
    seen.packed = hit.place.stream->packedBytes;
    seen.size = hit.place.stream->size;
    seen.at = hit.place.stream->at;
  }
  if (hit.place.file) {
    seen.file = *hit.place.file->path;
    seen.fileOffset = hit.place.file->offset;
  }
  return seen;
}

// Every hit of part 0 of `input`, its streams unpacked or not, with `context` bytes around each.
std::vector<PartHit> hitsOf(const Input& input, const ScanSet& set, bool unpack,
                            std::size_t context = 8) {
  std::vector<PartHit> hits;
  PartScan scan(input, ScanUnit{0, std::nullopt, {}, unpack}, set, context);
  for (;;) {
    std::uint64_t remaining = 1;
    PartHit hit;
    const PartScan::PartState state = scan.next(remaining, hit);
    if (state == PartScan::PartState::kHit) {
      hits.push_back(hit);
      continue;
    }
    EXPECT_NE(state, PartScan::PartState::kFailed) << scan.failure().cause;
    return hits;
  }
}

std::vector<Seen> seenOf(const std::vector<PartHit>& hits) {
  std::vector<Seen> seen;
  for (const PartHit& hit : hits) seen.push_back(seenOf(hit));
  return seen;
}

// The places of `word` in `text`.
std::vector<std::uint64_t> placesOf(const std::string& text, const std::string& word) {
  std::vector<std::uint64_t> places;
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    places.push_back(at);
  }
  return places;
}

const std::string kWord = "Princess";
const ScanSet& princessSet() {
  static const ScanSet set(makeScanPattern(wordSearch(kWord)));
  return set;
}

TEST(StreamScan, FindsEveryKindOfStreamInFileOrderAmongTheBytesAsTheyAre) {
  const std::string lzText = "The Princess is in another castle. Thank you! The Princess thanks you.";
  const std::string lz11Text = "Rest now, says the Princess, for the road north is long.";
  const std::string rleText = "Princess Lina........................Knight Rolf";
  const std::string huffText = "Long ago the Princess of the hills hid the crown below the oak.";
  const Bytes lz10 = testing::compressLz(bytesOf(lzText), false);
  const Bytes lz11 = testing::compressLz(bytesOf(lz11Text), true);
  const Bytes rle = testing::compressRle(bytesOf(rleText));
  const Bytes huff8 = *testing::compressHuffman(bytesOf(huffText), false);
  const Bytes huff4 = *testing::compressHuffman(bytesOf(huffText), true);
  Rom rom(0x1000);
  rom.put(0x10, kWord);
  rom.put(0x100, lz10);
  rom.put(0x300, kWord);
  rom.put(0x400, lz11);
  rom.put(0x600, rle);
  rom.put(0x800, huff8);
  rom.put(0xA00, huff4);
  rom.put(0xFF8, kWord);
  TempDir dir;
  const Input input = opened(writeFile(dir, "game.gba", rom.bytes()));

  std::vector<Seen> expected = {plain(0x10)};
  for (auto at : placesOf(lzText, kWord)) expected.push_back(inStream(0x100, StreamType::kLz10, lz10, at));
  expected.push_back(plain(0x300));
  for (auto at : placesOf(lz11Text, kWord)) expected.push_back(inStream(0x400, StreamType::kLz11, lz11, at));
  for (auto at : placesOf(rleText, kWord)) expected.push_back(inStream(0x600, StreamType::kRle, rle, at));
  for (auto at : placesOf(huffText, kWord)) {
    expected.push_back(inStream(0x800, StreamType::kHuffman8, huff8, at));
  }
  for (auto at : placesOf(huffText, kWord)) {
    expected.push_back(inStream(0xA00, StreamType::kHuffman4, huff4, at));
  }
  expected.push_back(plain(0xFF8));
  const std::vector<PartHit> hits = hitsOf(input, princessSet(), true);
  EXPECT_EQ(seenOf(hits), expected);
  // The bytes of a hit and its context are those of the data, which end where it does.
  ASSERT_GE(hits.size(), 2u);
  EXPECT_EQ(std::string(hits[1].occurrence.bytes.begin(), hits[1].occurrence.bytes.end()), kWord);
  EXPECT_EQ(std::string(hits[1].occurrence.before.begin(), hits[1].occurrence.before.end()), "The ");
  EXPECT_EQ(std::string(hits[1].occurrence.after.begin(), hits[1].occurrence.after.end()), " is in a");

  // Without unpacking, only the bytes as they are.
  std::vector<Seen> asTheyAre;
  for (const PartHit& hit : hitsOf(input, princessSet(), false)) {
    if (hit.occurrence.offset < 0x100 || hit.occurrence.offset == 0x300 ||
        hit.occurrence.offset == 0xFF8) {
      asTheyAre.push_back(seenOf(hit));
    }
  }
  EXPECT_EQ(asTheyAre, (std::vector<Seen>{plain(0x10), plain(0x300), plain(0xFF8)}));
}

TEST(StreamScan, LeavesOutTheHitsOfPackedBytesAndSearchesAStreamInsideAnother) {
  // An LZ10 stream of literals only: a flag byte of 0 before each 8 of them, so the word stands
  // whole in the packed bytes, 5 bytes after the header.
  std::vector<testing::LzStep> steps;
  for (const char c : std::string("Princess of the hills")) steps.push_back(testing::lzLiteral(c));
  const Bytes literals = testing::writeLz(steps, false);
  // And a false stream, as chance RLE bytes make one, whose literals run over a real one: three
  // bytes to reach a boundary, the LZ stream, then the word.
  Bytes inner = {0x01, 0x02, 0x03};
  for (const std::uint8_t byte : literals) inner.push_back(byte);
  for (const char c : kWord) inner.push_back(static_cast<std::uint8_t>(c));
  const std::vector<testing::RleStep> literalsOnly = {
      {false, static_cast<std::uint32_t>(inner.size()), 0, inner}};
  const Bytes outer = testing::writeRle(literalsOnly);
  Rom rom(0x400);
  rom.put(0x40, literals);
  rom.put(0x100, outer);
  TempDir dir;
  const Input input = opened(writeFile(dir, "game.gba", rom.bytes()));

  const std::vector<Seen> asTheyAre = seenOf(hitsOf(input, princessSet(), false));
  ASSERT_EQ(asTheyAre, (std::vector<Seen>{plain(0x45), plain(0x10D), plain(0x105 + 3 + literals.size())}));
  // The RLE stream's data holds the LZ stream's bytes, the word among them, and the word after
  // them; the LZ stream inside it is found at its own header, 8 bytes in.
  EXPECT_EQ(seenOf(hitsOf(input, princessSet(), true)),
            (std::vector<Seen>{inStream(0x40, StreamType::kLz10, literals, 0),
                               inStream(0x100, StreamType::kRle, outer, 8),
                               inStream(0x100, StreamType::kRle, outer, 3 + literals.size()),
                               inStream(0x108, StreamType::kLz10, literals, 0)}));
}

TEST(StreamScan, FindsStreamsAtTheEdgesOfTheFileAndOfTheFindersBlocksAndPassesDecoysOver) {
  const std::string text = "the Princess waits at the gate of the Princess tower";
  const Bytes lz = testing::compressLz(bytesOf(text), false);
  const std::size_t size = (std::size_t{5} << 19) + lz.size() + 4;  // 2.5 MiB and a stream
  Rom rom(size);
  rom.put(0, lz);
  // A decoy: a header that claims 0x40 bytes before bytes that do not unpack to them, with the
  // word after it, which is searched as it is.
  rom.put(0x2000, Bytes{0x10, 0x40, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF});
  rom.put(0x2008, kWord);
  // A stream across the finder's first block boundary, and one that ends with the file.
  const std::size_t across = StreamFinder::kBlockSize - 8;
  rom.put(across, lz);
  const std::size_t last = size - lz.size();
  rom.put(last, lz);
  TempDir dir;
  const Input input = opened(writeFile(dir, "game.gba", rom.bytes()));

  std::vector<Seen> expected;
  auto add = [&](std::uint64_t stream) {
    for (auto at : placesOf(text, kWord)) {
      expected.push_back(inStream(stream, StreamType::kLz10, lz, at));
    }
  };
  add(0);
  expected.push_back(plain(0x2008));
  add(across);
  add(last);
  EXPECT_EQ(seenOf(hitsOf(input, princessSet(), true)), expected);
}

TEST(StreamScan, AStreamCutShortByTheFilesEndIsNone) {
  const Bytes lz = testing::compressLz(bytesOf("the Princess waits at the gate of the tower"), false);
  Rom rom(0x100 + lz.size() / 2);
  rom.put(0x20, kWord);
  rom.put(0x100, Bytes(lz.begin(), lz.begin() + static_cast<std::ptrdiff_t>(lz.size() / 2)));
  TempDir dir;
  const Input input = opened(writeFile(dir, "game.gba", rom.bytes()));
  EXPECT_EQ(seenOf(hitsOf(input, princessSet(), true)), std::vector<Seen>{plain(0x20)});
}

// What the searches of an input give with its streams unpacked: the list, and some n-th hits.
struct Listed {
  std::string lines;
  std::vector<std::uint64_t> nth;
  bool operator==(const Listed&) const = default;
};

const InputReports kQuiet{[](const Warning& warning) { ADD_FAILURE() << warning.text; },
                          [](const SystemError& error) {
                            ADD_FAILURE() << error.prefix << ": " << error.cause;
                          }};

Listed listedOf(const Input& input, const Search& search, std::uint64_t stretch, unsigned threads) {
  const ScanSet set(makeScanPattern(search));
  const InputSearch inputSearch{input, set, {&search, 1}, kQuiet, nullptr, threads, stretch, true};
  Listed listed;
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* stream = open_memstream(&text, &size);
  std::uint64_t count = 0;
  {
    Output out(stream);
    auto result = listInputHits(inputSearch, nullptr, out);
    EXPECT_TRUE(result.ok());
    if (result.ok()) count = result.value();
    EXPECT_TRUE(out.finish().ok());
  }
  std::fclose(stream);
  listed.lines.assign(text, size);
  std::free(text);
  for (const std::uint64_t n : {std::uint64_t{1}, count / 2, count, count + 1}) {
    if (n == 0) continue;
    auto hit = findNthHit(inputSearch, n);
    listed.nth.push_back(std::holds_alternative<PartHit>(hit)
                             ? std::get<PartHit>(hit).place.offset * 0x1000000 +
                                   (std::get<PartHit>(hit).place.stream
                                        ? std::get<PartHit>(hit).place.stream->at + 1
                                        : 0)
                             : UINT64_MAX);
  }
  return listed;
}

TEST(StreamScan, AFileCutIntoStretchesGivesWhatOneScanGives) {
  // Streams of every size among the word as it is, some of them across the edges of stretches
  // of 256 KiB and reaching far into the next; some of literals alone, whose packed bytes hold the
  // word, which is left out there.
  std::mt19937 random(7);
  Rom rom(std::size_t{6} << 20);
  std::size_t at = 0;
  std::size_t streams = 0;
  while (at + 0x30000 < rom.bytes().size()) {
    const std::size_t size = 64 + random() % (random() % 8 == 0 ? 0x20000 : 0x800);
    const Bytes text = testing::englishText(size);
    Bytes stream;
    switch (random() % 5) {
      case 4: {
        std::vector<testing::LzStep> steps;
        for (std::size_t i = 0; i < size; ++i) steps.push_back(testing::lzLiteral(kWord[i % 8]));
        stream = testing::writeLz(steps, false);
        break;
      }
      case 0: stream = testing::compressLz(text, false); break;
      case 1: stream = testing::compressLz(text, true); break;
      case 2: stream = testing::compressRle(text); break;
      default: stream = testing::compressHuffman(text, false).value_or(Bytes()); break;
    }
    if (stream.size() > kStreamHeaderBytes) {
      rom.put(at, stream);
      ++streams;
      at += stream.size();
    }
    at = (at + 4 + random() % 0x4000) & ~std::size_t{3};
    rom.put(at, kWord);
    at = (at + 16 + random() % 0x4000) & ~std::size_t{3};
  }
  ASSERT_GT(streams, 100u);
  TempDir dir;
  const Input input = opened(writeFile(dir, "game.gba", rom.bytes()));
  const Search search = wordSearch("rincess");
  const Listed whole = listedOf(input, search, UINT64_MAX, 1);
  EXPECT_GT(std::count(whole.lines.begin(), whole.lines.end(), '+'), 100);
  for (const std::uint64_t stretch : {std::uint64_t{256} << 10, std::uint64_t{1} << 20}) {
    for (const unsigned threads : {1u, 4u}) {
      EXPECT_EQ(listedOf(input, search, stretch, threads), whole)
          << "stretches of " << stretch << " on " << threads << " threads";
    }
  }
}

// The ranked list of `input`'s hits, their streams unpacked, holding at most `maxHeld` hits (so
// that the lines of those past it are read again from their streams).
std::string rankedOf(const Input& input, const Search& search, std::size_t maxHeld, unsigned threads) {
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* stream = open_memstream(&text, &size);
  {
    Output out(stream);
    RankRequest request{search, std::nullopt, nullptr, maxHeld};
    request.unpack = true;
    const RankOutcome outcome = rankHits(request, input, kQuiet, threads, out);
    EXPECT_TRUE(std::holds_alternative<RankedList>(outcome));
    EXPECT_TRUE(out.finish().ok());
  }
  std::fclose(stream);
  std::string lines(text, size);
  std::free(text);
  return lines;
}

TEST(StreamScan, RankedHitsOfStreamsReadAgainAreTheHitsKept) {
  // Streams of text, a few with the word, among the word as it is, in a file of two stretches.
  Rom rom(std::size_t{9} << 20);
  std::mt19937 random(3);
  for (std::size_t at = 0x100; at + 0x2000 < rom.bytes().size(); at += 0x20000 + random() % 0x1000 * 4) {
    const std::string text = (random() % 3 == 0 ? "the Princess said: " : "the guard said: ") +
                             std::string("go north to the castle, past the river and the old mill.");
    rom.put(at, random() % 2 == 0 ? testing::compressLz(bytesOf(text), random() % 2 == 0)
                                  : testing::compressRle(bytesOf(text)));
    rom.put(at + 0x800, kWord);
  }
  TempDir dir;
  const Input input = opened(writeFile(dir, "game.gba", rom.bytes()));
  const Search search = wordSearch("rincess");
  const std::string kept = rankedOf(input, search, 1 << 20, 1);
  EXPECT_GT(std::count(kept.begin(), kept.end(), '+'), 10);
  EXPECT_EQ(rankedOf(input, search, 3, 1), kept);
  EXPECT_EQ(rankedOf(input, search, 3, 4), kept);
}

TEST(StreamScan, FindsTheStreamsOfEachFileOfADiscAtTheirPlacesInTheImage) {
  const std::string text = "Where is the Princess? The Princess is in the tower.";
  const Bytes lz = testing::compressLz(bytesOf(text), true);
  Bytes event(0x1800, 0xEE);
  std::copy(lz.begin(), lz.end(), event.begin() + 0x804);
  Bytes archive(0x3000, 0xEE);
  // The archive's second block is the member's first: its streams are the member's.
  std::copy(lz.begin(), lz.end(), archive.begin() + 0x10);
  std::copy(lz.begin(), lz.end(), archive.begin() + 0x800 + 0x20);
  const std::vector<testing::DiscFile> files = {
      {"/DATA/EV001.BIN", std::string(event.begin(), event.end())},
      {"/DATA/PACK.BIN", std::string(archive.begin(), archive.end())},
      {"/DATA/MEMBER.BIN", std::string(0x800, '\0'), 0, "/DATA/PACK.BIN", 1},
  };
  const testing::DiscLayout layout = testing::isoImage(files);
  TempDir dir;
  for (const bool raw : {false, true}) {
    const std::string image =
        raw ? testing::rawImage(layout.image, testing::RawMode::kMode1) : layout.image;
    const std::string path = writeFile(dir, raw ? "game.bin" : "game.iso", bytesOf(image));
    const Input input = opened(path);
    ASSERT_TRUE(input.disc.has_value());
    const std::uint64_t block = raw ? 2352 : 2048;
    const std::uint64_t data = raw ? 16 : 0;
    auto imageOffset = [&](std::size_t file, std::uint64_t offset) {
      return (layout.firstBlock[file] + offset / 2048) * block + data + offset % 2048;
    };
    std::vector<Seen> expected;
    auto add = [&](std::size_t file, std::uint64_t offset, std::uint64_t fileOffset) {
      for (auto at : placesOf(text, kWord)) {
        Seen seen = inStream(imageOffset(file, offset), StreamType::kLz11, lz, at);
        seen.file = files[file].path;
        seen.fileOffset = fileOffset;
        expected.push_back(seen);
      }
    };
    add(0, 0x804, 0x804);
    add(1, 0x10, 0x10);
    add(2, 0x20, 0x20);  // 0x820 of the archive, 0x20 of its member
    std::vector<PartHit> hits = hitsOf(input, princessSet(), true);
    EXPECT_EQ(seenOf(hits), expected) << (raw ? "raw" : "plain");
    if (raw) {
      ASSERT_FALSE(hits.empty());
      ASSERT_TRUE(hits[0].place.sector.has_value());
      EXPECT_EQ(hits[0].place.sector->sector, layout.firstBlock[0] + 1);
      EXPECT_EQ(hits[0].place.sector->byte, 4u);
    }

    // Each is read again from its place as the scan gave it.
    PartReader reader(input);
    for (const PartHit& hit : hits) {
      PartHit again;
      ASSERT_TRUE(reader.streamOccurrenceAt(hit.place, image.size(), kWord.size(), 8, again).ok());
      EXPECT_EQ(seenOf(again), seenOf(hit));
      EXPECT_EQ(again.occurrence.before.span().size(), hit.occurrence.before.span().size());
      EXPECT_TRUE(std::equal(again.occurrence.before.begin(), again.occurrence.before.end(),
                             hit.occurrence.before.begin()));
      EXPECT_TRUE(std::equal(again.occurrence.after.begin(), again.occurrence.after.end(),
                             hit.occurrence.after.begin(), hit.occurrence.after.end()));
    }
  }
}

TEST(StreamScan, AStreamThatNoLongerDecodesIsAFailureWhenReadAgain) {
  const Bytes lz = testing::compressLz(bytesOf("the Princess and the Princess again"), false);
  Rom rom(0x200);
  rom.put(0x20, lz);
  TempDir dir;
  const std::string path = writeFile(dir, "game.gba", rom.bytes());
  const Input input = opened(path);
  const std::vector<PartHit> hits = hitsOf(input, princessSet(), true);
  ASSERT_EQ(hits.size(), 2u);
  // A reference now reaches before the data's start.
  Rom changed = rom;
  changed.put(0x20 + 4, Bytes{0xFF, 0xFF, 0xFF});
  writeFile(dir, "game.gba", changed.bytes());
  PartReader reader(input);
  PartHit again;
  const Status read =
      reader.streamOccurrenceAt(hits[1].place, rom.bytes().size(), kWord.size(), 8, again);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().cause, "File changed while being read");
}

}  // namespace
}  // namespace quorvel
