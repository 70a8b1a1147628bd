// The RLE decoder.
#include "unpack/rledecode.h"

#include <cstring>

namespace quorvel {

DecodeResult decodeRle(PackedInput& in, std::span<std::uint8_t> out, StreamRules rules) {
  const std::uint64_t start = in.taken();
  auto end = [&](DecodeFault fault) { return DecodeResult{fault, in.taken() - start}; };
  const bool encoded = rules == StreamRules::kEncoded;
  std::uint8_t* const data = out.data();
  const std::size_t size = out.size();
  std::size_t at = 0;
  bool first = true;
  RleStep last(0);
  std::uint8_t lastByte = 0;
  while (at < size) {
    std::uint8_t flag = 0;
    if (!in.take(flag)) return end(DecodeFault::kTruncated);
    const RleStep step(flag);
    std::uint8_t byte = 0;
    if (step.run && !in.take(byte)) return end(DecodeFault::kTruncated);
    if (encoded && !first && !rleEncoderWrites(last, lastByte, step, byte)) {
      return end(DecodeFault::kNotEncoded);
    }
    if (step.length > size - at) return end(DecodeFault::kOverrun);
    if (step.run) {
      std::memset(data + at, byte, step.length);
    } else if (!in.copy(data + at, step.length)) {
      return end(DecodeFault::kTruncated);
    }
    at += step.length;
    first = false;
    last = step;
    lastByte = byte;
  }
  return end(DecodeFault::kNone);
}

}  // namespace quorvel
