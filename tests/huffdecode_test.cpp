// Tests of the Huffman decoder and its checks of the tree: the format's bit and nibble order on
// streams written by hand, round trips through the encoder of the tests, trees that point
// outside their table, 4-bit units above 15, bitstreams off the four-byte boundary, the shapes
// only the BIOS takes, and streams cut anywhere.
#include "unpack/huffdecode.h"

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

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// A root whose two children are units 'A' (code 0) and 'B' (code 1): T = 1, the table T, the
// root 0xC0 (both children data, offset 0) and the two units; then one word, bit 31 first:
// 0110 = "ABBA".
TEST(HuffmanDecode, ReadsTheFormatsBits) {
  const Bytes stream = {0x28, 4, 0, 0, 0x01, 0xC0, 'A', 'B', 0x00, 0x00, 0x00, 0x60};
  const Decoded decoded = decodeWhole(stream);
  EXPECT_EQ(decoded.result.fault, DecodeFault::kNone);
  EXPECT_EQ(decoded.data, (Bytes{'A', 'B', 'B', 'A'}));
  EXPECT_EQ(decoded.result.packedBytes, 8u);
  // 4-bit units fill each byte low nibble first: units 1, 2, 2, 1 make 0x21 0x12.
  const Bytes nibbles = {0x24, 2, 0, 0, 0x01, 0xC0, 0x01, 0x02, 0x00, 0x00, 0x00, 0x60};
  EXPECT_EQ(decodeWhole(nibbles).data, (Bytes{0x21, 0x12}));
}

// A deeper tree by hand: the root (offset 0) has unit 'A' first and a node second; that node, at
// place 3, has its children at (3 & ~1) + 0 * 2 + 2 = 4 and 5: 'B' and 'C'. Codes A 0, B 10,
// C 11: "ABCA" is 0 10 11 0.
TEST(HuffmanDecode, WalksNodesBelowTheRoot) {
  const Bytes stream = {0x28, 4,   0,    0,    0x03, 0x80, 'A',  0xC0,
                        'B',  'C', 0x00, 0x00, 0x00, 0x00, 0x00, 0x58};
  const Decoded decoded = decodeWhole(stream);
  EXPECT_EQ(decoded.result.fault, DecodeFault::kNone);
  EXPECT_EQ(decoded.data, (Bytes{'A', 'B', 'C', 'A'}));
}

TEST(HuffmanDecode, RoundTripsTextAndTiles) {
  for (const Bytes& data : {testing::englishText(16), testing::englishText(6000),
                            testing::tileBytes(5000, 7), Bytes(100, 'q'), Bytes(33, 0x07)}) {
    for (const bool fourBit : {false, true}) {
      const auto stream = testing::compressHuffman(data, fourBit);
      ASSERT_TRUE(stream.has_value());
      for (const StreamRules rules : {StreamRules::kEncoded, StreamRules::kBios}) {
        const Decoded decoded = decodeWhole(*stream, rules);
        EXPECT_EQ(decoded.result.fault, DecodeFault::kNone) << data.size() << " " << fourBit;
        EXPECT_EQ(decoded.result.packedBytes, stream->size() - 4);
        EXPECT_EQ(decoded.data, data);
      }
    }
  }
}

TEST(HuffmanDecode, TreesTheBiosCannotDecode) {
  const Bytes word = {0x00, 0x00, 0x00, 0x60};
  struct Case {
    const char* what;
    Bytes stream;
  };
  const Case cases[] = {
      // The root's children at 2 + 1 * 2 = 4 and 5, past a table of 4 bytes.
      {"children past the table", concat({{0x28, 4, 0, 0, 0x01, 0xC1, 'A', 'B'}, word})},
      // A node's children past the table, below the root.
      {"grandchildren past the table",
       concat({{0x28, 4, 0, 0, 0x03, 0x80, 'A', 0xC2, 'B', 'C', 0, 0}, word})},
      // T even: the bitstream would start at 2 past the boundary.
      {"bitstream off the boundary", concat({{0x28, 4, 0, 0, 0x02, 0xC0, 'A', 'B', 0, 0}, word})},
      {"4-bit unit above 15", concat({{0x24, 4, 0, 0, 0x01, 0xC0, 0x01, 0x10}, word})},
  };
  for (const Case& test : cases) {
    for (const StreamRules rules : {StreamRules::kEncoded, StreamRules::kBios}) {
      EXPECT_EQ(decodeWhole(test.stream, rules).result.fault, DecodeFault::kBadTree) << test.what;
      const Bytes packed(test.stream.begin() + 4, test.stream.end());
      EXPECT_EQ(checkHuffmanTree(packed, test.stream[0] == 0x24, rules), DecodeFault::kBadTree)
          << test.what;
    }
  }
}

// Two nodes that point to one pair of places and read them the other way round: place 4 is a
// unit to the node at 3 and a node to the node at 2, whose children as a node lie far past the
// table. Checking place 4 once, as a unit, let the decode read past the table (found by
// fuzzing).
TEST(HuffmanDecode, APlaceReadAsANodeIsCheckedAsANode) {
  // Root 0x00: nodes at 2 and 3. Place 2 (0x40): node 4, unit 5. Place 3 (0x80, its pair from
  // 3 & ~1 = 2): unit 4, node 5. Place 4 as a node (0xFF): children at 4 + 63 * 2 + 2. Place 5
  // as a node (0xC1): units at 8 and 9.
  const Bytes stream = {0x28, 4,   0, 0, 0x07, 0x00, 0x40, 0x80, 0xFF, 0xC1, 0,    0,
                        'A',  'B', 0, 0, 0,    0,    0,    0,    0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(decodeWhole(stream, StreamRules::kBios).result.fault, DecodeFault::kBadTree);
  EXPECT_FALSE(decodeWhole(stream, StreamRules::kEncoded).result.ok());
}

TEST(HuffmanDecode, ShapesNoEncoderWrites) {
  const Bytes word = {0x00, 0x00, 0x00, 0x60};
  struct Case {
    const char* what;
    Bytes stream;
  };
  const Case cases[] = {
      // The root's children at 2 and 3 are nodes with offset 1, which both point to the pair at
      // (2 & ~1) + 1 * 2 + 2 = 6 and 7.
      {"a pair of children two nodes point to",
       concat({{0x28, 4, 0, 0, 0x07, 0x00, 0xC1, 0xC1, 0, 0, 'A', 'B', 0, 0, 0, 0, 0, 0, 0, 0},
               word})},
      // A table of 8 bytes holding a tree of 4: more than the padding to the boundary.
      {"a table larger than its tree",
       concat({{0x28, 4, 0, 0, 0x03, 0xC0, 'A', 'B', 0, 0, 0, 0}, word})},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(decodeWhole(test.stream, StreamRules::kBios).result.fault, DecodeFault::kNone)
        << test.what;
    EXPECT_EQ(decodeWhole(test.stream, StreamRules::kEncoded).result.fault, DecodeFault::kNotEncoded)
        << test.what;
  }
}

TEST(HuffmanDecode, CutStreamsAreNoStreams) {
  const auto stream = testing::compressHuffman(testing::englishText(1000), false);
  ASSERT_TRUE(stream.has_value());
  for (std::size_t cut = 4; cut < stream->size(); ++cut) {
    const Decoded decoded =
        decodeWhole(Bytes(stream->begin(), stream->begin() + static_cast<long>(cut)));
    ASSERT_EQ(decoded.result.fault, DecodeFault::kTruncated) << cut;
    const Bytes packed(stream->begin() + 4, stream->begin() + static_cast<long>(cut));
    const std::size_t tableBytes = (std::size_t{(*stream)[4]} + 1) * 2;
    EXPECT_EQ(checkHuffmanTree(packed, false, StreamRules::kEncoded),
              cut - 4 < tableBytes ? DecodeFault::kTruncated : DecodeFault::kNone);
  }
  // More units claimed than the words hold: 256 more.
  Bytes overclaimed = *stream;
  ++overclaimed[2];
  EXPECT_EQ(decodeWhole(overclaimed).result.fault, DecodeFault::kTruncated);
}

}  // namespace
}  // namespace quorvel
