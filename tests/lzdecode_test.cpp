// Tests of the LZ10 and LZ11 decoders: round trips through the encoder of the tests, every
// reference size and its edges, references at the data's start, claims that do not match the
// steps, streams cut anywhere, and the quick look at a stream's first steps.
#include "unpack/lzdecode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "support/streamdecoded.h"
#include "support/streamencode.h"
#include "unpack/streamdecode.h"

namespace quorvel {
namespace {

using testing::Bytes;
using testing::Decoded;
using testing::decodeWhole;
using testing::lzLiteral;
using testing::lzReference;
using testing::LzStep;

// What `steps` mean, written out plainly.
Bytes expand(const std::vector<LzStep>& steps) {
  Bytes out;
  for (const LzStep& step : steps) {
    if (!step.reference) {
      out.push_back(step.literal);
      continue;
    }
    for (std::uint32_t i = 0; i < step.length; ++i) out.push_back(out[out.size() - step.distance]);
  }
  return out;
}

Bytes letters(std::size_t count) {
  Bytes out;
  for (std::size_t i = 0; i < count; ++i)
    out.push_back(static_cast<std::uint8_t>('a' + i * 7 % 26));
  return out;
}

class LzBoth : public ::testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(Formats, LzBoth, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "LZ11" : "LZ10"; });

TEST_P(LzBoth, RoundTripsTextAndTiles) {
  const bool lz11 = GetParam();
  for (const Bytes& data :
       {testing::englishText(16), testing::englishText(5000), testing::tileBytes(16, 1),
        testing::tileBytes(70000, 2), Bytes(40000, 0x00)}) {
    const Bytes stream = testing::compressLz(data, lz11);
    if (data.size() > 1000) {
      ASSERT_LT(stream.size(), data.size()) << "the encoder found no matches";
    }
    const Decoded decoded = decodeWhole(stream);
    EXPECT_EQ(decoded.result.fault, DecodeFault::kNone);
    EXPECT_EQ(decoded.result.packedBytes, stream.size() - 4);
    EXPECT_EQ(decoded.data, data);
  }
}

// The byte pattern of LZ10, written by hand: flags 0x10 mark the fourth step a reference of
// length 0 + 3 from distance 0x002 + 1.
TEST(LzDecode, ReadsTheFormatsBytes) {
  const Bytes lz10 = {0x10, 0x06, 0x00, 0x00, 0x10, 'a', 'b', 'c', 0x00, 0x02};
  EXPECT_EQ(decodeWhole(lz10).data, (Bytes{'a', 'b', 'c', 'a', 'b', 'c'}));
  // LZ11: flags 0x60 mark the second and third steps: a 2-byte reference (n = 2: length 3,
  // distance 1), then a 3-byte one (n = 0: length 0x01 + 0x11 = 18, distance 2).
  const Bytes lz11 = {0x11, 23, 0x00, 0x00, 0x60, 'x', 0x20, 0x00, 0x00, 0x10, 0x01, 'y'};
  Bytes expected(23, 'x');
  expected[22] = 'y';
  EXPECT_EQ(decodeWhole(lz11).data, expected);
}

// Every size of reference at its shortest and longest length, from the nearest and the
// farthest distance.
TEST_P(LzBoth, ReferencesAtTheirLimits) {
  const bool lz11 = GetParam();
  const std::vector<std::uint32_t> lengths =
      lz11 ? std::vector<std::uint32_t>{3, 16, 17, 272, 273, 0x10110}
           : std::vector<std::uint32_t>{3, 4, 17, 18};
  for (const std::uint32_t length : lengths) {
    for (const std::uint32_t distance : {1u, 2u, 4095u, 4096u}) {
      std::vector<LzStep> steps;
      for (std::uint8_t byte : letters(4096)) steps.push_back(lzLiteral(byte));
      steps.push_back(lzReference(length, distance));
      steps.push_back(lzLiteral('!'));
      const Bytes stream = testing::writeLz(steps, lz11);
      const Decoded decoded = decodeWhole(stream);
      EXPECT_EQ(decoded.result.fault, DecodeFault::kNone) << length << " from " << distance;
      EXPECT_EQ(decoded.result.packedBytes, stream.size() - 4);
      EXPECT_EQ(decoded.data, expand(steps)) << length << " from " << distance;
    }
  }
}

TEST_P(LzBoth, ReferenceBeforeTheStartIsNoStream) {
  const bool lz11 = GetParam();
  // At the start nothing lies behind; after 5 bytes, a distance of 5 is the first byte.
  const std::vector<LzStep> first = {
      lzReference(3, 1), lzLiteral('a'), lzLiteral('b'), lzLiteral('c'), lzLiteral('d'),
      lzLiteral('e'),    lzLiteral('f'), lzLiteral('g'), lzLiteral('h'), lzLiteral('i'),
      lzLiteral('j'),    lzLiteral('k'), lzLiteral('l'), lzLiteral('m')};
  EXPECT_EQ(decodeWhole(testing::writeLz(first, lz11)).result.fault, DecodeFault::kBeforeStart);
  std::vector<LzStep> steps;
  for (std::uint8_t byte : letters(5)) steps.push_back(lzLiteral(byte));
  for (const std::uint32_t distance : {5u, 6u, 4096u}) {
    std::vector<LzStep> reaching = steps;
    reaching.push_back(lzReference(12, distance));
    const Decoded decoded = decodeWhole(testing::writeLz(reaching, lz11));
    EXPECT_EQ(decoded.result.fault, distance == 5 ? DecodeFault::kNone : DecodeFault::kBeforeStart)
        << distance;
  }
}

TEST_P(LzBoth, ClaimsThatTheStepsDoNotYield) {
  const bool lz11 = GetParam();
  std::vector<LzStep> steps;
  for (std::uint8_t byte : letters(10)) steps.push_back(lzLiteral(byte));
  steps.push_back(lzReference(8, 10));  // 18 bytes in all
  // More than the steps hold: the bytes end first.
  EXPECT_EQ(decodeWhole(testing::writeLz(steps, lz11, 19)).result.fault, DecodeFault::kTruncated);
  // A claim that ends inside the reference.
  EXPECT_EQ(decodeWhole(testing::writeLz(steps, lz11, 17)).result.fault, DecodeFault::kOverrun);
  // One that ends where a step ends is a shorter stream: the steps after it are not read.
  const Bytes shorter = testing::writeLz(steps, lz11, 10);
  const Decoded decoded = decodeWhole(shorter);
  EXPECT_EQ(decoded.result.fault, DecodeFault::kNone);
  EXPECT_EQ(decoded.result.packedBytes, 1u + 8 + 1 + 2);  // two flag bytes, ten literals
  EXPECT_EQ(decoded.data, letters(10));
}

TEST_P(LzBoth, CutStreamsAreNoStreams) {
  const bool lz11 = GetParam();
  const Bytes data = testing::tileBytes(3000, 3);
  const Bytes stream = testing::compressLz(data, lz11);
  for (std::size_t cut = 4; cut < stream.size(); ++cut) {
    const Decoded decoded = decodeWhole(Bytes(stream.begin(), stream.begin() + static_cast<long>(cut)));
    ASSERT_EQ(decoded.result.fault, DecodeFault::kTruncated) << cut;
    ASSERT_LE(decoded.result.packedBytes, cut - 4);
  }
}

TEST_P(LzBoth, NothingPastTheLastStepIsRead) {
  const bool lz11 = GetParam();
  const Bytes data = testing::englishText(333);
  Bytes stream = testing::compressLz(data, lz11);
  const std::size_t length = stream.size();
  stream.insert(stream.end(), {0xFF, 0xFF, 0xFF, 0xFF});
  const Decoded decoded = decodeWhole(stream);
  EXPECT_EQ(decoded.result.fault, DecodeFault::kNone);
  EXPECT_EQ(decoded.result.packedBytes, length - 4);
  EXPECT_EQ(decoded.data, data);
}

TEST_P(LzBoth, FirstStepsTellChanceBytesFromStreams) {
  const bool lz11 = GetParam();
  const Bytes stream = testing::compressLz(testing::tileBytes(5000, 4), lz11);
  const Bytes packed(stream.begin() + 4, stream.end());
  for (const std::size_t held : {std::size_t{0}, std::size_t{3}, std::size_t{40}, packed.size()}) {
    const Bytes start(packed.begin(), packed.begin() + static_cast<long>(held));
    EXPECT_TRUE(lzStartsSound(start, 5000, lz11)) << held;
  }
  // A first step that is a reference, and one that reaches past a small claim.
  EXPECT_FALSE(lzStartsSound(Bytes{0x80, 0x20, 0x00}, 5000, lz11));
  const Bytes tooLong =
      testing::writeLz(std::vector<LzStep>{lzLiteral('a'), lzReference(16, 1)}, lz11);
  EXPECT_FALSE(lzStartsSound(Bytes(tooLong.begin() + 4, tooLong.end()), 16, lz11));
  EXPECT_TRUE(lzStartsSound(Bytes(tooLong.begin() + 4, tooLong.end()), 17, lz11));
  // A bad reference past the bytes at hand is left to the decode.
  std::vector<LzStep> late;
  for (std::uint8_t byte : letters(300)) late.push_back(lzLiteral(byte));
  late.push_back(lzReference(3, 301));
  const Bytes lateStream = testing::writeLz(late, lz11);
  const Bytes latePacked(lateStream.begin() + 4, lateStream.end());
  EXPECT_TRUE(lzStartsSound(Bytes(latePacked.begin(), latePacked.end() - 3), 303, lz11));
  EXPECT_FALSE(lzStartsSound(latePacked, 303, lz11));
}

// The steps taken without writing end as the decode does, on streams, cut streams and chance
// bytes.
TEST_P(LzBoth, StepsWithoutWritingEndAsTheDecodeDoes) {
  const bool lz11 = GetParam();
  std::mt19937 random(5);
  std::vector<Bytes> streams;
  const Bytes stream = testing::compressLz(testing::tileBytes(3000, 8), lz11);
  for (std::size_t cut = 4; cut <= stream.size(); cut += 7) {
    streams.emplace_back(stream.begin(), stream.begin() + static_cast<long>(cut));
  }
  for (int i = 0; i < 2000; ++i) {
    Bytes chance = testing::streamHeader(lz11 ? 0x11 : 0x10, 16 + random() % 5000);
    for (std::size_t n = random() % 200; n > 0; --n) {
      chance.push_back(static_cast<std::uint8_t>(random() % 4 == 0 ? 0 : random()));
    }
    streams.push_back(chance);
  }
  for (const Bytes& bytes : streams) {
    const Decoded decoded = decodeWhole(bytes);
    SpanInput in(std::span<const std::uint8_t>(bytes).subspan(4));
    const DecodeResult steps = checkLz(in, static_cast<std::uint32_t>(decoded.data.size()), lz11);
    ASSERT_EQ(steps.fault, decoded.result.fault);
    ASSERT_EQ(steps.packedBytes, decoded.result.packedBytes);
  }
}

// The bytes yielded after each step of the LZ data `bytes`, read plainly, as far as its steps
// reach neither past the bytes nor before the start.
std::vector<std::uint32_t> yields(std::span<const std::uint8_t> bytes, bool lz11) {
  std::vector<std::uint32_t> after;
  std::uint32_t at = 0;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::uint8_t flags = bytes[i++];
    for (int step = 0; step < 8; ++step) {
      if (i >= bytes.size()) return after;
      const std::uint8_t first = bytes[i++];
      if ((flags & (0x80 >> step)) == 0) {
        after.push_back(++at);
        continue;
      }
      const unsigned nibble = first >> 4;
      const std::size_t more = !lz11 || nibble >= 2 ? 1 : nibble == 0 ? 2 : 3;
      if (i + more > bytes.size()) return after;
      std::uint32_t length = 0, distance = 0;
      if (more == 1) {
        length = nibble + (lz11 ? 1 : 3);
        distance = ((first & 0x0Fu) << 8 | bytes[i]) + 1;
      } else if (more == 2) {
        length = ((first & 0x0Fu) << 4 | bytes[i] >> 4) + 0x11;
        distance = ((bytes[i] & 0x0Fu) << 8 | bytes[i + 1]) + 1;
      } else {
        length = ((first & 0x0Fu) << 12 | bytes[i] << 4 | bytes[i + 1] >> 4) + 0x111;
        distance = ((bytes[i + 1] & 0x0Fu) << 8 | bytes[i + 2]) + 1;
      }
      i += more;
      if (distance > at) return after;
      after.push_back(at += length);
    }
  }
  return after;
}

// The checks of headers one after another along the trail each leaves end as checks on their
// own do: bytes whose references reach back only a little, so that most headers pass their first
// steps, a header at every word claiming 256 KiB (more than the file yields from most), or a size
// its steps yield exactly, or one less; and the file's end cuts the last. The trails are taken.
TEST_P(LzBoth, ChecksAlongTrailsEndAsChecksAlone) {
  const bool lz11 = GetParam();
  std::mt19937 random(9);
  Bytes file(1 << 16);
  for (std::uint8_t& byte : file) {
    const unsigned pick = random() % 20;
    byte = pick < 10 ? 0x00 : pick < 16 ? 0x20 : pick < 19 ? 0x10 : 0x01;
  }
  LzTrail trail;
  std::size_t ok = 0;
  for (std::size_t offset = 0; offset + 4 < file.size(); offset += 4) {
    const std::span<const std::uint8_t> data = std::span<const std::uint8_t>(file).subspan(offset + 4);
    const std::vector<std::uint32_t> after = yields(data, lz11);
    std::uint32_t size = 0x40000;
    if (after.size() > 1 && offset % 12 != 0) {
      // A size the steps yield past the reach of any reference, mostly.
      size = after[after.size() / 2 + random() % (after.size() / 2)] - (offset % 12 == 8 ? 1 : 0);
    }
    size = std::max<std::uint32_t>(size, 16);
    SpanInput alone(data), along(data);
    const DecodeResult expected = checkLz(alone, size, lz11);
    const DecodeResult result = trail.check(along, offset + 4, size, lz11);
    ASSERT_EQ(result.fault, expected.fault) << offset << " " << size;
    ASSERT_EQ(result.packedBytes, expected.packedBytes) << offset << " " << size;
    ok += result.ok();
  }
  EXPECT_GT(ok, 1000u);
  EXPECT_GT(trail.passed(), 10000u);
}

// A trail of the other format is not taken: the steps of the same bytes differ.
TEST(LzTrail, IsOfOneFormat) {
  std::mt19937 random(4);
  Bytes file(1 << 14, 0x11);
  for (std::size_t i = 0; i < file.size(); i += 1 + random() % 9) file[i] = 0x21;
  LzTrail trail;
  for (std::size_t offset = 0; offset + 4 < file.size(); offset += 4) {
    const bool lz11 = offset % 8 == 0;
    const std::span<const std::uint8_t> data = std::span<const std::uint8_t>(file).subspan(offset + 4);
    SpanInput alone(data), along(data);
    const DecodeResult expected = checkLz(alone, 0x111111, lz11);
    const DecodeResult result = trail.check(along, offset + 4, 0x111111, lz11);
    ASSERT_EQ(result.fault, expected.fault) << offset;
    ASSERT_EQ(result.packedBytes, expected.packedBytes) << offset;
  }
  EXPECT_EQ(trail.passed(), 0u);
}

}  // namespace
}  // namespace quorvel
