// Tests of the LZ10 and LZ11 decoders: round trips through the encoder of the tests, every
// reference size and its edges, references at the data's start, claims that do not match the
// steps, streams cut anywhere, and the quick look at a stream's first steps.
#include "unpack/lzdecode.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/streamencode.h"
#include "unpack/streamdecode.h"

namespace quorvel {
namespace {

using testing::Bytes;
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

// Decodes `stream` (header included) into a buffer of the size its header claims; the bytes
// after the header are copied into a vector of their own size, so that a read past them is a
// fault under AddressSanitizer.
struct Decoded {
  DecodeResult result;
  Bytes data;
};
Decoded decode(const Bytes& stream) {
  const std::uint32_t size = stream[1] | stream[2] << 8 | stream[3] << 16;
  const Bytes packed(stream.begin() + 4, stream.end());
  Decoded decoded{{}, Bytes(size)};
  decoded.result = decodeStream(static_cast<StreamType>(stream[0]), packed, decoded.data);
  return decoded;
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
    const Decoded decoded = decode(stream);
    EXPECT_EQ(decoded.result.fault, DecodeFault::kNone);
    EXPECT_EQ(decoded.result.packedBytes, stream.size() - 4);
    EXPECT_EQ(decoded.data, data);
  }
}

// The byte pattern of LZ10, written by hand: flags 0x10 mark the fourth step a reference of
// length 0 + 3 from distance 0x002 + 1.
TEST(LzDecode, ReadsTheFormatsBytes) {
  const Bytes lz10 = {0x10, 0x06, 0x00, 0x00, 0x10, 'a', 'b', 'c', 0x00, 0x02};
  EXPECT_EQ(decode(lz10).data, (Bytes{'a', 'b', 'c', 'a', 'b', 'c'}));
  // LZ11: flags 0x60 mark the second and third steps: a 2-byte reference (n = 2: length 3,
  // distance 1), then a 3-byte one (n = 0: length 0x01 + 0x11 = 18, distance 2).
  const Bytes lz11 = {0x11, 23, 0x00, 0x00, 0x60, 'x', 0x20, 0x00, 0x00, 0x10, 0x01, 'y'};
  Bytes expected(23, 'x');
  expected[22] = 'y';
  EXPECT_EQ(decode(lz11).data, expected);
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
      const Decoded decoded = decode(stream);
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
  EXPECT_EQ(decode(testing::writeLz(first, lz11)).result.fault, DecodeFault::kBeforeStart);
  std::vector<LzStep> steps;
  for (std::uint8_t byte : letters(5)) steps.push_back(lzLiteral(byte));
  for (const std::uint32_t distance : {5u, 6u, 4096u}) {
    std::vector<LzStep> reaching = steps;
    reaching.push_back(lzReference(12, distance));
    const Decoded decoded = decode(testing::writeLz(reaching, lz11));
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
  EXPECT_EQ(decode(testing::writeLz(steps, lz11, 19)).result.fault, DecodeFault::kTruncated);
  // A claim that ends inside the reference.
  EXPECT_EQ(decode(testing::writeLz(steps, lz11, 17)).result.fault, DecodeFault::kOverrun);
  // One that ends where a step ends is a shorter stream: the steps after it are not read.
  const Bytes shorter = testing::writeLz(steps, lz11, 10);
  const Decoded decoded = decode(shorter);
  EXPECT_EQ(decoded.result.fault, DecodeFault::kNone);
  EXPECT_EQ(decoded.result.packedBytes, 1u + 8 + 1 + 2);  // two flag bytes, ten literals
  EXPECT_EQ(decoded.data, letters(10));
}

TEST_P(LzBoth, CutStreamsAreNoStreams) {
  const bool lz11 = GetParam();
  const Bytes data = testing::tileBytes(3000, 3);
  const Bytes stream = testing::compressLz(data, lz11);
  for (std::size_t cut = 4; cut < stream.size(); ++cut) {
    const Decoded decoded = decode(Bytes(stream.begin(), stream.begin() + static_cast<long>(cut)));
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
  const Decoded decoded = decode(stream);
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
    const Decoded decoded = decode(bytes);
    SpanInput in(std::span<const std::uint8_t>(bytes).subspan(4));
    const DecodeResult steps = checkLz(in, static_cast<std::uint32_t>(decoded.data.size()), lz11);
    ASSERT_EQ(steps.fault, decoded.result.fault);
    ASSERT_EQ(steps.packedBytes, decoded.result.packedBytes);
  }
}

}  // namespace
}  // namespace quorvel
