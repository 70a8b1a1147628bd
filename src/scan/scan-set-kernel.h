// The kernel of a set of spellings (scanset.h), written once over the vector abstraction of
// scan-kernel.h and built once per instruction set beside the kernel of one search.
//
//   for each step of W start offsets s .. s+W-1:
//     bits[t] = lanes passing test t, for each test t of the filter     (one load and compare each)
//     any = OR over the filters f of bits[f.first] & bits[f.second]
//     if any is empty: next step                                         (almost every step)
//     found = OR over the spellings j of each filter with lanes left:
//               those lanes narrowed by every test of j, then by its distinct cells lane by lane
//     count found down as the kernel of one search does; at the remaining-th, the spelling
//     reported is the first that matches there
//
// A start counts once however many spellings match at it. Steps cover the starts at which every
// spelling fits in the block; the last starts, where only the shorter ones may, are tried one by
// one, as is a block with fewer than W such starts.
#pragma once

#include "scan-kernel.h"
#include "scanset.h"

namespace quorvel {

std::size_t scanSetPortable(const ScanSetView& set, const std::uint8_t* data, std::size_t starts,
                            std::size_t size, std::uint64_t& remaining, std::size_t& spelling);
std::size_t scanSetSse2(const ScanSetView& set, const std::uint8_t* data, std::size_t starts,
                        std::size_t size, std::uint64_t& remaining, std::size_t& spelling);
std::size_t scanSetAvx2(const ScanSetView& set, const std::uint8_t* data, std::size_t starts,
                        std::size_t size, std::uint64_t& remaining, std::size_t& spelling);

namespace {

template <class V, class U>
struct SetKernel {
  using K = Kernel<V, U>;
  using Test = typename K::Test;
  static constexpr std::size_t kWidth = V::kWidth;
  static constexpr std::uint32_t kLanes =
      kWidth == 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << kWidth) - 1;

  // The filter's tests are made ready by run(), not cleared here: a list calls the kernel once a
  // hit.
  SetKernel(const ScanSetView& set, const std::uint8_t* data, std::uint64_t left)
      : set(set), data(data), left(left) {}

  const ScanSetView& set;
  const std::uint8_t* data;
  std::uint64_t left;
  std::size_t spelling = 0;
  Test filter[kMaxSetFilterTests];

  static Test prepared(const PairTest& t) {
    return {t.high * U::kUnit, t.low * U::kUnit, t.kind, U::template constant<V>(t.value, t.kind)};
  }

  // The lanes of `bits` at whose starts the spelling matches: every test, then its distinct cells.
  std::uint32_t matching(std::size_t at, const ScanPattern& pattern, std::uint32_t bits) const {
    for (std::size_t i = 0; bits != 0 && i < pattern.testCount; ++i) {
      bits &= V::bits(K::hitsOf(data + at, prepared(pattern.tests[i])));
    }
    if (pattern.distinctCount == 0) return bits;
    for (std::uint32_t rest = bits; rest != 0; rest &= rest - 1) {
      const unsigned lane = static_cast<unsigned>(__builtin_ctz(rest));
      if (!distinctAt(pattern, data + at + lane)) bits &= ~(std::uint32_t{1} << lane);
    }
    return bits;
  }

  // Whether spelling `j` matches at start `at`, which it fits.
  bool matchesOne(const ScanPattern& pattern, const std::uint8_t* at) const {
    return !pattern.impossible && matchesAt(pattern, at) && distinctAt(pattern, at);
  }

  // The step at `at`, counting the lanes of `counted`: the start of the occurrence that brings the
  // count to 0, or kNoOccurrence.
  std::size_t step(std::size_t at, std::uint32_t counted) {
    std::uint32_t bits[kMaxSetFilterTests];
    for (std::size_t t = 0; t < set.filterTestCount; ++t) {
      bits[t] = V::bits(K::hitsOf(data + at, filter[t]));
    }
    auto lanes = [&](const SetFilter& f) {
      const std::uint32_t first = f.first == kEveryLane ? kLanes : bits[f.first];
      return f.second == kEveryLane ? first : first & bits[f.second];
    };
    std::uint32_t any = 0;
    for (std::size_t f = 0; f < set.filterCount; ++f) any |= lanes(set.filters[f]);
    if ((any & counted) == 0) return kNoOccurrence;
    std::uint32_t found = 0;
    for (std::size_t f = 0; f < set.filterCount; ++f) {
      const SetFilter& filter = set.filters[f];
      const std::uint32_t candidates = lanes(filter) & counted;
      for (std::size_t i = filter.begin; i < filter.end && (candidates & ~found) != 0; ++i) {
        found |= matching(at, set.patterns[set.filterSpellings[i]], candidates & ~found);
      }
    }
    if (found == 0) return kNoOccurrence;
    const unsigned n = static_cast<unsigned>(__builtin_popcount(found));
    if (n < left) {
      left -= n;
      return kNoOccurrence;
    }
    for (std::uint64_t skip = left - 1; skip > 0; --skip) found &= found - 1;
    left = 0;
    const std::size_t start = at + static_cast<std::size_t>(__builtin_ctz(found));
    for (spelling = 0; !matchesOne(set.patterns[spelling], data + start); ++spelling) {
    }
    return start;
  }

  std::size_t run(std::size_t starts, std::size_t size) {
    for (std::size_t t = 0; t < set.filterTestCount; ++t) filter[t] = prepared(set.filterTests[t]);
    const std::size_t fits = size >= set.length ? size - set.length + 1 : 0;
    const std::size_t whole = fits < starts ? fits : starts;
    std::size_t s = 0;
    if (whole >= kWidth) {
      for (; s + kWidth <= whole; s += kWidth) {
        if (const std::size_t found = step(s, kLanes); found != kNoOccurrence) return found;
      }
      if (s < whole) {
        const std::size_t last = whole - kWidth;
        const std::size_t found = step(last, kLanes & (kLanes << (s - last)));
        if (found != kNoOccurrence) return found;
      }
      s = whole;
    }
    for (; s < starts; ++s) {
      for (std::size_t j = 0; j < set.count; ++j) {
        const ScanPattern& pattern = set.patterns[j];
        if (s + pattern.length > size || !matchesOne(pattern, data + s)) continue;
        if (--left == 0) {
          spelling = j;
          return s;
        }
        break;
      }
    }
    return kNoOccurrence;
  }
};

template <class V, class U>
std::size_t scanSetUnits(const ScanSetView& set, const std::uint8_t* data, std::size_t starts,
                         std::size_t size, std::uint64_t& remaining, std::size_t& spelling) {
  SetKernel<V, U> kernel(set, data, remaining);
  const std::size_t found = kernel.run(starts, size);
  remaining = kernel.left;
  spelling = kernel.spelling;
  return found;
}

template <class V>
std::size_t scanSetWithUnits(const ScanSetView& set, const std::uint8_t* data, std::size_t starts,
                             std::size_t size, std::uint64_t& remaining, std::size_t& spelling) {
  const UnitLayout unit = set.patterns[0].unit;
  if (unit.bytes == 1) return scanSetUnits<V, Bytes>(set, data, starts, size, remaining, spelling);
  if (unit.bigEndian) {
    return scanSetUnits<V, Words<true>>(set, data, starts, size, remaining, spelling);
  }
  return scanSetUnits<V, Words<false>>(set, data, starts, size, remaining, spelling);
}

}  // namespace
}  // namespace quorvel
