// The names of the types of compressed streams.
#include "unpack/streamformat.h"

namespace quorvel {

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
