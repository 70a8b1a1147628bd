// The header of a compressed stream, and the names of its types.
#include "unpack/streamformat.h"

namespace quorvel {

namespace {

constexpr std::array<std::uint8_t, 256> kIsType = [] {
  std::array<std::uint8_t, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    table[byte] = isStreamType(static_cast<std::uint8_t>(byte)) ? 1 : 0;
  }
  return table;
}();

}  // namespace

const std::uint8_t* findStreamType(const std::uint8_t* from, const std::uint8_t* to) {
  const auto bytes = static_cast<std::size_t>(to - from);
  std::size_t at = 0;
  // Eight words at a time through a table, without a branch for each: most hold no type, and
  // which do follows no pattern a branch predictor could learn.
  for (; at + 32 <= bytes; at += 32) {
    const std::uint8_t* const words = from + at;
    const unsigned any = kIsType[words[0]] | kIsType[words[4]] | kIsType[words[8]] |
                         kIsType[words[12]] | kIsType[words[16]] | kIsType[words[20]] |
                         kIsType[words[24]] | kIsType[words[28]];
    if (any != 0) break;
  }
  for (; at < bytes; at += 4) {
    if (kIsType[from[at]] != 0) return from + at;
  }
  return to;
}

std::optional<StreamHeader> readStreamHeader(const std::uint8_t* bytes) {
  const std::uint8_t type = bytes[0];
  if (!isStreamType(type)) return std::nullopt;
  const std::uint32_t size = bytes[1] | (std::uint32_t{bytes[2]} << 8) |
                             (std::uint32_t{bytes[3]} << 16);
  if (size < kMinStreamSize) return std::nullopt;
  return StreamHeader{static_cast<StreamType>(type), size};
}

std::string_view streamTypeName(StreamType type) {
  switch (type) {
    case StreamType::kLz10:
      return "LZ10";
    case StreamType::kLz11:
      return "LZ11";
    case StreamType::kRle:
      return "RLE";
    case StreamType::kHuffman4:
    case StreamType::kHuffman8:
      return "Huffman";
  }
  return "Huffman";
}

}  // namespace quorvel
