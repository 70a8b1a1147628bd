// The LZ10 and LZ11 decoders, and their steps taken without writing, which turn most chance
// headers away before a decode.
#include "unpack/lzdecode.h"

#include <algorithm>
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

// The next group of steps of `in`: read in place where all its bytes are at hand.
template <bool kWrite, bool kLz11>
inline DecodeFault stepGroup(PackedInput& in, std::uint8_t* out, std::uint32_t size,
                             std::uint32_t& at) {
  const std::span<const std::uint8_t> held = in.atHand();
  if (held.size() >= kGroupBytes) {
    HeldBytes bytes{held.data()};
    const DecodeFault fault = lzGroup<kWrite, kLz11>(bytes, out, size, at);
    in.skip(static_cast<std::size_t>(bytes.next - held.data()));
    return fault;
  }
  TakenBytes bytes{in};
  return lzGroup<kWrite, kLz11>(bytes, out, size, at);
}

// The decode, writing to `out` when kWrite.
template <bool kWrite, bool kLz11>
DecodeResult lzSteps(PackedInput& in, std::uint8_t* out, std::uint32_t size) {
  const std::uint64_t start = in.taken();
  std::uint32_t at = 0;
  DecodeFault fault = DecodeFault::kNone;
  while (at < size && fault == DecodeFault::kNone) {
    fault = stepGroup<kWrite, kLz11>(in, out, size, at);
  }
  return {fault, in.taken() - start};
}

template <bool kWrite>
DecodeResult lzSteps(PackedInput& in, std::uint8_t* out, std::uint32_t size, bool lz11) {
  return lz11 ? lzSteps<kWrite, true>(in, out, size) : lzSteps<kWrite, false>(in, out, size);
}

// No reference reaches further back than this: past it in the data, none reaches before its start.
constexpr std::uint32_t kLzReach = 4096;
// The groups of steps a trail keeps at the most: a trail longer than that is cut.
constexpr std::size_t kMostTrailGroups = std::size_t{1} << 16;

// The check of LzTrail::check, for LZ10 or LZ11.
template <bool kLz11>
DecodeResult trailSteps(PackedInput& in, std::uint64_t start, std::uint32_t size,
                        const std::vector<LzTrail::Group>& last, std::vector<LzTrail::Group>& next,
                        std::uint64_t& passed) {
  const std::uint64_t first = in.taken();
  std::uint32_t at = 0;
  DecodeFault fault = DecodeFault::kNone;
  std::size_t k = 0;  // the first group of `last` not before the next byte
  while (at < size && fault == DecodeFault::kNone) {
    if (at >= kLzReach) {
      const std::uint64_t here = start + (in.taken() - first);
      while (k < last.size() && last[k].at < here) ++k;
      if (k < last.size() && last[k].at == here && last[k].yielded >= kLzReach) {
        // The last group the trail took before its yield since here reached the room left.
        const std::uint64_t reach = std::uint64_t{last[k].yielded} + (size - at);
        const auto end = std::lower_bound(
            last.begin() + static_cast<std::ptrdiff_t>(k), last.end(), reach,
            [](const LzTrail::Group& group, std::uint64_t yielded) { return group.yielded < yielded; });
        const auto g = static_cast<std::size_t>(end - last.begin()) - 1;
        if (g > k) {
          for (std::size_t j = k; j < g && next.size() < kMostTrailGroups; ++j) {
            next.push_back({last[j].at, at + (last[j].yielded - last[k].yielded)});
          }
          if (!in.pass(last[g].at - here)) return {DecodeFault::kTruncated, in.taken() - first};
          at += last[g].yielded - last[k].yielded;
          passed += g - k;
          k = g;
        }
      }
      if (next.size() < kMostTrailGroups) next.push_back({start + (in.taken() - first), at});
    }
    fault = stepGroup<false, kLz11>(in, nullptr, size, at);
  }
  return {fault, in.taken() - first};
}

}  // namespace

DecodeResult LzTrail::check(PackedInput& in, std::uint64_t start, std::uint32_t size, bool lz11) {
  if (lz11 != lz11_) last_.clear();
  lz11_ = lz11;
  next_.clear();
  const DecodeResult result = lz11 ? trailSteps<true>(in, start, size, last_, next_, passed_)
                                   : trailSteps<false>(in, start, size, last_, next_, passed_);
  // A check that never passed the reach of its references (a short stream) leaves no trail: the
  // last one stays for the next.
  if (!next_.empty()) last_.swap(next_);
  return result;
}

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
