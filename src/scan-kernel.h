// The relative scan kernel, written once over a small vector abstraction and built once per
// instruction set (scan-avx2.cpp, scan-sse2.cpp, scan-portable.cpp).
//
//   for each step of W start offsets s .. s+W-1:        (W = 32 for AVX2, 16 SSE2, 8 portable)
//     hits = all W lanes
//     for each pair test t, most selective first:        (see ScanPattern::tests)
//       x = load(data + s + t.high); y = load(data + s + t.low)
//       hits &= t.difference ? subs_u8(x, y) == t.difference : x == y
//       stop when hits is empty
//     n = popcount(hits)
//     if n < remaining: remaining -= n
//     else: return s + lane of the remaining-th hit
//
// Tricks:
// - Saturating subtraction makes the test exact with no wrap: subs_u8(x, y) is x - y when x >= y
//   and 0 otherwise, so it equals a positive difference only when x - y does in full width.
// - The two most selective tests are combined before any branch, over two steps at a time: one
//   test leaves about W/256 lanes on random bytes, which would mispredict often; two leave
//   almost none. Whether each of the two is an equality is fixed per search, so the hot loop is
//   built once for each combination and chosen before it starts.
// - The final mask is the exact set of occurrences, so a block in which every start is one (a run
//   of 00 against "aaaaaaaa") costs a fixed amount per step: no per-start work.
// - The last partial step reloads the final W starts and masks off the lanes already counted; a
//   block with fewer than W starts goes through the scalar loop.
// - The pattern's fields and `remaining` are copied to locals: `remaining` has the type of
//   ScanPattern's counts, and a store through it would otherwise force reloads in the loop.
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

// V provides: kWidth (lanes, at most 32); Reg, a set of lanes; load (unaligned), broadcast;
// differ(x, y, d): lanes where x - y == d in full width, for d > 0; equal(x, y); both (and),
// either (or); none (no lane set); bits (one bit per lane, lane 0 in bit 0).
template <class V>
struct Kernel {
  using Reg = typename V::Reg;
  static constexpr std::size_t kWidth = V::kWidth;

  // One pair test with its difference broadcast, ready for the loop.
  struct Test {
    std::size_t high;
    std::size_t low;
    bool equality;
    Reg difference;
  };

  template <bool kEquality>
  static Reg hits(const std::uint8_t* at, const Test& t) {
    const Reg x = V::load(at + t.high);
    const Reg y = V::load(at + t.low);
    if constexpr (kEquality) {
      return V::equal(x, y);
    } else {
      return V::differ(x, y, t.difference);
    }
  }

  static Reg hitsOf(const std::uint8_t* at, const Test& t) {
    return t.equality ? hits<true>(at, t) : hits<false>(at, t);
  }

  const std::uint8_t* data;
  std::size_t starts;
  std::uint64_t left;
  std::size_t count;
  Test tests[kMaxSearchLength - 1];

  // Narrows the hits of the first two tests at `at` by the others, counts them down and gives the
  // start of the one that brings the count to 0, or kNoOccurrence. Lanes below `from` are not
  // counted.
  std::size_t finishStep(std::size_t at, Reg firstTwo, std::size_t from = 0) {
    std::uint32_t bits = V::bits(firstTwo) & (~std::uint32_t{0} << from);
    for (std::size_t i = 2; bits != 0 && i < count; ++i) {
      bits &= V::bits(hitsOf(data + at, tests[i]));
    }
    if (bits == 0) return kNoOccurrence;
    const unsigned n = static_cast<unsigned>(__builtin_popcount(bits));
    if (n < left) {
      left -= n;
      return kNoOccurrence;
    }
    for (std::uint64_t skip = left - 1; skip > 0; --skip) bits &= bits - 1;
    left = 0;
    return at + static_cast<std::size_t>(__builtin_ctz(bits));
  }

  template <bool kEquality0, bool kEquality1>
  Reg firstTwo(std::size_t at) const {
    return V::both(hits<kEquality0>(data + at, tests[0]), hits<kEquality1>(data + at, tests[1]));
  }

  template <bool kEquality0, bool kEquality1>
  std::size_t run() {
    std::size_t s = 0;
    for (; s + 2 * kWidth <= starts; s += 2 * kWidth) {
      const Reg a = firstTwo<kEquality0, kEquality1>(s);
      const Reg b = firstTwo<kEquality0, kEquality1>(s + kWidth);
      if (V::none(V::either(a, b))) continue;
      if (const std::size_t found = finishStep(s, a); found != kNoOccurrence) return found;
      if (const std::size_t found = finishStep(s + kWidth, b); found != kNoOccurrence) return found;
    }
    for (; s + kWidth <= starts; s += kWidth) {
      const std::size_t found = finishStep(s, firstTwo<kEquality0, kEquality1>(s));
      if (found != kNoOccurrence) return found;
    }
    if (s < starts) {
      const std::size_t last = starts - kWidth;
      return finishStep(last, firstTwo<kEquality0, kEquality1>(last), s - last);
    }
    return kNoOccurrence;
  }
};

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
  const std::size_t starts = size - pattern.length + 1;
  if (starts < V::kWidth) {
    for (std::size_t s = 0; s < starts; ++s) {
      if (matchesAt(pattern, data + s) && --remaining == 0) return s;
    }
    return kNoOccurrence;
  }

  Kernel<V> kernel;
  kernel.data = data;
  kernel.starts = starts;
  kernel.left = remaining;
  kernel.count = pattern.testCount;
  for (std::size_t i = 0; i < pattern.testCount; ++i) {
    const PairTest& test = pattern.tests[i];
    kernel.tests[i] = {test.high, test.low, test.difference == 0, V::broadcast(test.difference)};
  }
  // With a single test, the second of the first two is the first again.
  if (pattern.testCount == 1) kernel.tests[1] = kernel.tests[0];
  // The tests fall by difference, so an equality first means equalities only.
  const std::size_t found = kernel.tests[0].equality ? kernel.template run<true, true>()
                            : kernel.tests[1].equality ? kernel.template run<false, true>()
                                                       : kernel.template run<false, false>();
  remaining = kernel.left;
  return found;
}

}  // namespace
}  // namespace quorvel
