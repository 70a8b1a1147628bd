// A stream's data decoded by its type: LZ10, LZ11, RLE or Huffman (lzdecode.h, rledecode.h,
// huffdecode.h say how each is read and when it is sound).
#pragma once

#include <cstdint>
#include <span>

#include "unpack/packedinput.h"
#include "unpack/streamformat.h"

namespace quorvel {

// Decodes the data after a header of `type` from `in` into `out`, whose size is the size the
// header claims (at most kMaxStreamSize). Never reads past the input or writes past `out`; the
// result says whether the bytes are a stream under `rules` and how many of them it read. What
// `out` holds after a failure is unspecified.
DecodeResult decodeStream(StreamType type, PackedInput& in, std::span<std::uint8_t> out,
                          StreamRules rules = StreamRules::kEncoded);

// The same for data held in memory: `packed` starts after the header.
DecodeResult decodeStream(StreamType type, std::span<const std::uint8_t> packed,
                          std::span<std::uint8_t> out, StreamRules rules = StreamRules::kEncoded);

}  // namespace quorvel
