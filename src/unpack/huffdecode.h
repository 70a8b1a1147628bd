// The Huffman streams of the BIOS: after the header, a byte T, then the tree's table, so that
// with T the table and T take (T + 1) * 2 bytes, then the code bits in 32-bit little-endian
// words, bit 31 first. The table's first byte is the root; each node holds in bits 0-5 an
// offset to its two children, at (its place & ~1) + offset * 2 + 2 and the byte after, and in
// bits 7 and 6 whether the first and the second child is data: a unit (4 or 8 bits, by the
// type) rather than a node. A code walks from the root, a bit a step (0 the first child), to a
// unit; 4-bit units fill each byte low nibble first.
#pragma once

#include <cstdint>
#include <span>

#include "unpack/packedinput.h"
#include "unpack/streamformat.h"

namespace quorvel {

// The room of the largest tree: T and the table.
inline constexpr std::size_t kHuffmanTreeRoom = 512;

// Whether the tree at the start of `bytes` (T first, the data after a Huffman header) is one the
// decode takes: every node it reaches lies in its table, a 4-bit unit is at most 15, and the
// bitstream after it starts on a four-byte boundary; under kEncoded also no node is reached
// twice and the table holds nothing but the tree, padded to the boundary. kTruncated when
// `bytes` ends inside the table.
DecodeFault checkHuffmanTree(std::span<const std::uint8_t> bytes, bool fourBit, StreamRules rules);

// Decodes the data after a Huffman header from `in` into `out`, whose size is the size the
// header claims: sound when the tree is one checkHuffmanTree takes and the words hold the codes
// of all the units. Reads whole words: the last may hold bits past the last code.
DecodeResult decodeHuffman(PackedInput& in, std::span<std::uint8_t> out, bool fourBit,
                           StreamRules rules);

}  // namespace quorvel
