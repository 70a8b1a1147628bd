// The candidate filters of the pointer search, written once over a small vector abstraction and
// built once per instruction set (pointerscan-avx2.cpp, pointerscan-sse2.cpp); the plain loop of
// pointerscan-portable.cpp gives the same answers one position at a time.
//
//   relative, for each step of W positions q .. q+W-1 (W = 32 for AVX2, 16 SSE2):
//     a = bytes at q, plus `first`
//     hits = none
//     for N = 2 .. 16:
//       x = bytes at q+N; y = bytes at q+2N
//       hits |= (x == a) & (y == x + second)         (and the second-byte test, when asked)
//     each lane of hits: the position passes
//   exact, for each step: hits = OR over keys k of (bytes at q - low(k) <= span(k), unsigned) &
//                                 ((bytes at q+1 == high(k)) | (bytes at q-1 == high(k)))
//
// Tricks:
// - Every format's lowest byte is tested at once: a low-byte-first value has it at its start, a
//   high-byte-first one at its end, and the differences of three entries' lowest bytes are those
//   of their values modulo 256 whatever their width. One test of bytes serves all six formats.
// - Two tests a stride leave about 15 positions in 65536 of random bytes: the lanes are ORed over
//   the strides before any branch, and the few that pass are sorted out by the caller.
// - Runs of one byte and rising tile numbers pass the low bytes when both differences are equal
//   (0 for a run, N for tiles at stride N): then the second bytes are tested too.
// - ODR: built with different target flags, so everything here lives in an anonymous namespace.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pointers/pointerscan.h"

namespace quorvel {

void relativePortable(const RelativeFilter& filter, const std::uint8_t* data, std::size_t from,
                      std::size_t to, PointerSink sink, void* context);
void exactPortable(std::span<const ValueKey> keys, const std::uint8_t* data,
                   std::size_t from, std::size_t to, PointerSink sink, void* context);
void relativeSse2(const RelativeFilter& filter, const std::uint8_t* data, std::size_t from,
                  std::size_t to, PointerSink sink, void* context);
void exactSse2(std::span<const ValueKey> keys, const std::uint8_t* data, std::size_t from,
               std::size_t to, PointerSink sink, void* context);
void relativeAvx2(const RelativeFilter& filter, const std::uint8_t* data, std::size_t from,
                  std::size_t to, PointerSink sink, void* context);
void exactAvx2(std::span<const ValueKey> keys, const std::uint8_t* data, std::size_t from,
               std::size_t to, PointerSink sink, void* context);

namespace {

// Whether the byte difference at q for stride n carries the high byte `high` (or one more):
// x - y - high is 0 or 1, modulo 256.
inline bool carriesHigh(std::uint8_t x, std::uint8_t y, std::uint8_t high) {
  return static_cast<std::uint8_t>(x - y - high) <= 1;
}

// The relative filter at one position, as every kernel must answer it.
inline bool relativePasses(const RelativeFilter& f, const std::uint8_t* data, std::size_t q) {
  for (std::size_t n = 2; n <= kMaxPointerStride; ++n) {
    if (data[q + n] != static_cast<std::uint8_t>(data[q] + f.first)) continue;
    if (data[q + 2 * n] != static_cast<std::uint8_t>(data[q + n] + f.second)) continue;
    if (f.secondByte && !carriesHigh(data[q + n + 1], data[q + 1], f.firstHigh) &&
        !carriesHigh(data[q + n - 1], data[q - 1], f.firstHigh)) {
      continue;
    }
    return true;
  }
  return false;
}

inline bool exactPasses(std::span<const ValueKey> keys, const std::uint8_t* data,
                        std::size_t q) {
  for (const ValueKey& key : keys) {
    if (static_cast<std::uint8_t>(data[q] - key.low) <= key.span &&
        (data[q + 1] == key.high || data[q - 1] == key.high)) {
      return true;
    }
  }
  return false;
}

// V provides: kWidth; Reg; load (unaligned); broadcast8; add8, sub8 (modulo 256); equal8;
// atMostOne8 (lanes <= 1, unsigned); atMost8 (lanes of x <= those of y, unsigned); both; either;
// none; bits (lane 0 in bit 0).
template <class V>
struct PointerKernel {
  using Reg = typename V::Reg;
  static constexpr std::size_t kWidth = V::kWidth;

  static void sinkBits(std::uint32_t bits, std::size_t q, PointerSink sink, void* context) {
    while (bits != 0) {
      sink(context, q + static_cast<std::size_t>(__builtin_ctz(bits)));
      bits &= bits - 1;
    }
  }

  template <bool kSecondByte>
  static void relative(const RelativeFilter& f, const std::uint8_t* data, std::size_t from,
                       std::size_t to, PointerSink sink, void* context) {
    const Reg first = V::broadcast8(f.first), second = V::broadcast8(f.second);
    const Reg high = V::broadcast8(f.firstHigh);
    std::size_t q = from;
    for (; q + kWidth <= to; q += kWidth) {
      const std::uint8_t* at = data + q;
      const Reg a = V::add8(V::load(at), first);
      Reg hits = V::broadcast8(0);
#pragma GCC unroll 16
      for (std::size_t n = 2; n <= kMaxPointerStride; ++n) {
        const Reg x = V::load(at + n);
        Reg t = V::both(V::equal8(x, a), V::equal8(V::load(at + 2 * n), V::add8(x, second)));
        if constexpr (kSecondByte) {
          const Reg low = V::sub8(V::sub8(V::load(at + n + 1), V::load(at + 1)), high);
          const Reg highFirst = V::sub8(V::sub8(V::load(at + n - 1), V::load(at - 1)), high);
          t = V::both(t, V::either(V::atMostOne8(low), V::atMostOne8(highFirst)));
        }
        hits = V::either(hits, t);
      }
      if (!V::none(hits)) sinkBits(V::bits(hits), q, sink, context);
    }
    for (; q < to; ++q) {
      if (relativePasses(f, data, q)) sink(context, q);
    }
  }

  static void exact(std::span<const ValueKey> keys, const std::uint8_t* data,
                    std::size_t from, std::size_t to, PointerSink sink, void* context) {
    Reg lows[PointerTargets::kMaxKeys], highs[PointerTargets::kMaxKeys],
        spans[PointerTargets::kMaxKeys];
    const std::size_t count = keys.size();
    for (std::size_t k = 0; k < count; ++k) {
      lows[k] = V::broadcast8(keys[k].low);
      highs[k] = V::broadcast8(keys[k].high);
      spans[k] = V::broadcast8(keys[k].span);
    }
    std::size_t q = from;
    for (; q + kWidth <= to; q += kWidth) {
      const std::uint8_t* at = data + q;
      const Reg x = V::load(at), next = V::load(at + 1), before = V::load(at - 1);
      Reg hits = V::broadcast8(0);
      for (std::size_t k = 0; k < count; ++k) {
        hits = V::either(hits, V::both(V::atMost8(V::sub8(x, lows[k]), spans[k]),
                                       V::either(V::equal8(next, highs[k]),
                                                 V::equal8(before, highs[k]))));
      }
      if (!V::none(hits)) sinkBits(V::bits(hits), q, sink, context);
    }
    for (; q < to; ++q) {
      if (exactPasses(keys, data, q)) sink(context, q);
    }
  }

  static void relativeAny(const RelativeFilter& f, const std::uint8_t* data, std::size_t from,
                          std::size_t to, PointerSink sink, void* context) {
    if (f.secondByte) {
      relative<true>(f, data, from, to, sink, context);
    } else {
      relative<false>(f, data, from, to, sink, context);
    }
  }
};

}  // namespace
}  // namespace quorvel
