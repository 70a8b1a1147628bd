// A stream decoded whole, as the tests of the decoders read one.
#pragma once

#include <cstdint>

#include "support/streamencode.h"
#include "unpack/streamdecode.h"

namespace quorvel::testing {

struct Decoded {
  DecodeResult result;
  Bytes data;
};

// Decodes `stream` (header included) into a buffer of the size its header claims, under
// `rules`; the bytes after the header are copied into a vector of their own size, so that a
// read past them is a fault under AddressSanitizer.
inline Decoded decodeWhole(const Bytes& stream, StreamRules rules = StreamRules::kEncoded) {
  const std::uint32_t size = stream[1] | stream[2] << 8 | stream[3] << 16;
  const Bytes packed(stream.begin() + 4, stream.end());
  Decoded decoded{{}, Bytes(size)};
  decoded.result = decodeStream(static_cast<StreamType>(stream[0]), packed, decoded.data, rules);
  return decoded;
}

}  // namespace quorvel::testing
