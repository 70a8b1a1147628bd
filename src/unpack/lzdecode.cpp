// The LZ10 and LZ11 decoders, and their steps taken without writing, which turn most chance
// headers away before a decode.
#include "unpack/lzdecode.h"

#include <cstring>
#include <type_traits>

namespace quorvel {
namespace {

// A flag byte and eight references of the longest size.
constexpr std::size_t kGroupBytes = 1 + 8 * 4;

// The bytes of a group of steps: taken from the input one by one, or, where the whole group's
// bytes are at hand, read in place without a check for each.
struct TakenBytes {
  PackedInput& in;
  bool take(std::uint8_t& byte) { return in.take(byte); }
};
struct HeldBytes {
  const std::uint8_t* next;
  bool take(std::uint8_t& byte) {
    byte = *next++;
    return true;
  }
};

struct Reference {
  std::uint32_t length = 0;
  std::uint32_t distance = 0;
};

// Reads the reference whose first byte is `first`; false when the bytes end first.
template <bool kLz11, class Bytes>
inline bool readReference(Bytes& bytes, std::uint8_t first, Reference& ref) {
  std::uint8_t b1 = 0;
  if (!bytes.take(b1)) return false;
  const unsigned nibble = first >> 4;
  if (!kLz11 || nibble >= 2) {
    ref.length = nibble + (kLz11 ? 1 : 3);
    ref.distance = (((first & 0x0Fu) << 8) | b1) + 1;
    return true;
  }
  std::uint8_t b2 = 0;
  if (!bytes.take(b2)) return false;
  if (nibble == 0) {
    ref.length = (((first & 0x0Fu) << 4) | (b1 >> 4)) + 0x11;
    ref.distance = (((b1 & 0x0Fu) << 8) | b2) + 1;
    return true;
  }
  std::uint8_t b3 = 0;
  if (!bytes.take(b3)) return false;
  ref.length = (((first & 0x0Fu) << 12) | (std::uint32_t{b1} << 4) | (b2 >> 4)) + 0x111;
  ref.distance = (((b2 & 0x0Fu) << 8) | b3) + 1;
  return true;
}

// Copies `length` bytes from `distance` back, where `room` bytes from `to` on are the buffer's.
// The bytes a reference makes repeat the `distance` before them: eight at a time when the
// distance is at least 8 and the room allows writing past the length, one at a time otherwise.
inline void copyBack(std::uint8_t* to, std::uint32_t distance, std::uint32_t length,
                     std::size_t room) {
  const std::uint8_t* from = to - distance;
  if (distance == 1) {
    std::memset(to, *from, length);
  } else if (distance >= 8 && room >= std::size_t{length} + 7) {
    for (std::uint32_t i = 0; i < length; i += 8) std::memcpy(to + i, from + i, 8);
  } else if (distance >= length) {
    std::memcpy(to, from, length);
  } else {
    for (std::uint32_t i = 0; i < length; ++i) to[i] = from[i];
  }
}

// A flag byte and the steps it marks, up to eight, writing to `out` when kWrite; `at` is the
// bytes yielded so far.
template <bool kWrite, bool kLz11, class Bytes>
inline DecodeFault lzGroup(Bytes& bytes, std::uint8_t* out, std::uint32_t size, std::uint32_t& at) {
  std::uint8_t flags = 0;
  if (!bytes.take(flags)) return DecodeFault::kTruncated;
  if constexpr (std::is_same_v<Bytes, HeldBytes>) {
    // Eight literals, common in data that packs badly: one copy.
    if (flags == 0 && size - at >= 8) {
      if constexpr (kWrite) std::memcpy(out + at, bytes.next, 8);
      bytes.next += 8;
      at += 8;
      return DecodeFault::kNone;
    }
  }
  for (int step = 0; step < 8 && at < size; ++step, flags = static_cast<std::uint8_t>(flags << 1)) {
    std::uint8_t first = 0;
    if (!bytes.take(first)) return DecodeFault::kTruncated;
    if ((flags & 0x80) == 0) {
      if constexpr (kWrite) out[at] = first;
      ++at;
      continue;
    }
    Reference ref;
    if (!readReference<kLz11>(bytes, first, ref)) return DecodeFault::kTruncated;
    if (ref.distance > at) return DecodeFault::kBeforeStart;
    if (ref.length > size - at) return DecodeFault::kOverrun;
    if constexpr (kWrite) copyBack(out + at, ref.distance, ref.length, size - at);
    at += ref.length;
  }
  return DecodeFault::kNone;
}

// The decode, writing to `out` when kWrite.
template <bool kWrite, bool kLz11>
DecodeResult lzSteps(PackedInput& in, std::uint8_t* out, std::uint32_t size) {
  const std::uint64_t start = in.taken();
  std::uint32_t at = 0;
  DecodeFault fault = DecodeFault::kNone;
  while (at < size && fault == DecodeFault::kNone) {
    const std::span<const std::uint8_t> held = in.atHand();
    if (held.size() >= kGroupBytes) {
      HeldBytes bytes{held.data()};
      fault = lzGroup<kWrite, kLz11>(bytes, out, size, at);
      in.skip(static_cast<std::size_t>(bytes.next - held.data()));
    } else {
      TakenBytes bytes{in};
      fault = lzGroup<kWrite, kLz11>(bytes, out, size, at);
    }
  }
  return {fault, in.taken() - start};
}

template <bool kWrite>
DecodeResult lzSteps(PackedInput& in, std::uint8_t* out, std::uint32_t size, bool lz11) {
  return lz11 ? lzSteps<kWrite, true>(in, out, size) : lzSteps<kWrite, false>(in, out, size);
}

}  // namespace

DecodeResult decodeLz(PackedInput& in, std::span<std::uint8_t> out, bool lz11) {
  const auto size = static_cast<std::uint32_t>(out.size());
  return lzSteps<true>(in, out.data(), size, lz11);
}

DecodeResult checkLz(PackedInput& in, std::uint32_t size, bool lz11) {
  return lzSteps<false>(in, nullptr, size, lz11);
}

bool lzStartsSound(std::span<const std::uint8_t> bytes, std::uint32_t size, bool lz11) {
  SpanInput in(bytes);
  const DecodeResult result = checkLz(in, size, lz11);
  return result.ok() || result.fault == DecodeFault::kTruncated;
}

}  // namespace quorvel
