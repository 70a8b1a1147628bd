// The header of a compressed stream, and the names of its types.
#include "unpack/streamformat.h"

namespace quorvel {

std::optional<StreamHeader> readStreamHeader(const std::uint8_t* bytes) {
  const std::uint8_t type = bytes[0];
  if (type != 0x10 && type != 0x11 && type != 0x24 && type != 0x28 && type != 0x30) {
    return std::nullopt;
  }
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
