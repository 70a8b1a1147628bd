// A stream's data decoded by its type.
#include "unpack/streamdecode.h"

#include "unpack/huffdecode.h"
#include "unpack/lzdecode.h"
#include "unpack/rledecode.h"

namespace quorvel {

DecodeResult decodeStream(StreamType type, PackedInput& in, std::span<std::uint8_t> out,
                          StreamRules rules) {
  switch (type) {
    case StreamType::kLz10:
      return decodeLz(in, out, false);
    case StreamType::kLz11:
      return decodeLz(in, out, true);
    case StreamType::kRle:
      return decodeRle(in, out, rules);
    case StreamType::kHuffman4:
      return decodeHuffman(in, out, true, rules);
    case StreamType::kHuffman8:
      return decodeHuffman(in, out, false, rules);
  }
  return {DecodeFault::kBadTree, 0};
}

DecodeResult decodeStream(StreamType type, std::span<const std::uint8_t> packed,
                          std::span<std::uint8_t> out, StreamRules rules) {
  SpanInput in(packed);
  return decodeStream(type, in, out, rules);
}

}  // namespace quorvel
