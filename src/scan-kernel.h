// The relative scan kernel, written once over a small vector abstraction and built once per
// instruction set (scan-avx2.cpp, scan-sse2.cpp, scan-portable.cpp).
//
//   for each step of W start offsets s .. s+W-1:            (W = 32 for AVX2, 16 otherwise)
//     bits = all W lanes
//     for each pair test t, most selective first:            (see ScanPattern::tests)
//       x = load(data + s + t.high); y = load(data + s + t.low)
//       hit = t.difference ? subs_u8(x, y) == t.difference : x == y
//       bits &= movemask(hit); stop when bits == 0
//     n = popcount(bits)
//     if n < remaining: remaining -= n
//     else: return s + index of the remaining-th set bit of bits
//
// Tricks:
// - Saturating subtraction makes the test exact with no wrap: subs_u8(x, y) is x - y when x >= y
//   and 0 otherwise, so it equals a positive difference only when x - y does in full width.
// - The first two tests are combined before the first branch: one test leaves about W/256 lanes
//   on random bytes, which would still mispredict often; two leave almost none.
// - The final mask is the exact set of occurrences, so a block in which every start is one (a run
//   of 00 against "aaaaaaaa") costs the same per step as any other: no per-start work.
// - The last partial step reloads the final W starts and masks off the lanes already counted; a
//   block with fewer than W starts goes through the scalar loop.
// - ODR: this header is built with different target flags, so everything in it lives in an
//   anonymous namespace and uses builtins, never std templates that would be emitted as COMDAT.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scan.h"

namespace quorvel {

// The kernels, each with the contract of ScanKernel. The vector ones run only where
// scanImplementations() lists them.
std::size_t scanPortable(const ScanPattern& pattern, const std::uint8_t* data, std::size_t size,
                         std::uint64_t& remaining);
std::size_t scanSse2(const ScanPattern& pattern, const std::uint8_t* data, std::size_t size,
                     std::uint64_t& remaining);
std::size_t scanAvx2(const ScanPattern& pattern, const std::uint8_t* data, std::size_t size,
                     std::uint64_t& remaining);

namespace {

// V provides: kWidth (lanes, at most 32); Reg; load (unaligned), broadcast, subs (saturating
// unsigned a - b), eq (lanes all ones where equal), both (and), bits (one bit per lane, lane 0 in
// bit 0).
template <class V>
inline typename V::Reg pairHits(const std::uint8_t* at, const PairTest& test,
                                typename V::Reg difference) {
  const typename V::Reg high = V::load(at + test.high);
  const typename V::Reg low = V::load(at + test.low);
  return test.difference != 0 ? V::eq(V::subs(high, low), difference) : V::eq(high, low);
}

// The lanes of the step at `at` whose start is an occurrence.
template <class V>
inline std::uint32_t stepBits(const ScanPattern& pattern, const std::uint8_t* at,
                              const typename V::Reg* differences, std::size_t second) {
  std::uint32_t bits = V::bits(V::both(pairHits<V>(at, pattern.tests[0], differences[0]),
                                       pairHits<V>(at, pattern.tests[second], differences[second])));
  for (std::size_t i = 2; bits != 0 && i < pattern.testCount; ++i) {
    bits &= V::bits(pairHits<V>(at, pattern.tests[i], differences[i]));
  }
  return bits;
}

// Counts the occurrences in `bits` against `remaining`; gives the lane of the one that brings it
// to 0, or -1 after counting them all.
inline int countDown(std::uint32_t bits, std::uint64_t& remaining) {
  const unsigned count = static_cast<unsigned>(__builtin_popcount(bits));
  if (count < remaining) {
    remaining -= count;
    return -1;
  }
  for (std::uint64_t skip = remaining - 1; skip > 0; --skip) bits &= bits - 1;
  remaining = 0;
  return __builtin_ctz(bits);
}

inline bool matchesAt(const ScanPattern& pattern, const std::uint8_t* at) {
  for (std::size_t i = 0; i < pattern.testCount; ++i) {
    const PairTest& test = pattern.tests[i];
    if (at[test.high] - at[test.low] != test.difference) return false;
  }
  return true;
}

template <class V>
std::size_t scanWith(const ScanPattern& pattern, const std::uint8_t* data, std::size_t size,
                     std::uint64_t& remaining) {
  constexpr std::size_t kWidth = V::kWidth;
  const std::size_t starts = size - pattern.length + 1;
  std::size_t s = 0;
  if (starts < kWidth) {
    for (; s < starts; ++s) {
      if (matchesAt(pattern, data + s) && --remaining == 0) return s;
    }
    return kNoOccurrence;
  }

  typename V::Reg differences[kMaxSearchLength - 1];
  for (std::size_t i = 0; i < pattern.testCount; ++i) {
    differences[i] = V::broadcast(pattern.tests[i].difference);
  }
  const std::size_t second = pattern.testCount > 1 ? 1 : 0;

  for (; s + kWidth <= starts; s += kWidth) {
    const std::uint32_t bits = stepBits<V>(pattern, data + s, differences, second);
    if (bits != 0) {
      const int lane = countDown(bits, remaining);
      if (lane >= 0) return s + static_cast<std::size_t>(lane);
    }
  }
  if (s < starts) {
    const std::size_t last = starts - kWidth;
    const std::uint32_t fresh = ~std::uint32_t{0} << (s - last);
    const std::uint32_t bits = stepBits<V>(pattern, data + last, differences, second) & fresh;
    if (bits != 0) {
      const int lane = countDown(bits, remaining);
      if (lane >= 0) return last + static_cast<std::size_t>(lane);
    }
  }
  return kNoOccurrence;
}

}  // namespace
}  // namespace quorvel
