// The Huffman tree's checks and the decoder. Places in the tree count from T's byte, so that
// the root is at 1 and the bitstream at (T + 1) * 2; a place's parity is the same counted from
// the header, which lies on a four-byte boundary.
#include "unpack/huffdecode.h"

#include <array>
#include <bitset>

namespace quorvel {
namespace {

// The place of the first child of the node at `place` that holds `node`.
inline std::size_t firstChild(std::size_t place, std::uint8_t node) {
  return (place & ~std::size_t{1}) + (node & 0x3Fu) * 2 + 2;
}

// Checks the tree of `table` (T and the table, `tableBytes` of them, all at hand).
DecodeFault checkTree(const std::uint8_t* table, std::size_t tableBytes, bool fourBit,
                      StreamRules rules) {
  // Each place is checked once for each way it is read: in a table that lets two nodes point to
  // the same children, the paths through it may be far more than its places, and one parent may
  // read as a node what another reads as a unit.
  std::bitset<kHuffmanTreeRoom> asNode;
  std::bitset<kHuffmanTreeRoom> asUnit;
  std::array<std::uint16_t, kHuffmanTreeRoom> pending;
  std::size_t count = 0;
  pending[count++] = 1;
  std::size_t nodes = 1;  // the places the tree reaches: the root and every child
  while (count > 0) {
    const std::size_t place = pending[--count];
    const std::uint8_t node = table[place];
    const std::size_t child = firstChild(place, node);
    if (child + 1 >= tableBytes) return DecodeFault::kBadTree;
    for (std::size_t side = 0; side < 2; ++side) {
      const std::size_t at = child + side;
      const bool unit = (node & (0x80u >> side)) != 0;
      if (asNode[at] || asUnit[at]) {
        if (rules == StreamRules::kEncoded) return DecodeFault::kNotEncoded;
        if (unit ? asUnit[at] : asNode[at]) continue;
      } else {
        ++nodes;
      }
      if (!unit) {
        asNode[at] = true;
        pending[count++] = static_cast<std::uint16_t>(at);
      } else {
        asUnit[at] = true;
        if (fourBit && table[at] > 0x0F) return DecodeFault::kBadTree;
      }
    }
  }
  // T's byte and the nodes fill the table but for the two bytes that may pad it to the
  // boundary.
  if (rules == StreamRules::kEncoded && tableBytes - 1 - nodes > 2) {
    return DecodeFault::kNotEncoded;
  }
  return DecodeFault::kNone;
}

}  // namespace

DecodeFault checkHuffmanTree(std::span<const std::uint8_t> bytes, bool fourBit, StreamRules rules) {
  if (bytes.empty()) return DecodeFault::kTruncated;
  // The bitstream at header + 4 + (T + 1) * 2 is on the boundary when T is odd.
  if ((bytes[0] & 1) == 0) return DecodeFault::kBadTree;
  const std::size_t tableBytes = (std::size_t{bytes[0]} + 1) * 2;
  if (bytes.size() < tableBytes) return DecodeFault::kTruncated;
  return checkTree(bytes.data(), tableBytes, fourBit, rules);
}

DecodeResult decodeHuffman(PackedInput& in, std::span<std::uint8_t> out, bool fourBit,
                           StreamRules rules) {
  const std::uint64_t start = in.taken();
  auto end = [&](DecodeFault fault) { return DecodeResult{fault, in.taken() - start}; };
  std::array<std::uint8_t, kHuffmanTreeRoom> table;
  if (!in.take(table[0])) return end(DecodeFault::kTruncated);
  if ((table[0] & 1) == 0) return end(DecodeFault::kBadTree);
  const std::size_t tableBytes = (std::size_t{table[0]} + 1) * 2;
  if (!in.copy(table.data() + 1, tableBytes - 1)) return end(DecodeFault::kTruncated);
  if (const DecodeFault fault = checkTree(table.data(), tableBytes, fourBit, rules);
      fault != DecodeFault::kNone) {
    return end(fault);
  }

  std::uint8_t* const data = out.data();
  const std::size_t units = fourBit ? out.size() * 2 : out.size();
  std::size_t done = 0;
  std::size_t place = 1;
  while (done < units) {
    std::uint8_t word[4];
    if (!in.copy(word, 4)) return end(DecodeFault::kTruncated);
    const std::uint32_t bits = word[0] | (std::uint32_t{word[1]} << 8) |
                               (std::uint32_t{word[2]} << 16) | (std::uint32_t{word[3]} << 24);
    for (int bit = 31; bit >= 0 && done < units; --bit) {
      const std::size_t side = (bits >> bit) & 1;
      const std::uint8_t node = table[place];
      const std::size_t at = firstChild(place, node) + side;
      if ((node & (0x80u >> side)) == 0) {
        place = at;
        continue;
      }
      const std::uint8_t unit = table[at];
      if (!fourBit) {
        data[done] = unit;
      } else if ((done & 1) == 0) {
        data[done / 2] = unit;
      } else {
        data[done / 2] = static_cast<std::uint8_t>(data[done / 2] | (unit << 4));
      }
      ++done;
      place = 1;
    }
  }
  return end(DecodeFault::kNone);
}

}  // namespace quorvel
