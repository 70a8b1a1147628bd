// Tests of the stream finder: against the plain search that decodes every header of the file
// on its own, on files of streams, chance headers and filler, in blocks of many sizes (so that
// streams and headers lie across every kind of block edge); streams at the file's start and
// end, across the blocks it reads, inside each other, the largest claim, and the failures.
#include "unpack/streamfinder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/streamencode.h"
#include "unpack/streamdecode.h"

namespace quorvel {
namespace {

using testing::Bytes;

struct Found {
  std::uint64_t offset = 0;
  StreamType type = StreamType::kLz10;
  std::uint64_t packedBytes = 0;
  Bytes data;
  bool operator==(const Found&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Found& found) {
  return out << "{" << std::string(streamTypeName(found.type)) << " at " << found.offset << ", "
             << found.packedBytes << " bytes to " << found.data.size() << "}";
}

// The plain search: every header at a boundary decoded on its own, from the bytes in memory.
std::vector<Found> plainFind(const Bytes& file, StreamRules rules) {
  std::vector<Found> found;
  Bytes room(kMaxStreamSize);
  for (std::size_t offset = 0; offset + 4 <= file.size(); offset += 4) {
    const auto header = readStreamHeader(file.data() + offset);
    if (!header) continue;
    const std::span<std::uint8_t> data(room.data(), header->size);
    const std::span<const std::uint8_t> packed(file.data() + offset + 4, file.size() - offset - 4);
    const DecodeResult result = decodeStream(header->type, packed, data, rules);
    if (result.ok()) {
      found.push_back(
          {offset, header->type, result.packedBytes + 4, Bytes(data.begin(), data.end())});
    }
  }
  return found;
}

std::vector<Found> finderFind(const ByteSpace& source, StreamRules rules, std::size_t block,
                              StreamFinder::Counts* counts = nullptr, HeaderStretch stretch = {}) {
  std::vector<Found> found;
  StreamFinder finder(source, rules, stretch, block);
  for (;;) {
    StreamStep step = finder.next();
    if (auto* stream = std::get_if<FoundStream>(&step)) {
      found.push_back({stream->offset, stream->type, stream->packedBytes,
                       Bytes(stream->data.begin(), stream->data.end())});
      continue;
    }
    if (auto* error = std::get_if<SystemError>(&step)) ADD_FAILURE() << error->cause;
    break;
  }
  if (counts != nullptr) *counts = finder.counts();
  return found;
}

std::vector<Found> finderFind(const Bytes& file, StreamRules rules, std::size_t block,
                              StreamFinder::Counts* counts = nullptr) {
  MemorySpace source(file);
  return finderFind(source, rules, block, counts);
}

void padTo4(Bytes& file, std::uint8_t byte = 0) {
  while (file.size() % 4 != 0) file.push_back(byte);
}

void append(Bytes& file, const Bytes& bytes) {
  file.insert(file.end(), bytes.begin(), bytes.end());
}

Bytes randomBytes(std::mt19937& random, std::size_t count) {
  Bytes out(count);
  for (auto& byte : out) byte = static_cast<std::uint8_t>(random());
  return out;
}

// A stream of `type` for `data` from the encoders of the tests.
Bytes streamOf(StreamType type, const Bytes& data) {
  switch (type) {
    case StreamType::kLz10:
      return testing::compressLz(data, false);
    case StreamType::kLz11:
      return testing::compressLz(data, true);
    case StreamType::kRle:
      return testing::compressRle(data);
    case StreamType::kHuffman4:
      return *testing::compressHuffman(data, true);
    case StreamType::kHuffman8:
      return *testing::compressHuffman(data, false);
  }
  return {};
}

constexpr StreamType kTypes[] = {StreamType::kLz10, StreamType::kLz11, StreamType::kRle,
                                 StreamType::kHuffman4, StreamType::kHuffman8};

// A file of filler, streams and chance headers. The RLE headers claim little, so that under the
// BIOS's rules many of them decode; the streams it places at a boundary whole are listed.
struct Mixed {
  Bytes file;
  std::vector<std::uint64_t> placed;
};
Mixed mixedFile(std::uint32_t seed, std::size_t size) {
  std::mt19937 random(seed);
  Mixed mixed;
  Bytes& file = mixed.file;
  while (file.size() < size) {
    if (random() % 4 != 0) padTo4(file, static_cast<std::uint8_t>(random()));
    const std::size_t length = 16 + random() % 1500;
    switch (random() % 10) {
      case 0:
        append(file, randomBytes(random, length));
        break;
      case 1:
        file.insert(file.end(), length, random() % 2 == 0 ? 0x00 : 0xFF);
        break;
      case 2:
        append(file, testing::tileBytes(length, static_cast<std::uint32_t>(random())));
        break;
      case 3:
      case 4: {
        const Bytes data = random() % 2 == 0
                               ? testing::englishText(length)
                               : testing::tileBytes(length, static_cast<std::uint32_t>(random()));
        const StreamType type = kTypes[random() % std::size(kTypes)];
        Bytes stream = streamOf(type, data);
        if (random() % 5 == 0) {
          stream.resize(stream.size() - 1 - random() % 8);  // cut short
        } else if (file.size() % 4 == 0) {
          mixed.placed.push_back(file.size());
        }
        append(file, stream);
        break;
      }
      case 5:
      case 6: {
        Bytes header = testing::streamHeader(0x30, 16 + random() % 600);
        append(file, header);
        append(file, randomBytes(random, random() % 64));
        break;
      }
      case 7:
        append(file,
               testing::streamHeader(random() % 2 == 0 ? 0x10 : 0x11, 16 + random() % 100000));
        append(file, randomBytes(random, random() % 64));
        break;
      case 8:
        append(file,
               testing::streamHeader(random() % 2 == 0 ? 0x24 : 0x28, 16 + random() % 100000));
        append(file, randomBytes(random, random() % 64));
        break;
      default:
        append(file, testing::streamHeader(0x30, 16 + random() % 0xFFFFF0));
        break;
    }
  }
  return mixed;
}

TEST(StreamFinder, FindsWhatThePlainSearchFindsInBlocksOfEverySize) {
  for (const std::uint32_t seed : {1u, 2u, 3u}) {
    const Mixed mixed = mixedFile(seed, 150000);
    for (const StreamRules rules : {StreamRules::kEncoded, StreamRules::kBios}) {
      const std::vector<Found> expected = plainFind(mixed.file, rules);
      // The streams placed whole are among them.
      for (const std::uint64_t offset : mixed.placed) {
        EXPECT_TRUE(std::any_of(expected.begin(), expected.end(),
                                [&](const Found& found) { return found.offset == offset; }))
            << "seed " << seed << ": " << offset;
      }
      for (const std::size_t block : {4, 64, 1000, 1 << 20}) {
        EXPECT_EQ(finderFind(mixed.file, rules, block), expected)
            << "seed " << seed << ", block " << block << ", BIOS rules "
            << (rules == StreamRules::kBios);
      }
      // In stretches, cut at and off the boundaries, one of them empty: together the same.
      MemorySpace source(mixed.file);
      std::vector<Found> together;
      const std::uint64_t cuts[] = {0, 4097, 30000, 30000, 77778, 120000, UINT64_MAX};
      for (std::size_t i = 0; i + 1 < std::size(cuts); ++i) {
        const std::vector<Found> part =
            finderFind(source, rules, 1000, nullptr, {cuts[i], cuts[i + 1]});
        together.insert(together.end(), part.begin(), part.end());
      }
      EXPECT_EQ(together, expected) << "seed " << seed << " in stretches";
    }
  }
}

// Under the BIOS's rules chance RLE headers in random bytes decode often: the sweep must tell
// every one of them as the plain search does, with many of their walks meeting.
TEST(StreamFinder, SweepsRleHeadersInRandomBytes) {
  for (const std::uint32_t seed : {11u, 12u}) {
    std::mt19937 random(seed);
    Bytes file = randomBytes(random, 200000);
    for (std::size_t offset = 0; offset + 4 <= file.size(); offset += 4 * (1 + random() % 16)) {
      const Bytes header = testing::streamHeader(0x30, 16 + random() % 3000);
      std::copy(header.begin(), header.end(), file.begin() + static_cast<long>(offset));
    }
    for (const StreamRules rules : {StreamRules::kEncoded, StreamRules::kBios}) {
      const std::vector<Found> expected = plainFind(file, rules);
      if (rules == StreamRules::kBios) {
        EXPECT_GT(expected.size(), 50u);
      }
      for (const std::size_t block : {64, 4096, 1 << 20}) {
        EXPECT_EQ(finderFind(file, rules, block), expected)
            << "seed " << seed << ", block " << block;
      }
    }
  }
}

TEST(StreamFinder, StreamsAtTheFileStartAndEnd) {
  const Bytes text = testing::englishText(500);
  for (const StreamType type : kTypes) {
    const Bytes first = streamOf(type, text);
    const Bytes last = streamOf(type, testing::tileBytes(300, 9));
    Bytes file = first;
    padTo4(file);
    file.insert(file.end(), 64, 0x00);
    const std::uint64_t lastAt = file.size();
    append(file, last);
    const std::vector<Found> found = finderFind(file, StreamRules::kEncoded, 64);
    ASSERT_EQ(found.size(), 2u) << streamTypeName(type);
    EXPECT_EQ(found[0], (Found{0, type, first.size(), text}));
    EXPECT_EQ(found[1], (Found{lastAt, type, last.size(), testing::tileBytes(300, 9)}));
    // One byte short at the end: the last is no stream, and nothing past the file is read.
    file.pop_back();
    Bytes cut(file);  // of its own size, for AddressSanitizer
    EXPECT_EQ(finderFind(cut, StreamRules::kEncoded, 64).size(), 1u);
  }
}

// A stretch that looks back: of the headers before `reaching`, every stream whose bytes reach
// past it is found, as the plain search finds it, and most of the others are passed over before
// any look (a Huffman stream's bytes have no bound, so those are found whatever they reach).
TEST(StreamFinder, ALookBackFindsTheStreamsThatReachPastItsEnd) {
  const Mixed mixed = mixedFile(21, 1 << 20);
  MemorySpace source(mixed.file);
  const std::vector<Found> all = plainFind(mixed.file, StreamRules::kEncoded);
  // Ends in the middle of the largest streams past 256 KiB, and of the first one past 512 KiB.
  std::vector<std::uint64_t> ends;
  const Found* largest = nullptr;
  for (const Found& stream : all) {
    if (stream.offset > 0x40000 && (largest == nullptr || stream.packedBytes > largest->packedBytes)) {
      largest = &stream;
    }
    if (stream.offset > 0x80000 && ends.empty()) ends.push_back(stream.offset + stream.packedBytes / 2);
  }
  ASSERT_NE(largest, nullptr);
  ends.push_back(largest->offset + largest->packedBytes / 2);
  for (const std::uint64_t reaching : ends) {
    const HeaderStretch stretch{reaching - 0x20000, UINT64_MAX, reaching};
    StreamFinder::Counts counts;
    const std::vector<Found> found =
        finderFind(source, StreamRules::kEncoded, 1 << 16, &counts, stretch);
    std::size_t reached = 0;
    for (const Found& stream : all) {
      if (stream.offset < stretch.from) continue;
      const bool present = std::find(found.begin(), found.end(), stream) != found.end();
      if (stream.offset >= reaching || stream.offset + stream.packedBytes > reaching) {
        EXPECT_TRUE(present) << stream;
        reached += stream.offset < reaching;
      } else if (stream.offset + mostPackedBytes({stream.type, static_cast<std::uint32_t>(
                                                               stream.data.size())}) <=
                 reaching) {
        EXPECT_FALSE(present) << stream;
      }
    }
    for (const Found& stream : found) {
      EXPECT_NE(std::find(all.begin(), all.end(), stream), all.end()) << stream;
    }
    EXPECT_GT(reached, 0u);
    EXPECT_GT(counts.tooShort, 10u);
  }
}

// Blocks as a file is read, each MiB an edge between two: streams of every type around them, a
// header in a block's last word, and one stream whose bytes cover more than a block.
TEST(StreamFinder, StreamsAcrossTheEdgesOfBlocks) {
  std::mt19937 random(21);
  const std::size_t mib = std::size_t{1} << 20;
  static_assert((std::size_t{1} << 20) % StreamFinder::kBlockSize == 0, "a MiB is a block's edge");
  Bytes file = randomBytes(random, 7 * mib);
  std::vector<Found> placed;
  auto place = [&](std::size_t offset, StreamType type, const Bytes& data) {
    const Bytes stream = streamOf(type, data);
    std::copy(stream.begin(), stream.end(), file.begin() + static_cast<long>(offset));
    placed.push_back({offset, type, stream.size(), data});
  };
  std::size_t edge = mib;
  for (const StreamType type : kTypes) {
    place(edge - 4, type, testing::englishText(700));
    place(edge + 2000, type, testing::englishText(300));
    edge += mib;
  }
  // Literals of random bytes: an RLE stream of 1.6 MiB from 5.3 MiB on.
  place(5 * mib + 3 * mib / 10, StreamType::kRle, randomBytes(random, 1600000));
  std::sort(placed.begin(), placed.end(),
            [](const Found& a, const Found& b) { return a.offset < b.offset; });
  const std::vector<Found> expected = plainFind(file, StreamRules::kEncoded);
  for (const Found& stream : placed) {
    EXPECT_TRUE(std::find(expected.begin(), expected.end(), stream) != expected.end()) << stream;
  }
  EXPECT_EQ(finderFind(file, StreamRules::kEncoded, StreamFinder::kBlockSize), expected);
  // In stretches cut inside a stream (the first's header lies before it) and inside the RLE
  // stream of 1.6 MiB, whose sweep reads on past the stretch.
  MemorySpace source(file);
  std::vector<Found> together;
  const std::uint64_t cuts[] = {0, mib - 2, 5 * mib + mib / 2, UINT64_MAX};
  for (std::size_t i = 0; i + 1 < std::size(cuts); ++i) {
    const std::vector<Found> part = finderFind(
        source, StreamRules::kEncoded, StreamFinder::kBlockSize, nullptr, {cuts[i], cuts[i + 1]});
    together.insert(together.end(), part.begin(), part.end());
  }
  EXPECT_EQ(together, expected);
}

// A stream inside another's bytes: an LZ10 stream carried whole by the literals of an RLE one,
// both found, in the order of their headers.
TEST(StreamFinder, StreamsInsideOthers) {
  Bytes text;
  for (int i = 0; i < 20; ++i)
    append(text, Bytes{'T', 'h', 'e', ' ', 'P', 'r', 'i', 'n', 'c', 'e', 's', 's', '.', ' '});
  const Bytes inner = testing::compressLz(text, false);
  Bytes literals = {0, 0, 0};  // the inner stream at a boundary: 4 + 1 + 3
  append(literals, inner);
  ASSERT_LE(literals.size(), 128u);  // one step of literals
  const Bytes outer = testing::writeRle(
      std::vector<testing::RleStep>{{false, 0, 0, literals}, {true, 100, '=', {}}});
  Bytes file = outer;
  padTo4(file);
  for (const StreamRules rules : {StreamRules::kEncoded, StreamRules::kBios}) {
    const std::vector<Found> found = finderFind(file, rules, 64);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].offset, 0u);
    EXPECT_EQ(found[0].type, StreamType::kRle);
    EXPECT_EQ(found[0].packedBytes, outer.size());
    EXPECT_EQ(found[1], (Found{8, StreamType::kLz10, inner.size(), text}));
  }
}

// A chance RLE header before a real RLE stream, whose first step takes three bytes and the real
// stream's header as literals and whose next steps are the real stream's: both are streams, and
// both are found.
TEST(StreamFinder, AFalseStreamRunsOverARealOne) {
  Bytes data(10, '=');
  append(data, testing::englishText(300));
  const Bytes real = testing::compressRle(data);  // its first step a run of '='
  Bytes file = testing::streamHeader(0x30, static_cast<std::uint32_t>(7 + data.size()));
  append(file, {0x06, 0xAA, 0xBB, 0xCC});
  append(file, real);
  padTo4(file);
  for (const StreamRules rules : {StreamRules::kEncoded, StreamRules::kBios}) {
    const std::vector<Found> found = finderFind(file, rules, 64);
    ASSERT_EQ(found.size(), 2u);
    Bytes falseData = {0xAA, 0xBB, 0xCC};
    append(falseData, Bytes(real.begin(), real.begin() + 4));
    append(falseData, data);
    EXPECT_EQ(found[0], (Found{0, StreamType::kRle, 8 + real.size(), falseData}));
    EXPECT_EQ(found[1], (Found{8, StreamType::kRle, real.size(), data}));
  }
}

// The example of the README: a stream of each kind, every other header a chance one, under
// either rules.
TEST(StreamFinder, TheExampleRomHoldsAStreamOfEachKind) {
  platform::OwnedFile file(std::fopen(QUORVEL_SOURCE_DIR "/examples/gba.gba", "rb"));
  ASSERT_NE(file, nullptr);
  FileSpace source(file.get(), 0, 4096);
  // "Princess" in the example's encoding: 'P' 10, 'r' 2C, ...
  const Bytes princess = {0x10, 0x2C, 0x23, 0x28, 0x1D, 0x1F, 0x2D, 0x2D};
  for (const StreamRules rules : {StreamRules::kEncoded, StreamRules::kBios}) {
    StreamFinder::Counts counts;
    const std::vector<Found> found = finderFind(source, rules, StreamFinder::kBlockSize, &counts);
    ASSERT_EQ(found.size(), 4u);
    const StreamType types[] = {StreamType::kLz10, StreamType::kLz11, StreamType::kRle,
                                StreamType::kHuffman8};
    for (std::size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].type, types[i]);
      EXPECT_GE(found[i].offset, 0x800u);
      EXPECT_NE(
          std::search(found[i].data.begin(), found[i].data.end(), princess.begin(), princess.end()),
          found[i].data.end())
          << i;
    }
    EXPECT_GE(counts.headers, 9u);
  }
}

TEST(StreamFinder, ChanceHeadersAreTurnedAwayBeforeADecode) {
  std::mt19937 random(31);
  Bytes file;
  for (int i = 0; i < 50; ++i) {
    // LZ: the first step a reference; Huffman: a tree that points past its table.
    append(file, testing::streamHeader(i % 2 == 0 ? 0x10 : 0x11, 5000));
    append(file, {0x80, 0x00, 0x00, 0x00});
    append(file, testing::streamHeader(i % 2 == 0 ? 0x24 : 0x28, 5000));
    append(file, {0x01, 0xC1, 0x00, 0x00});
    // RLE: more than the file holds.
    append(file, testing::streamHeader(0x30, 0xFFFFFF));
    append(file, randomBytes(random, 12));
  }
  StreamFinder::Counts counts;
  EXPECT_TRUE(finderFind(file, StreamRules::kEncoded, 1 << 20, &counts).empty());
  EXPECT_EQ(counts.headers, 150u);
  EXPECT_EQ(counts.turnedAway, 100u);
  EXPECT_EQ(counts.swept, 50u);
  EXPECT_EQ(counts.decoded, 0u);
}

TEST(StreamFinder, TheLargestClaim) {
  const Bytes data(kMaxStreamSize, 'x');
  std::vector<testing::LzStep> steps = {testing::lzLiteral('x')};
  std::uint32_t left = kMaxStreamSize - 1;
  for (; left >= 18; left -= 18) steps.push_back(testing::lzReference(18, 1));
  steps.push_back(testing::lzReference(left, 1));
  for (const Bytes& stream : {testing::compressRle(data), testing::writeLz(steps, false)}) {
    Bytes file = stream;
    const auto type = static_cast<StreamType>(stream[0]);
    padTo4(file);
    const std::vector<Found> found = finderFind(file, StreamRules::kEncoded, 1 << 20);
    ASSERT_EQ(found.size(), 1u) << streamTypeName(type);
    EXPECT_EQ(found[0].data.size(), kMaxStreamSize);
    EXPECT_EQ(found[0].data, data);
  }
}

// A source whose reads fail from `failFrom` on.
class FailingSource final : public ByteSpace {
 public:
  FailingSource(const Bytes& bytes, std::uint64_t failFrom) : bytes_(bytes), failFrom_(failFrom) {}
  std::uint64_t size() const override { return bytes_.size(); }
  Status readAt(std::uint64_t offset, std::uint8_t* into, std::size_t count) const override {
    if (offset + count > failFrom_) return SystemError{"Copying ROM into RAM", "Input/output error"};
    std::memcpy(into, bytes_.data() + offset, count);
    return {};
  }

 private:
  const Bytes& bytes_;
  std::uint64_t failFrom_;
};

TEST(StreamFinder, AReadFailureEndsTheFinder) {
  // In the blocks read for headers: no header comes before the failure.
  const Bytes zeros(10000, 0);
  // In the decode of a stream whose header was read: its bytes reach far past the first block
  // and its margin.
  const Bytes stream = testing::compressLz(testing::tileBytes(40000, 3), false);
  ASSERT_GT(stream.size(), 10000u);
  for (const Bytes* file : {&zeros, &stream}) {
    FailingSource source(*file, 5000);
    StreamFinder finder(source, StreamRules::kEncoded, {}, 1024);
    StreamStep step = finder.next();
    ASSERT_TRUE(std::holds_alternative<SystemError>(step));
    EXPECT_EQ(std::get<SystemError>(step).cause, "Input/output error");
    EXPECT_TRUE(std::holds_alternative<NotFound>(finder.next()));
  }
}

TEST(StreamFinder, TheWatchCountsAndStops) {
  Bytes file;
  for (int i = 0; i < 8; ++i) {
    append(file, testing::compressRle(testing::englishText(1000)));
    padTo4(file);
    file.insert(file.end(), 3000, 0xFF);
  }
  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> read{0};
  MemorySpace source(file);
  StreamFinder finder(source, StreamRules::kEncoded, {}, 4096);
  finder.watch({&stop, &read});
  ASSERT_TRUE(std::holds_alternative<FoundStream>(finder.next()));
  stop = true;
  // What the finder had looked at before it was told to stop is still handed out.
  std::size_t more = 0;
  while (std::holds_alternative<FoundStream>(finder.next())) ++more;
  EXPECT_LT(more, 7u);
  EXPECT_LT(read.load(), file.size());

  StreamFinder whole(source, StreamRules::kEncoded, {}, 4096);
  std::atomic<std::uint64_t> wholeRead{0};
  whole.watch({nullptr, &wholeRead});
  std::size_t found = 0;
  while (std::holds_alternative<FoundStream>(whole.next())) ++found;
  EXPECT_EQ(found, 8u);
  EXPECT_EQ(wholeRead.load(), file.size());
}

}  // namespace
}  // namespace quorvel
