// The kernel of a set of spellings (scanset.h), written once over the vector abstraction of
// scan-kernel.h and built once per instruction set beside the kernel of one search.
//
//   for each two steps of W start offsets s .. s+2W-1:
//     if no lane passes the first test of any node f of the frontier: next steps
//                                                             (almost every step)
//     for each of the two steps with a lane left, and each f with lanes:
//       found = none; visit the rest of f, then visit(child, lanes) for its children:
//         lanes &= each test of the node, most selective first; none left: back
//         found |= lanes of each spelling ending here whose distinct cells differ
//         visit each child with the lanes not found yet
//       count found down as the kernel of one search does; at the remaining-th, the spelling
//       reported is the first that matches there
//
// The frontier is the first node with a test on each path from the root: the tests of the first
// cells the spellings do not share (single characters, and the entries that can start the
// string). Its tests run on every step, made ready once a call, absolute ones and differences in
// one form with no branch (Bytes::relative), each over both steps in one pass of the loop; one
// selective test leaves no lane on most steps, so the trie below is seldom visited. The cost of a
// step is the frontier's tests, not the number of spellings. A start counts once however many
// spellings match at it. Steps cover the starts at which every spelling fits in the block; the
// last starts, where only the shorter ones may, are tried one by one, as is a block with fewer
// than W such starts. The first tests of the trie are made ready once a call too; the others,
// seldom reached, as they are met.
#pragma once

#include "scan/scan-kernel.h"
#include "scan/scanset.h"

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
  using K = Kernel<V, U, TestMix::kParted>;  // the trie's tests are of every kind
  using Test = typename K::Test;
  static constexpr std::size_t kWidth = V::kWidth;
  static constexpr std::uint32_t kLanes =
      kWidth == 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << kWidth) - 1;
  // The most nodes a frontier has: one spelling or more each.
  static constexpr std::size_t kReady = kMaxSpellings;

  // Nothing is cleared here: a list calls the kernel once a hit.
  SetKernel(const ScanSetView& set, const std::uint8_t* data, std::uint64_t left)
      : set(set), data(data), left(left) {}

  const ScanSetView& set;
  const std::uint8_t* data;
  std::uint64_t left;
  std::size_t spelling = 0;
  // The frontier's first tests: absolute ones and differences in one form, then the others.
  struct Relative {
    std::size_t high;
    std::size_t low;
    typename V::Reg value;
    typename V::Reg keep;
  };
  Relative relative[kReady];
  std::size_t relativeCount = 0;
  Test ready[kReady];  // the others, placed after the relative ones
  std::size_t readyCount = 0;
  std::uint16_t slot[kReady];  // each frontier node's place among the lanes of its first tests
  bool everyStep = false;      // a spelling of no test at all: every step is visited
  // The first tests of the trie, parents first (the frontier's children among them), made ready
  // once a call too.
  static constexpr std::size_t kCached = 64;
  Test cached[kCached];

  static Test prepared(const PairTest& t) {
    return {t.high * U::kUnit, t.low * U::kUnit, t.kind, U::template constant<V>(t.value, t.kind)};
  }

  std::uint32_t passing(std::size_t at, const Test& test) const {
    return V::bits(K::hitsOf(data + at, test));
  }

  // The lanes of the step at `at` that pass test `test` of the trie.
  std::uint32_t passingTest(std::size_t at, std::uint32_t test) const {
    return test < kCached ? passing(at, cached[test]) : passing(at, prepared(set.nodeTests[test]));
  }

  // Adds to `found` the lanes where a spelling ending at `n` matches.
  void endsAt(const SetNode& n, std::size_t at, std::uint32_t lanes, std::uint32_t& found) const {
    for (std::size_t e = 0; e < n.ends; ++e) {
      const ScanPattern& pattern = set.patterns[set.nodeSpellings[n.firstEnd + e]];
      std::uint32_t matching = lanes & ~found;
      if (pattern.distinctCount != 0) {
        for (std::uint32_t rest = matching; rest != 0; rest &= rest - 1) {
          const unsigned lane = static_cast<unsigned>(__builtin_ctz(rest));
          if (!distinctAt(pattern, data + at + lane)) matching &= ~(std::uint32_t{1} << lane);
        }
      }
      found |= matching;
    }
  }

  // The lanes of the step at `at` where a spelling below node `node` matches, added to `found`;
  // its first `tested` tests have passed already.
  void visit(std::size_t node, std::size_t tested, std::size_t at, std::uint32_t lanes,
             std::uint32_t& found) const {
    const SetNode& n = set.nodes[node];
    for (std::uint32_t i = static_cast<std::uint32_t>(tested); i < n.tests; ++i) {
      lanes &= passingTest(at, n.firstTest + i);
      if (lanes == 0) return;
    }
    endsAt(n, at, lanes, found);
    for (std::size_t c = 0; c < n.children; ++c) {
      if ((lanes & ~found) == 0) return;
      visit(n.firstChild + c, 0, at, lanes & ~found, found);
    }
  }

  // Whether the spelling matches at `at`, which it fits.
  static bool matchesOne(const ScanPattern& pattern, const std::uint8_t* at) {
    return !pattern.impossible && matchesAt(pattern, at) && distinctAt(pattern, at);
  }

  // The lanes of the step at `at` that pass the first test of each node of the frontier, in
  // `lanes` by its place (the relative tests first).
  void frontierLanes(std::size_t at, std::uint32_t* lanes) const {
    const std::uint8_t* const here = data + at;
    for (std::size_t i = 0; i < relativeCount; ++i) {
      const Relative& t = relative[i];
      lanes[i] = V::bits(U::template relative<V>(here, t.high, t.low, t.value, t.keep));
    }
    for (std::size_t i = 0; i < readyCount; ++i) {
      lanes[relativeCount + i] = V::bits(K::hitsOf(here, ready[i]));
    }
  }

  // The lanes of the steps at `at` and `at + W` that pass the first test of each node of the
  // frontier, in `lanes` and `next` by its place (the relative tests first); those that pass any,
  // the first step's in the low half.
  std::uint64_t frontierLanes(std::size_t at, std::uint32_t* lanes, std::uint32_t* next) const {
    // Locals: lanes are written through a pointer the compiler must take to alias the members.
    const std::uint8_t* const here = data + at;
    const std::uint8_t* const there = here + kWidth;
    const Relative* const relativeEnd = relative + relativeCount;
    std::uint32_t any = 0;
    std::uint32_t anyNext = 0;
    for (const Relative* t = relative; t != relativeEnd; ++t, ++lanes, ++next) {
      const std::uint32_t passed =
          V::bits(U::template relative<V>(here, t->high, t->low, t->value, t->keep));
      const std::uint32_t passedNext =
          V::bits(U::template relative<V>(there, t->high, t->low, t->value, t->keep));
      *lanes = passed;
      *next = passedNext;
      any |= passed;
      anyNext |= passedNext;
    }
    const Test* const readyEnd = ready + readyCount;
    for (const Test* t = ready; t != readyEnd; ++t, ++lanes, ++next) {
      const std::uint32_t passed = V::bits(K::hitsOf(here, *t));
      const std::uint32_t passedNext = V::bits(K::hitsOf(there, *t));
      *lanes = passed;
      *next = passedNext;
      any |= passed;
      anyNext |= passedNext;
    }
    return any | std::uint64_t{anyNext} << 32;
  }

  // The step at `at`, counting the lanes of `counted`, where the frontier's tests left `passed`
  // (all lanes where every step is visited): the start of the occurrence that brings the count to
  // 0, or kNoOccurrence. Kept out of the loop of steps, which it seldom enters.
  __attribute__((noinline)) std::size_t step(std::size_t at, std::uint32_t counted,
                                             const std::uint32_t* passed) {
    std::uint32_t found = 0;
    for (std::size_t f = 0; f < set.frontierCount; ++f) {
      const SetFrontier& entry = set.frontier[f];
      const SetNode& node = set.nodes[entry.node];
      if (entry.endsOnly) {
        endsAt(node, at, counted & ~found, found);
        continue;
      }
      std::uint32_t lanes = passed[slot[f]] & counted & ~found;
      for (std::uint32_t i = 1; lanes != 0 && i < node.tests; ++i) {
        lanes &= passingTest(at, node.firstTest + i);
      }
      if (lanes == 0) continue;
      endsAt(node, at, lanes, found);
      // The children's first tests here, and deeper only for the lanes they leave, which are few.
      for (std::size_t c = 0; c < node.children; ++c) {
        const std::size_t index = node.firstChild + c;
        const SetNode& child = set.nodes[index];
        std::uint32_t left = lanes & ~found;
        if (left == 0) break;
        if (child.tests != 0) left &= passingTest(at, child.firstTest);
        if (left != 0) visit(index, child.tests != 0 ? 1 : 0, at, left, found);
      }
    }
    if (found == 0) return kNoOccurrence;
    const unsigned n = V::count(found);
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
    const typename V::Reg none = V::zero();
    const typename V::Reg every = V::broadcast8(0xFF);  // every bit, whatever a lane's mask is
    // The relative tests first, then the others (a plain loop: no std template in this header).
    for (int pass = 0; pass < 2; ++pass) {
      const bool relativeOnes = pass == 0;
      for (std::size_t f = 0; f < set.frontierCount; ++f) {
        const SetFrontier& entry = set.frontier[f];
        everyStep |= entry.endsOnly;
        if (entry.endsOnly) continue;
        const PairTest& t = set.nodeTests[set.nodes[entry.node].firstTest];
        const bool absolute = t.kind == TestKind::kAbsolute;
        if ((absolute || t.kind == TestKind::kDifference) != relativeOnes) continue;
        if (relativeOnes) {
          const typename V::Reg value =
              U::kUnit == 1 ? V::broadcast8(static_cast<std::uint8_t>(t.value))
                            : V::broadcast16(t.value);
          slot[f] = static_cast<std::uint16_t>(relativeCount);
          relative[relativeCount++] = {t.high * U::kUnit, (absolute ? t.high : t.low) * U::kUnit,
                                       value, absolute ? none : every};
        } else {
          slot[f] = static_cast<std::uint16_t>(relativeCount + readyCount);
          ready[readyCount++] = prepared(t);
        }
      }
    }
    const std::size_t cache = set.nodeTestCount < kCached ? set.nodeTestCount : kCached;
    for (std::size_t t = 0; t < cache; ++t) cached[t] = prepared(set.nodeTests[t]);
    const std::size_t fits = size >= set.length ? size - set.length + 1 : 0;
    const std::size_t whole = fits < starts ? fits : starts;
    std::size_t s = 0;
    if (whole >= kWidth) {
      std::uint32_t first[kReady];
      std::uint32_t second[kReady];
      for (; s + 2 * kWidth <= whole; s += 2 * kWidth) {
        const std::uint64_t any = frontierLanes(s, first, second);
        if (any == 0 && !everyStep) continue;
        if (static_cast<std::uint32_t>(any) != 0 || everyStep) {
          const std::size_t found = step(s, kLanes, first);
          if (found != kNoOccurrence) return found;
        }
        if ((any >> 32) != 0 || everyStep) {
          const std::size_t found = step(s + kWidth, kLanes, second);
          if (found != kNoOccurrence) return found;
        }
      }
      for (; s + kWidth <= whole; s += kWidth) {
        frontierLanes(s, first);
        if (const std::size_t found = step(s, kLanes, first); found != kNoOccurrence) return found;
      }
      if (s < whole) {
        const std::size_t last = whole - kWidth;
        frontierLanes(last, first);
        const std::size_t found = step(last, kLanes & (kLanes << (s - last)), first);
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
