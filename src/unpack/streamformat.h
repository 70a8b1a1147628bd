// The compressed streams of the GBA and DS BIOS: their four-byte header, their types and names,
// and what a decode of one hands back.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvel {

// The low byte of a stream's header.
enum class StreamType : std::uint8_t {
  kLz10 = 0x10,
  kLz11 = 0x11,
  kHuffman4 = 0x24,  // Huffman codes of 4-bit units
  kHuffman8 = 0x28,  // and of 8-bit ones
  kRle = 0x30,
};

inline constexpr std::uint64_t kStreamHeaderBytes = 4;
// The smallest unpacked size of a stream: a shorter claim is taken for chance bytes. The largest
// is what the header's 24 bits hold, just below 16 MiB.
inline constexpr std::uint32_t kMinStreamSize = 16;
inline constexpr std::uint32_t kMaxStreamSize = 0xFFFFFF;
// Streams start at offsets that are a multiple of this.
inline constexpr std::uint64_t kStreamAlignment = 4;

struct StreamHeader {
  StreamType type = StreamType::kLz10;
  std::uint32_t size = 0;  // unpacked, in bytes
};

// Whether `byte` is a known type.
constexpr bool isStreamType(std::uint8_t byte) {
  return byte == 0x10 || byte == 0x11 || byte == 0x24 || byte == 0x28 || byte == 0x30;
}

// The header in `bytes` (4 of them): a known type and a size from kMinStreamSize on; none
// otherwise.
inline std::optional<StreamHeader> readStreamHeader(const std::uint8_t* bytes) {
  const std::uint8_t type = bytes[0];
  if (!isStreamType(type)) return std::nullopt;
  const std::uint32_t size =
      bytes[1] | (std::uint32_t{bytes[2]} << 8) | (std::uint32_t{bytes[3]} << 16);
  if (size < kMinStreamSize) return std::nullopt;
  return StreamHeader{static_cast<StreamType>(type), size};
}

// The most bytes a stream of `header` can take, its header's included: an LZ stream of literals
// alone (a flag byte for each 8), an RLE stream of literals one at a time; a Huffman code's bits
// have no bound short of the data's size in bytes times the depth of its tree, taken as none.
constexpr std::uint64_t mostPackedBytes(const StreamHeader& header) {
  const std::uint64_t size = header.size;
  switch (header.type) {
    case StreamType::kLz10:
    case StreamType::kLz11:
      return kStreamHeaderBytes + size + (size + 7) / 8;
    case StreamType::kRle:
      return kStreamHeaderBytes + 2 * size;
    case StreamType::kHuffman4:
    case StreamType::kHuffman8:
      break;
  }
  return UINT64_MAX / 2;
}

// How reports name a type: "LZ10", "LZ11", "RLE" or "Huffman".
std::string_view streamTypeName(StreamType type);

// Which streams a decode takes. The BIOS decodes any bytes that follow the rules of the format;
// the encoders that write streams also never write some shapes those rules allow, and chance
// bytes mostly have them: an RLE run of literals straight after one that is not full (the
// encoder would have made them one), a run of a byte straight after a run of the same byte that
// is not full, and a Huffman tree whose table holds more than the tree and the padding to a
// four-byte boundary, or a node that two others point to.
enum class StreamRules : std::uint8_t {
  kEncoded,  // only the shapes the encoders write
  kBios,     // all that the BIOS decodes
};

// Why packed bytes are no stream.
enum class DecodeFault : std::uint8_t {
  kNone,
  kTruncated,    // the bytes end before the data does
  kBeforeStart,  // a reference reaches back before the data's first byte
  kOverrun,      // a step of the decode yields more than the size left
  kBadTree,      // a Huffman tree that points outside its table, a 4-bit unit above 15, or a
                 // bitstream that is not on a four-byte boundary
  kNotEncoded,   // a shape no encoder writes (StreamRules::kEncoded)
};

struct DecodeResult {
  DecodeFault fault = DecodeFault::kNone;
  // The bytes after the header that the decode read: all the stream's bytes but the header.
  std::uint64_t packedBytes = 0;

  bool ok() const { return fault == DecodeFault::kNone; }
};

}  // namespace quorvel
