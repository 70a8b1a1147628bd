// Encoders of the BIOS's compressed streams for the tests and benchmarks: streams written step
// by step as a test spells them out, and data compressed the way the encoders of the field do
// (greedy matches, runs from three bytes, a Huffman tree laid out breadth first). Each stream
// starts with its header.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quorvel::testing {

using Bytes = std::vector<std::uint8_t>;

// A step of an LZ stream: a literal byte, or a reference of `length` bytes from `distance` back.
struct LzStep {
  bool reference = false;
  std::uint8_t literal = 0;
  std::uint32_t length = 0;
  std::uint32_t distance = 0;
};
inline LzStep lzLiteral(std::uint8_t byte) { return {false, byte, 0, 0}; }
inline LzStep lzReference(std::uint32_t length, std::uint32_t distance) {
  return {true, 0, length, distance};
}

// The header of a stream of type `type` and `size` bytes.
Bytes streamHeader(std::uint8_t type, std::uint32_t size);

// An LZ10 or LZ11 stream of `steps` claiming `size` bytes (what they yield when none is given).
// A reference must fit its format: LZ10 lengths 3 to 18, LZ11 3 to 0x10110; distances 1 to 4096.
// LZ11 references of 3 to 16 bytes take 2 bytes, of 17 to 272 take 3, and longer ones 4.
Bytes writeLz(std::span<const LzStep> steps, bool lz11, std::optional<std::uint32_t> size = {});

// The steps a greedy encoder makes of `data`: the longest match within 4096 bytes back (among
// the latest 256 places of its first two bytes), from 3 bytes on, else a literal.
std::vector<LzStep> lzSteps(std::span<const std::uint8_t> data, bool lz11);

// `data` compressed: writeLz(lzSteps(data)).
Bytes compressLz(std::span<const std::uint8_t> data, bool lz11);

// A step of an RLE stream: a run of `length` (3 to 130) times `byte`, or literals (1 to 128).
struct RleStep {
  bool run = false;
  std::uint32_t length = 0;
  std::uint8_t byte = 0;
  Bytes literals;
};

// An RLE stream of `steps` claiming `size` bytes (what they yield when none is given).
Bytes writeRle(std::span<const RleStep> steps, std::optional<std::uint32_t> size = {});

// `data` compressed as the encoders do: runs of 3 or more equal bytes (130 at most each), the
// bytes between as literals (128 at most each).
Bytes compressRle(std::span<const std::uint8_t> data);

// `data` compressed with a Huffman code of 4-bit units (low nibble first) or 8-bit ones; none
// when the tree does not fit the format's offsets of at most 63 (many distinct units).
std::optional<Bytes> compressHuffman(std::span<const std::uint8_t> data, bool fourBit);

// Bytes of English text, `size` of them, from a fixed list of sentences.
Bytes englishText(std::size_t size);

// Bytes of English-like text, `size` of them: sentences of words drawn from a list of common
// ones by a generator of seed `seed`, so that text repeats words but not whole sentences.
Bytes englishWords(std::size_t size, std::uint32_t seed);

// Tile-like bytes: 4-bit pixels in runs, rows repeated, a few colours.
Bytes tileBytes(std::size_t size, std::uint32_t seed);

}  // namespace quorvel::testing
