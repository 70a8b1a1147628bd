// Tests of the RLE decoder: round trips through the encoder of the tests, runs and literals at
// their limits, claims that do not match the steps, streams cut anywhere, and the shapes only
// the BIOS takes.
#include "unpack/rledecode.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/streamdecoded.h"
#include "support/streamencode.h"
#include "unpack/streamdecode.h"

namespace quorvel {
namespace {

using testing::Bytes;
using testing::Decoded;
using testing::decodeWhole;

testing::RleStep run(std::uint32_t length, std::uint8_t byte) { return {true, length, byte, {}}; }
testing::RleStep literals(std::size_t count, std::uint8_t first = 'a') {
  Bytes bytes;
  for (std::size_t i = 0; i < count; ++i)
    bytes.push_back(static_cast<std::uint8_t>(first + i % 26));
  return {false, 0, 0, bytes};
}

TEST(RleDecode, ReadsTheFormatsBytes) {
  // 0x82: a run of 2 + 3 of 'z'; 0x01: the next 1 + 1 bytes as they are.
  const Bytes stream = {0x30, 7, 0, 0, 0x82, 'z', 0x01, 'o', 'k'};
  const Decoded decoded = decodeWhole(stream);
  EXPECT_EQ(decoded.result.fault, DecodeFault::kNone);
  EXPECT_EQ(decoded.data, (Bytes{'z', 'z', 'z', 'z', 'z', 'o', 'k'}));
  EXPECT_EQ(decoded.result.packedBytes, 5u);
}

TEST(RleDecode, RoundTripsTextTilesAndRunsAtTheirLimits) {
  std::vector<Bytes> inputs = {testing::englishText(16), testing::englishText(4000),
                               testing::tileBytes(9000, 5)};
  // Runs of every length about the limits of a step, between literals.
  Bytes runs;
  for (const std::size_t length : {1, 2, 3, 4, 129, 130, 131, 132, 133, 259, 260, 261, 262}) {
    runs.insert(runs.end(), length, static_cast<std::uint8_t>(length));
    runs.push_back('-');
  }
  inputs.push_back(runs);
  // Literals at the limit of a step and past it.
  for (const std::size_t length : {127, 128, 129, 256, 257})
    inputs.push_back(literals(length).literals);
  for (const Bytes& data : inputs) {
    const Bytes stream = testing::compressRle(data);
    for (const StreamRules rules : {StreamRules::kEncoded, StreamRules::kBios}) {
      const Decoded decoded = decodeWhole(stream, rules);
      EXPECT_EQ(decoded.result.fault, DecodeFault::kNone) << data.size();
      EXPECT_EQ(decoded.result.packedBytes, stream.size() - 4);
      EXPECT_EQ(decoded.data, data);
    }
  }
}

TEST(RleDecode, StepsAtTheirLimits) {
  const std::vector<testing::RleStep> steps = {run(3, 'a'),        literals(1, 'b'),  run(130, 'c'),
                                               literals(128, 'd'), run(130, 'e'),     run(130, 'e'),
                                               literals(128, 'f'), literals(128, 'g')};
  const Bytes stream = testing::writeRle(steps);
  const Decoded decoded = decodeWhole(stream);
  EXPECT_EQ(decoded.result.fault, DecodeFault::kNone);
  Bytes expected(3, 'a');
  expected.push_back('b');
  expected.insert(expected.end(), 130, 'c');
  const Bytes d = literals(128, 'd').literals;
  expected.insert(expected.end(), d.begin(), d.end());
  expected.insert(expected.end(), 260, 'e');
  for (const std::uint8_t first : {'f', 'g'}) {
    const Bytes bytes = literals(128, first).literals;
    expected.insert(expected.end(), bytes.begin(), bytes.end());
  }
  EXPECT_EQ(decoded.data, expected);
}

TEST(RleDecode, ClaimsThatTheStepsDoNotYield) {
  const std::vector<testing::RleStep> steps = {literals(10), run(10, 'x')};
  EXPECT_EQ(decodeWhole(testing::writeRle(steps, 21)).result.fault, DecodeFault::kTruncated);
  EXPECT_EQ(decodeWhole(testing::writeRle(steps, 19)).result.fault, DecodeFault::kOverrun);
  EXPECT_EQ(decodeWhole(testing::writeRle(steps, 5)).result.fault, DecodeFault::kOverrun);
  const Decoded shorter = decodeWhole(testing::writeRle(steps, 10));
  EXPECT_EQ(shorter.result.fault, DecodeFault::kNone);
  EXPECT_EQ(shorter.result.packedBytes, 11u);
}

TEST(RleDecode, CutStreamsAreNoStreams) {
  const Bytes stream = testing::compressRle(testing::tileBytes(2000, 6));
  for (std::size_t cut = 4; cut < stream.size(); ++cut) {
    const Decoded decoded = decodeWhole(Bytes(stream.begin(), stream.begin() + static_cast<long>(cut)));
    ASSERT_EQ(decoded.result.fault, DecodeFault::kTruncated) << cut;
  }
}

// Shapes the BIOS decodes but no encoder writes: literals after literals that are not full,
// and a run of a byte after a run of the same byte that is not full.
TEST(RleDecode, ShapesNoEncoderWrites) {
  struct Case {
    std::vector<testing::RleStep> steps;
    bool encoded;
  };
  const Case cases[] = {
      {{literals(127), literals(5)}, false},
      {{literals(1), literals(1)}, false},
      {{literals(128), literals(5)}, true},
      {{run(129, 'x'), run(5, 'x')}, false},
      {{run(3, 'x'), run(3, 'x')}, false},
      {{run(130, 'x'), run(5, 'x')}, true},
      {{run(5, 'x'), run(5, 'y')}, true},
      {{literals(5), run(5, 'x'), literals(5), run(5, 'x')}, true},
  };
  for (const Case& test : cases) {
    const Bytes stream = testing::writeRle(test.steps);
    EXPECT_EQ(decodeWhole(stream, StreamRules::kBios).result.fault, DecodeFault::kNone);
    EXPECT_EQ(decodeWhole(stream, StreamRules::kEncoded).result.fault,
              test.encoded ? DecodeFault::kNone : DecodeFault::kNotEncoded)
        << stream.size();
  }
}

}  // namespace
}  // namespace quorvel
