// The relative scan kernel, written once over a small vector abstraction and built once per
// instruction set (scan-avx2.cpp, scan-sse2.cpp, scan-portable.cpp).
//
//   for each step of W start offsets s .. s+W-1:        (W = 32 for AVX2, 16 SSE2, 8 portable)
//     hits = all W lanes, lane j standing for start s+j
//     for each test t, most selective first:             (see ScanPattern::tests)
//       x = units at s+j+t.high; y = units at s+j+t.low  (one per lane)
//       hits &= absolute ? x == value : difference ? sat_sub(x, y) == value
//                                  : equal ? x == y : x != y
//       stop when hits is empty
//     n = popcount(hits)
//     if n < remaining: remaining -= n
//     else: return s + lane of the remaining-th hit
//
// 16-bit units start at every byte offset. One load of 16-bit lanes at s+2h holds the units of
// the even starts s, s+2, ...; a second load at s+2h+1 those of the odd starts. Each is tested on
// 16-bit lanes, and the two results are merged byte by byte (pick: even bytes from the first,
// odd bytes from the second), so that byte lane j again stands for start s+j and the rest of the
// kernel is the same for every width. Big-endian units have their two bytes swapped in the lane
// before a difference is taken; equalities need no swap, and absolute tests compare with the
// value swapped once.
//
// Tricks:
// - Saturating subtraction makes the test exact with no wrap: sat_sub(x, y) is x - y when x >= y
//   and 0 otherwise, so it equals a positive difference only when x - y does in full width.
// - The two most selective tests are combined before any branch, over two steps at a time: one
//   test leaves about W/256 lanes on random bytes, which would mispredict often; two leave
//   almost none. The kinds of these two are fixed per search, so the hot loop is built once for
//   each combination and chosen before it starts.
// - The kernel is built once for each mix of kinds a pattern can hold (TestMix): a plain word's
//   differences and equalities, those with a table's absolute tests, and every kind with the
//   inequalities of "-anyorder". Its hot loops are only those of the first two kinds the mix
//   allows, and the later tests branch only between the kinds it holds, so that a word pays
//   nothing for the kinds other searches need.
// - Each hot loop is a function of its own (never inlined), and the helpers of a step are always
//   inlined into it: the loops of every pair of kinds inlined into one function had GCC keep the
//   data pointers on the stack and pass each loaded vector through memory, half as many
//   instructions again a step. The steps go by a pointer up to an end whole steps away, the one
//   induction variable a step needs, and the last starts of a block are run once, out of the hot
//   loops. Callgrind, a word absent from 32 MiB of random bytes with AVX2: 18.6 M instructions in
//   one function, 11.8 M with a loop each, 10.7 M by pointer (12.2 M before "-anyorder").
// - The final mask is the exact set of candidates, so a block in which every start is one (a run
//   of 00 against "aaaaaaaa") costs a fixed amount per step: no per-start work.
// - The last partial step reloads the final W starts and masks off the lanes already counted; a
//   block with fewer than W starts goes through the scalar loop.
// - The pattern's fields and `remaining` are copied to locals: `remaining` has the type of
//   ScanPattern's counts, and a store through it would otherwise force reloads in the loop.
// - ODR: this header is built with different target flags, so everything in it lives in an
//   anonymous namespace and uses builtins, never std templates that would be emitted as COMDAT;
//   units are read with unitAt, whose copies are each file's own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scan/scan.h"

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

// V provides: kWidth (byte lanes, at most 32); Reg, a set of lanes; load (unaligned);
// broadcast8, broadcast16; equal8, differ8(x, y, d): byte lanes where x - y == d in full width
// for d > 0; notEqual8, the lanes where x != y; equal16, differ16, notEqual16: the same on 16-bit
// lanes; swap16, the two bytes of each 16-bit lane exchanged; pick(even, odd); both (and), either
// (or); zero (no lane set), none (whether no lane is set); bits (one bit per byte lane, lane 0 in
// bit 0); count (the bits set in a value of bits).

// Units of one byte: lane j of a load at s + h is the unit at cell h of start s + j.
struct Bytes {
  static constexpr std::size_t kUnit = 1;
  template <class V>
  static typename V::Reg constant(std::uint16_t value, TestKind) {
    return V::broadcast8(static_cast<std::uint8_t>(value));
  }
  template <class V, TestKind kKind>
  [[gnu::always_inline]] static typename V::Reg hits(const std::uint8_t* at, std::size_t high,
                                                     std::size_t low, typename V::Reg value) {
    const typename V::Reg x = V::load(at + high);
    if constexpr (kKind == TestKind::kAbsolute) {
      return V::equal8(x, value);
    } else {
      const typename V::Reg y = V::load(at + low);
      if constexpr (kKind == TestKind::kEqual) {
        return V::equal8(x, y);
      } else if constexpr (kKind == TestKind::kNotEqual) {
        return V::notEqual8(x, y);
      } else {
        return V::differ8(x, y, value);
      }
    }
  }
  // An absolute test or a difference in one form, with no branch: sat_sub(x, y & keep) == value,
  // where keep is no lane for an absolute test (x - 0 == value) and every lane for a difference.
  template <class V>
  [[gnu::always_inline]] static typename V::Reg relative(const std::uint8_t* at, std::size_t high,
                                                         std::size_t low, typename V::Reg value,
                                                         typename V::Reg keep) {
    return V::differ8(V::load(at + high), V::both(V::load(at + low), keep), value);
  }
};

// 16-bit units in either byte order, tested as even and odd starts and picked together.
template <bool kBigEndian>
struct Words {
  static constexpr std::size_t kUnit = 2;
  template <class V>
  static typename V::Reg constant(std::uint16_t value, TestKind kind) {
    // An absolute test compares the lane as loaded: a big-endian value is swapped to match it.
    if (kBigEndian && kind == TestKind::kAbsolute) {
      value = static_cast<std::uint16_t>(value << 8 | value >> 8);
    }
    return V::broadcast16(value);
  }
  template <class V, TestKind kKind>
  [[gnu::always_inline]] static typename V::Reg hits(const std::uint8_t* at, std::size_t high,
                                                     std::size_t low, typename V::Reg value) {
    typename V::Reg xEven = V::load(at + high);
    typename V::Reg xOdd = V::load(at + high + 1);
    if constexpr (kKind == TestKind::kAbsolute) {
      return V::pick(V::equal16(xEven, value), V::equal16(xOdd, value));
    } else {
      typename V::Reg yEven = V::load(at + low);
      typename V::Reg yOdd = V::load(at + low + 1);
      if constexpr (kKind == TestKind::kEqual) {
        return V::pick(V::equal16(xEven, yEven), V::equal16(xOdd, yOdd));
      } else if constexpr (kKind == TestKind::kNotEqual) {
        return V::pick(V::notEqual16(xEven, yEven), V::notEqual16(xOdd, yOdd));
      } else {
        if constexpr (kBigEndian) {
          xEven = V::swap16(xEven);
          xOdd = V::swap16(xOdd);
          yEven = V::swap16(yEven);
          yOdd = V::swap16(yOdd);
        }
        return V::pick(V::differ16(xEven, yEven, value), V::differ16(xOdd, yOdd, value));
      }
    }
  }
  // As Bytes::relative; here both units are in their natural order, so `value` is too.
  template <class V>
  [[gnu::always_inline]] static typename V::Reg relative(const std::uint8_t* at, std::size_t high,
                                                         std::size_t low, typename V::Reg value,
                                                         typename V::Reg keep) {
    typename V::Reg xEven = V::load(at + high);
    typename V::Reg xOdd = V::load(at + high + 1);
    typename V::Reg yEven = V::load(at + low);
    typename V::Reg yOdd = V::load(at + low + 1);
    if constexpr (kBigEndian) {
      xEven = V::swap16(xEven);
      xOdd = V::swap16(xOdd);
      yEven = V::swap16(yEven);
      yOdd = V::swap16(yOdd);
    }
    return V::pick(V::differ16(xEven, V::both(yEven, keep), value),
                   V::differ16(xOdd, V::both(yOdd, keep), value));
  }
};

template <class V, class U, TestMix kMix>
struct Kernel {
  using Reg = typename V::Reg;
  static constexpr std::size_t kWidth = V::kWidth;

  // One test with its positions in bytes and its value ready for the loop.
  struct Test {
    std::size_t high;
    std::size_t low;
    TestKind kind;
    Reg value;
  };

  // The helpers of a step are inlined into the hot loops whatever GCC's budget for a unit says:
  // a call there costs the dense case half its speed, and more for the code around it.
  template <TestKind kKind>
  [[gnu::always_inline]] static Reg hits(const std::uint8_t* at, const Test& t) {
    return U::template hits<V, kKind>(at, t.high, t.low, t.value);
  }

  // A test of any kind the mix holds.
  [[gnu::always_inline]] static Reg hitsOf(const std::uint8_t* at, const Test& t) {
    if constexpr (kMix != TestMix::kRelative) {
      if (t.kind == TestKind::kAbsolute) return hits<TestKind::kAbsolute>(at, t);
    }
    if constexpr (kMix == TestMix::kParted) {
      if (t.kind == TestKind::kNotEqual) return hits<TestKind::kNotEqual>(at, t);
    }
    if (t.kind == TestKind::kEqual) return hits<TestKind::kEqual>(at, t);
    return hits<TestKind::kDifference>(at, t);
  }

  const std::uint8_t* data;
  std::size_t starts;
  std::uint64_t left;
  std::size_t count;
  Test tests[kMaxTests];

  // Narrows the hits of the first two tests of the step at `at` by the others, counts them down
  // and gives the start of the one that brings the count to 0, or kNoOccurrence. Lanes below
  // `from` are not counted.
  [[gnu::always_inline]] std::size_t finishStep(const std::uint8_t* at, Reg firstTwo,
                                                std::size_t from = 0) {
    std::uint32_t bits = V::bits(firstTwo) & (~std::uint32_t{0} << from);
    for (std::size_t i = 2; bits != 0 && i < count; ++i) {
      bits &= V::bits(hitsOf(at, tests[i]));
    }
    if (bits == 0) return kNoOccurrence;
    const unsigned n = V::count(bits);
    if (n < left) {
      left -= n;
      return kNoOccurrence;
    }
    for (std::uint64_t skip = left - 1; skip > 0; --skip) bits &= bits - 1;
    left = 0;
    return static_cast<std::size_t>(at - data) + static_cast<std::size_t>(__builtin_ctz(bits));
  }

  template <TestKind kKind0, TestKind kKind1>
  [[gnu::always_inline]] Reg firstTwo(const std::uint8_t* at) const {
    return V::both(hits<kKind0>(at, tests[0]), hits<kKind1>(at, tests[1]));
  }

  // The steps go by a pointer to their first start, which is all a step needs (counted by offset,
  // the loop kept both), up to an end that is whole pairs of steps away; the rest is runTail's.
  template <TestKind kKind0, TestKind kKind1>
  [[gnu::noinline]] std::size_t run() {
    const std::uint8_t* at = data;
    const std::uint8_t* const pairsEnd = data + (starts - starts % (2 * kWidth));
    for (; at != pairsEnd; at += 2 * kWidth) {
      const Reg a = firstTwo<kKind0, kKind1>(at);
      const Reg b = firstTwo<kKind0, kKind1>(at + kWidth);
      if (V::none(V::either(a, b))) continue;
      if (const std::size_t found = finishStep(at, a); found != kNoOccurrence) return found;
      if (const std::size_t found = finishStep(at + kWidth, b); found != kNoOccurrence) {
        return found;
      }
    }
    return runTail(at);
  }

  // The starts from `at` on, fewer than two steps: a whole step, then the last starts in a step
  // that ends at the last start (at least one step is whole). Once a block, so its first two
  // tests branch on their kinds, and one copy serves every hot loop.
  [[gnu::noinline]] std::size_t runTail(const std::uint8_t* at) {
    const std::uint8_t* const end = data + starts;
    if (end - at >= static_cast<std::ptrdiff_t>(kWidth)) {
      const std::size_t found =
          finishStep(at, V::both(hitsOf(at, tests[0]), hitsOf(at, tests[1])));
      if (found != kNoOccurrence) return found;
      at += kWidth;
    }
    if (at == end) return kNoOccurrence;
    const std::uint8_t* const last = end - kWidth;
    return finishStep(last, V::both(hitsOf(last, tests[0]), hitsOf(last, tests[1])),
                      static_cast<std::size_t>(at - last));
  }

  // The hot loop for the kinds of the first two tests, which fall in the order of TestKind; only
  // those of the kinds the mix holds are built.
  std::size_t runForKinds() {
    constexpr TestKind kA = TestKind::kAbsolute, kD = TestKind::kDifference,
                       kE = TestKind::kEqual, kN = TestKind::kNotEqual;
    const TestKind first = tests[0].kind;
    const TestKind second = tests[1].kind;
    if constexpr (kMix == TestMix::kPinned) {
      // It has an absolute test, and those come first.
      return second == kA ? run<kA, kA>() : second == kD ? run<kA, kD>() : run<kA, kE>();
    } else {
      if constexpr (kMix == TestMix::kParted) {
        if (second == kN) {
          return first == kA ? run<kA, kN>() : first == kD ? run<kD, kN>()
                             : first == kE ? run<kE, kN>() : run<kN, kN>();
        }
        if (first == kA) {
          return second == kA ? run<kA, kA>() : second == kD ? run<kA, kD>() : run<kA, kE>();
        }
      }
      if (first == kD) return second == kD ? run<kD, kD>() : run<kD, kE>();
      return run<kE, kE>();
    }
  }
};

inline bool matchesAt(const ScanPattern& pattern, const std::uint8_t* at) {
  const std::size_t width = pattern.unit.bytes;
  for (std::size_t i = 0; i < pattern.testCount; ++i) {
    const PairTest& test = pattern.tests[i];
    const std::int64_t high = unitAt(at + test.high * width, pattern.unit);
    switch (test.kind) {
      case TestKind::kAbsolute:
        if (high != test.value) return false;
        break;
      case TestKind::kEqual:
        if (high != unitAt(at + test.low * width, pattern.unit)) return false;
        break;
      case TestKind::kNotEqual:
        if (high == unitAt(at + test.low * width, pattern.unit)) return false;
        break;
      case TestKind::kDifference:
        if (high - unitAt(at + test.low * width, pattern.unit) != test.value) return false;
        break;
    }
  }
  return true;
}

// Whether the cells of the candidate at `at` that must differ do: symbols from each other and
// from members and entries of one unit, those entries from members (ScanPattern::distinctCells).
inline bool distinctAt(const ScanPattern& pattern, const std::uint8_t* at) {
  std::uint32_t units[kMaxCells];
  for (std::size_t i = 0; i < pattern.distinctCount; ++i) {
    units[i] = unitAt(at + pattern.distinctCells[i] * pattern.unit.bytes, pattern.unit);
  }
  for (std::size_t i = 0; i < pattern.distinctCount; ++i) {
    const std::int16_t a = pattern.distinctSymbol[i];
    for (std::size_t j = i + 1; j < pattern.distinctCount; ++j) {
      // The same symbol, two members or two entries may be equal.
      if (a != pattern.distinctSymbol[j] && units[i] == units[j]) return false;
    }
  }
  return true;
}

template <class V, class U, TestMix kMix>
std::size_t scanUnits(const ScanPattern& pattern, const std::uint8_t* data, std::size_t size,
                      std::uint64_t& remaining) {
  const std::size_t starts = size - pattern.length + 1;
  if (starts < V::kWidth) {
    for (std::size_t s = 0; s < starts; ++s) {
      if (matchesAt(pattern, data + s) && --remaining == 0) return s;
    }
    return kNoOccurrence;
  }

  Kernel<V, U, kMix> kernel;
  kernel.data = data;
  kernel.starts = starts;
  kernel.left = remaining;
  kernel.count = pattern.testCount;
  for (std::size_t i = 0; i < pattern.testCount; ++i) {
    const PairTest& test = pattern.tests[i];
    kernel.tests[i] = {test.high * U::kUnit, test.low * U::kUnit, test.kind,
                       U::template constant<V>(test.value, test.kind)};
  }
  // With a single test, the second of the first two is the first again.
  if (pattern.testCount == 1) kernel.tests[1] = kernel.tests[0];
  const std::size_t found = kernel.runForKinds();
  remaining = kernel.left;
  return found;
}

// The kernel built for the pattern's mix of tests.
template <class V, class U>
std::size_t scanMix(const ScanPattern& pattern, const std::uint8_t* data, std::size_t size,
                    std::uint64_t& remaining) {
  if (pattern.mix == TestMix::kRelative) {
    return scanUnits<V, U, TestMix::kRelative>(pattern, data, size, remaining);
  }
  if (pattern.mix == TestMix::kPinned) {
    return scanUnits<V, U, TestMix::kPinned>(pattern, data, size, remaining);
  }
  return scanUnits<V, U, TestMix::kParted>(pattern, data, size, remaining);
}

template <class V>
std::size_t scanWith(const ScanPattern& pattern, const std::uint8_t* data, std::size_t size,
                     std::uint64_t& remaining) {
  if (pattern.unit.bytes == 1) return scanMix<V, Bytes>(pattern, data, size, remaining);
  if (pattern.unit.bigEndian) return scanMix<V, Words<true>>(pattern, data, size, remaining);
  return scanMix<V, Words<false>>(pattern, data, size, remaining);
}

}  // namespace
}  // namespace quorvel
