// The LZ10 and LZ11 decoders, and the quick look at a stream's first steps that turns most
// chance headers away before a whole decode.
#include "unpack/lzdecode.h"

#include <algorithm>
#include <cstring>

namespace quorvel {
namespace {

struct Reference {
  std::uint32_t length = 0;
  std::uint32_t distance = 0;
};

// Reads the reference whose first byte is `first`; false when the bytes end first.
inline bool readReference(PackedInput& in, std::uint8_t first, bool lz11, Reference& ref) {
  std::uint8_t b1 = 0;
  if (!in.take(b1)) return false;
  const unsigned nibble = first >> 4;
  if (!lz11 || nibble >= 2) {
    ref.length = nibble + (lz11 ? 1 : 3);
    ref.distance = (((first & 0x0Fu) << 8) | b1) + 1;
    return true;
  }
  std::uint8_t b2 = 0;
  if (!in.take(b2)) return false;
  if (nibble == 0) {
    ref.length = (((first & 0x0Fu) << 4) | (b1 >> 4)) + 0x11;
    ref.distance = (((b1 & 0x0Fu) << 8) | b2) + 1;
    return true;
  }
  std::uint8_t b3 = 0;
  if (!in.take(b3)) return false;
  ref.length = (((first & 0x0Fu) << 12) | (std::uint32_t{b1} << 4) | (b2 >> 4)) + 0x111;
  ref.distance = (((b2 & 0x0Fu) << 8) | b3) + 1;
  return true;
}

// Copies `length` bytes from `distance` back, byte by byte where they overlap the bytes they
// make (a distance of 1 repeats one byte).
inline void copyBack(std::uint8_t* to, std::uint32_t distance, std::uint32_t length) {
  const std::uint8_t* from = to - distance;
  if (distance >= length) {
    std::memcpy(to, from, length);
    return;
  }
  for (std::uint32_t i = 0; i < length; ++i) to[i] = from[i];
}

// The decode, writing to `out` when kWrite; it stops at `stop` bytes (the size or less).
template <bool kWrite>
DecodeResult lzSteps(PackedInput& in, std::uint8_t* out, std::uint32_t size, std::uint32_t stop,
                     bool lz11) {
  const std::uint64_t start = in.taken();
  auto end = [&](DecodeFault fault) { return DecodeResult{fault, in.taken() - start}; };
  std::uint32_t at = 0;
  while (at < stop) {
    std::uint8_t flags = 0;
    if (!in.take(flags)) return end(DecodeFault::kTruncated);
    for (int step = 0; step < 8 && at < stop; ++step, flags = static_cast<std::uint8_t>(flags << 1)) {
      std::uint8_t first = 0;
      if (!in.take(first)) return end(DecodeFault::kTruncated);
      if ((flags & 0x80) == 0) {
        if constexpr (kWrite) out[at] = first;
        ++at;
        continue;
      }
      Reference ref;
      if (!readReference(in, first, lz11, ref)) return end(DecodeFault::kTruncated);
      if (ref.distance > at) return end(DecodeFault::kBeforeStart);
      if (ref.length > size - at) return end(DecodeFault::kOverrun);
      if constexpr (kWrite) copyBack(out + at, ref.distance, ref.length);
      at += ref.length;
    }
  }
  return end(DecodeFault::kNone);
}

}  // namespace

DecodeResult decodeLz(PackedInput& in, std::span<std::uint8_t> out, bool lz11) {
  const auto size = static_cast<std::uint32_t>(out.size());
  return lzSteps<true>(in, out.data(), size, size, lz11);
}

bool lzStartsSound(std::span<const std::uint8_t> bytes, std::uint32_t size, bool lz11,
                   std::uint32_t probe) {
  SpanInput in(bytes);
  const DecodeResult result = lzSteps<false>(in, nullptr, size, std::min(size, probe), lz11);
  return result.ok() || result.fault == DecodeFault::kTruncated;
}

}  // namespace quorvel
