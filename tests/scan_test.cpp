// Tests of the relative scan: the reference scan on cases decided by hand, then every kernel this
// processor runs, and scanBlock, held against the reference on placed, dense, extreme and random
// cases, in bytes and in 16-bit units of both byte orders.
#include "scan/scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "search/compile.h"

namespace quorvel {
namespace {

using namespace std::string_literals;

const UnitLayout kBytes{1, false};
const UnitLayout kLittle{2, false};
const UnitLayout kBig{2, true};
const UnitLayout kLayouts[] = {kBytes, kLittle, kBig};

std::string layoutName(UnitLayout unit) {
  return unit.bytes == 1 ? "bytes" : unit.bigEndian ? "16-bit big-endian" : "16-bit little-endian";
}

struct Answer {
  std::optional<std::size_t> offset;
  std::uint64_t remaining;
  bool operator==(const Answer&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Answer& a) {
  if (a.offset) return out << "offset " << *a.offset << ", remaining " << a.remaining;
  return out << "none, remaining " << a.remaining;
}

const std::uint8_t* bytesOf(const std::string& data) {
  return reinterpret_cast<const std::uint8_t*>(data.data());
}

TEST(CheckRelativity, ComparesDifferencesInFullWidth) {
  struct Case {
    int a, b;
    std::uint32_t c, d;
    int expected;
  };
  const Case cases[] = {
      {'a', 'b', 0x10, 0x11, 1},   // -1 and -1
      {'b', 'a', 0x11, 0x10, 1},   // +1 and +1
      {'a', 'b', 0xFF, 0x00, 0},   // -1 against +255: no wrap
      {'a', 'b', 0x00, 0x01, 1},
      {'l', 'l', 0x7F, 0x7F, 1},
      {'l', 'l', 0x7F, 0x80, 0},
      {-128, 127, 0x00, 0xFF, 1},  // the widest differences both ways
      {127, -128, 0xFF, 0x00, 1},
      {-23, 'a', 0x00, 0x78, 1},   // E9 is -23: -120
      {-23, 'a', 0x88, 0x00, 0},   // +136 would be E9 taken unsigned
      {'*', 'a', 0x00, 0x37, 1},   // the wildcard is only a character here
      {'*', 'a', 0x00, 0x00, 0},
      {'a', 'b', 0xFFFF, 0x0000, 0},  // 16-bit units do not wrap either
      {'a', 'b', 0x1233, 0x1234, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.c << " " << c.d);
    EXPECT_EQ(checkRelativity(static_cast<signed char>(c.a), static_cast<signed char>(c.b), c.c,
                              c.d),
              c.expected);
  }
}

TEST(ScanReference, FindsTheWantedOccurrence) {
  struct Case {
    const char* text;
    UnitLayout unit;
    std::string data;
    std::uint64_t remaining;
    std::optional<std::size_t> offset;
    std::uint64_t remainingAfter;
  };
  const Case cases[] = {
      {"abc", kBytes, "\x10\x11\x12\x00"s, 1, 0, 0},
      {"abc", kBytes, "\xF0\xF1\xF2\x00"s, 1, 0, 0},
      {"abc", kBytes, "\xFF\x00\x01\x00"s, 1, std::nullopt, 1},
      {"abc", kBytes, "\x10\x11\x12"s, 1, 0, 0},          // ends on the last byte
      {"abc", kBytes, "\x10\x11"s, 1, std::nullopt, 1},   // shorter than the string
      {"abc", kBytes, ""s, 1, std::nullopt, 1},
      {"aaa", kBytes, "\x05\x05\x05\x05\x05"s, 2, 1, 0},  // occurrences overlap
      {"aaa", kBytes, "\x05\x05\x05\x05\x05"s, 3, 2, 0},
      {"aaa", kBytes, "\x05\x05\x05\x05\x05"s, 5, std::nullopt, 2},
      {"ab*", kBytes, "\x10\x11\x99\x00"s, 1, 0, 0},
      {"a*", kBytes, "\x00\x00\x00\x00"s, 2, 1, 0},
      {"a*b", kBytes, "\x50\x00\x00"s, 1, 0, 0},          // neighbours of a wildcard are not compared
      {"**", kBytes, "\x01\x02\x03"s, 2, 1, 0},
      {"**", kBytes, "\x01\x02\x03"s, 3, std::nullopt, 1},
      {"\xE9\x61", kBytes, "\x88\x00\x00\x78"s, 1, 2, 0},
      {"hello", kBytes, "\x00\x07\x04\x0B\x0B\x0E\x00"s, 1, 1, 0},
      // 16-bit units start at every byte offset, odd ones included.
      {"abc", kLittle, "\x41\x01\x42\x01\x43\x01"s, 1, 0, 0},
      {"abc", kLittle, "\x00\x41\x01\x42\x01\x43\x01"s, 1, 1, 0},
      {"abc", kBig, "\x00\x01\x41\x01\x42\x01\x43"s, 1, 1, 0},
      {"abc", kBig, "\x41\x01\x42\x01\x43\x01"s, 1, std::nullopt, 1},
      {"ab", kLittle, "\xFF\xFF\x00\x00"s, 1, std::nullopt, 1},  // FFFF then 0000: no wrap
      {"ab", kBig, "\x12\xFF\x13\x00"s, 1, 0, 0},                // 12FF then 1300
      {"ab", kLittle, "\x41\x01\x42"s, 1, std::nullopt, 1},      // the last byte starts no unit
      {"ab", kLittle, "\x41"s, 1, std::nullopt, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " in " << layoutName(c.unit) << ", remaining "
                                    << c.remaining);
    std::uint64_t remaining = c.remaining;
    const auto offset =
        scanReference(wordSearch(c.text, c.unit), bytesOf(c.data), c.data.size(), remaining);
    EXPECT_EQ(offset, c.offset);
    EXPECT_EQ(remaining, c.remainingAfter);
  }
}

Answer referenceAnswer(const Search& search, const std::uint8_t* data, std::size_t size,
                       std::uint64_t remaining) {
  const auto offset = scanReference(search, data, size, remaining);
  return {offset, remaining};
}

// The names of the mixes, for messages.
const char* mixName(TestMix mix) {
  return mix == TestMix::kRelative ? "relative" : mix == TestMix::kPinned ? "pinned" : "parted";
}

// Holds every implementation and scanBlock against the reference on one block; returns the
// reference's answer. Each implementation runs the kernels of the pattern's mix and, where that
// is narrower, those of every kind too, which any pattern may run on.
Answer expectAllAgree(const Search& search, const std::uint8_t* data, std::size_t size,
                      std::uint64_t remaining, const std::string& what) {
  const Answer expected = referenceAnswer(search, data, size, remaining);
  const ScanPattern pattern = makeScanPattern(search);
  ScanPattern everyKind = pattern;
  everyKind.mix = TestMix::kParted;
  const ScanPattern* const runs[] = {&pattern, &everyKind};
  for (const ScanImplementation& implementation : scanImplementations()) {
    for (const ScanPattern* run : runs) {
      if (run == &everyKind && pattern.mix == TestMix::kParted) continue;
      std::uint64_t left = remaining;
      const auto offset = scanBlockWith(implementation, *run, data, size, left);
      EXPECT_EQ((Answer{offset, left}), expected)
          << implementation.name << " (" << mixName(run->mix) << "), " << what << ", size "
          << size << ", remaining " << remaining;
    }
  }
  std::uint64_t left = remaining;
  const auto offset = scanBlock(pattern, data, size, left);
  EXPECT_EQ((Answer{offset, left}), expected) << "scanBlock, " << what;
  return expected;
}

Answer expectAllAgree(const std::string& text, UnitLayout unit, const std::uint8_t* data,
                      std::size_t size, std::uint64_t remaining) {
  return expectAllAgree(wordSearch(text, unit), data, size, remaining,
                        "text \"" + text + "\" in " + layoutName(unit));
}

// Bytes that match `text` as an occurrence in `unit`s: each run of characters without a wildcard
// keeps its differences, shifted by a random amount that keeps it within the unit's range;
// wildcards get any unit.
std::vector<std::uint8_t> occurrenceOf(const std::string& text, UnitLayout unit,
                                       std::mt19937& random) {
  std::vector<std::uint32_t> units(text.size());
  for (std::size_t begin = 0; begin < text.size();) {
    if (text[begin] == kWildcard) {
      units[begin++] = random() & unit.maxValue();
      continue;
    }
    std::size_t end = begin;
    int low = 127, high = -128;
    for (; end < text.size() && text[end] != kWildcard; ++end) {
      low = std::min(low, int{static_cast<signed char>(text[end])});
      high = std::max(high, int{static_cast<signed char>(text[end])});
    }
    const std::int64_t room = std::int64_t{unit.maxValue()} + 1 - (high - low);
    const std::int64_t shift = -low + static_cast<std::int64_t>(random() % room);
    for (std::size_t k = begin; k < end; ++k) {
      units[k] = static_cast<std::uint32_t>(static_cast<signed char>(text[k]) + shift);
    }
    begin = end;
  }
  std::vector<std::uint8_t> bytes(text.size() * unit.bytes);
  for (std::size_t k = 0; k < units.size(); ++k) putUnit(&bytes[k * unit.bytes], units[k], unit);
  return bytes;
}

// Search strings of every shape the kernels treat apart: one pair; typical words; wildcards
// leading, inside, trailing, between every letter (no pair test left) and alone; equal letters
// (difference 0 only); falling letters; characters above 0x7F, which are negative; differences
// of +255 and -255; the longest string, with and without wildcards.
const char* const kTexts[] = {
    "ab",
    "princess",
    "*rincess",
    "pri*cess",
    "princes*",
    "**",
    "*******",
    "a*b*c*d",
    "aaaaaaaa",
    "zyxwvu",
    "Aa",
    "\xF0\xE0\x90\x81",
    "\x80\x7F",
    "\x7F\x80",
    "a\x80\x7F" "b",
    "abcdefghijklmnopqrstuvwxyzabcd",
    "*abc*defghijklmnopqrstuvwxyz**",
};

// An occurrence placed at every start offset of blocks of every length up to past two steps of
// 32 starts plus the longest string, each block allocated to its exact size and shifted by a few
// leading bytes. This reaches every lane of a step, the last partial step, blocks too short for
// one step and the very end of a block, at several alignments; a kernel that reads a byte past
// the block is caught by AddressSanitizer. 16-bit units are placed at even and odd offsets alike.
// `make` gives the bytes of an occurrence; sizes go up in steps of `step` from `smallest`.
template <class Make>
void placeAtEveryStart(const Search& search, const std::string& what, Make make,
                       std::initializer_list<std::size_t> pads, std::size_t smallest,
                       std::size_t step, std::mt19937& random, unsigned seed) {
  const std::size_t length = search.cells.size() * search.unit.bytes;
  for (const std::size_t pad : pads) {
    for (std::size_t size = smallest; size <= 2 * 32 + length + 2; size += step) {
      for (std::size_t at = 0; at + length <= size; ++at) {
        std::vector<std::uint8_t> block(pad + size);
        for (std::uint8_t& b : block) b = static_cast<std::uint8_t>(random());
        const std::vector<std::uint8_t> occurrence = make(random);
        std::copy(occurrence.begin(), occurrence.end(), block.begin() + pad + at);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", pad " + std::to_string(pad) +
                     ", occurrence at " + std::to_string(at));
        ASSERT_TRUE(isOccurrence(search, block.data() + pad + at));
        const Answer first = expectAllAgree(search, block.data() + pad, size, 1, what);
        ASSERT_TRUE(first.offset.has_value());
        ASSERT_LE(*first.offset, at);
        expectAllAgree(search, block.data() + pad, size, 2, what);
      }
      if (length > size) {
        // No start fits: a block shorter than the string holds no occurrence.
        std::vector<std::uint8_t> block(pad + size);
        for (std::uint8_t& b : block) b = static_cast<std::uint8_t>(random());
        expectAllAgree(search, block.data() + pad, size, 1, what);
      }
    }
  }
}

TEST(ScanBlock, FindsAnOccurrenceAtEveryOffset) {
  const unsigned seed = 4;
  std::mt19937 random(seed);
  for (const UnitLayout unit : kLayouts) {
    for (const std::string text : kTexts) {
      placeAtEveryStart(
          wordSearch(text, unit), "text \"" + text + "\" in " + layoutName(unit),
          [&](std::mt19937& r) { return occurrenceOf(text, unit, r); }, {0, 1, 5, 31}, 0, 1,
          random, seed);
    }
  }
}

// Blocks in which most or all starts are occurrences, counted down from every number up to one
// past their count: the n-th set bit of a full mask, counts carried across steps, and the
// worst case of a run of 00 against equal letters.
TEST(ScanBlock, CountsDenseOccurrences) {
  struct DenseCase {
    const char* text;
    std::uint8_t (*byteAt)(std::size_t);
  };
  const DenseCase cases[] = {
      {"aaaaaaaa", [](std::size_t) -> std::uint8_t { return 0; }},
      {"aaaaaaaa", [](std::size_t) -> std::uint8_t { return 0xFF; }},
      // Rising bytes wrap from FF to 00, which is no occurrence.
      {"abcdefgh", [](std::size_t i) { return static_cast<std::uint8_t>(i); }},
      {"ba", [](std::size_t i) { return static_cast<std::uint8_t>(~i); }},
      {"a*c*e", [](std::size_t i) { return static_cast<std::uint8_t>(i % 3); }},
      {"aa*", [](std::size_t i) { return static_cast<std::uint8_t>(i / 5); }},
      {"***", [](std::size_t i) { return static_cast<std::uint8_t>(i); }},
      // Units of 00 01 00 01 ...: 0100 at even starts and 0001 at odd ones, little-endian.
      {"aba", [](std::size_t i) { return static_cast<std::uint8_t>(i % 2); }},
  };
  for (const UnitLayout unit : kLayouts) {
    for (const DenseCase& c : cases) {
      for (const std::size_t size : {7, 40, 100, 300, 600}) {
        std::vector<std::uint8_t> block(size);
        for (std::size_t i = 0; i < size; ++i) block[i] = c.byteAt(i);
        const Search search = wordSearch(c.text, unit);
        std::uint64_t all = ~std::uint64_t{0};
        scanReference(search, block.data(), size, all);
        const std::uint64_t count = ~std::uint64_t{0} - all;
        for (std::uint64_t remaining = 1; remaining <= count + 1; ++remaining) {
          expectAllAgree(c.text, unit, block.data(), size, remaining);
        }
        expectAllAgree(c.text, unit, block.data(), size, ~std::uint64_t{0});
      }
    }
  }
}

// Cases decided by the definition alone: differences are compared in full width, so units that
// match only modulo 256 or 65536 are no occurrence, and the widest differences need 00 and FF.
TEST(ScanBlock, ComparesDifferencesWithoutWrapping) {
  struct ExactCase {
    const char* text;
    UnitLayout unit;
    std::vector<std::uint8_t> bytes;
    std::optional<std::size_t> offset;
  };
  const ExactCase cases[] = {
      {"ab", kBytes, {0xFF, 0x00}, std::nullopt},
      {"ba", kBytes, {0x00, 0xFF}, std::nullopt},
      {"ab", kBytes, {0xFF, 0x00, 0x41, 0x42}, 2},
      {"\x80\x7F", kBytes, {0x01, 0xFF, 0x00, 0xFF}, 2},
      {"\x7F\x80", kBytes, {0x00, 0xFF, 0x01, 0xFF, 0x00}, 3},
      {"\x7F\x80", kBytes, {0xFE, 0x00, 0xFF, 0x01}, std::nullopt},
      {"a\x80", kBytes, {0xE1, 0x00}, 0},  // 'a' - 0x80 is 97 + 128 = 225
      {"a\x80", kBytes, {0x61, 0x80}, std::nullopt},
      {"ab", kLittle, {0xFF, 0xFF, 0x00, 0x00}, std::nullopt},
      {"ab", kLittle, {0xFF, 0x00, 0x00, 0x01}, 0},  // 00FF then 0100
      {"ba", kBig, {0x00, 0x00, 0xFF, 0xFF}, std::nullopt},
      {"ba", kBig, {0x01, 0x00, 0x00, 0xFF}, 0},     // 0100 then 00FF
      {"\x80\x7F", kLittle, {0x00, 0x00, 0xFF, 0x00}, 0},
      {"\x80\x7F", kBig, {0x00, 0x00, 0x00, 0xFF}, 0},
      {"\x80\x7F", kBig, {0x00, 0x00, 0xFF, 0x00}, std::nullopt},
  };
  for (const ExactCase& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in " + layoutName(c.unit));
    // Padded so that the vector steps, not only the scalar loop, see the bytes; the padding
    // bytes 10 and 33 match none of these words.
    for (const std::size_t lead : {0, 40}) {
      std::vector<std::uint8_t> block;
      for (std::size_t i = 0; i < lead; ++i) block.push_back(i % 2 ? 0x33 : 0x10);
      block.insert(block.end(), c.bytes.begin(), c.bytes.end());
      for (std::size_t i = 0; i < 40; ++i) block.push_back(i % 2 ? 0x33 : 0x10);
      const Answer answer = expectAllAgree(c.text, c.unit, block.data(), block.size(), 1);
      if (c.offset) {
        EXPECT_EQ(answer.offset, lead + *c.offset);
      } else {
        EXPECT_FALSE(answer.offset.has_value());
      }
    }
  }
}

// Random blocks and strings over few values, so that occurrences are frequent and overlap.
TEST(ScanBlock, AgreesWithTheReferenceOnRandomCases) {
  const char textChars[] = {'a', 'b', 'c', 'd', '*', '\x7F', '\x80', '\x81', '\xFF', '\x01'};
  const std::uint8_t dataBytes[] = {0x00, 0x01, 0x02, 0x03, 0x7F, 0x80, 0xFE, 0xFF, 0x21, 0xA1};
  for (unsigned seed = 1; seed <= 3000; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const UnitLayout unit = kLayouts[seed % 3];
    const std::size_t length = 2 + random() % (kMaxSearchLength - 1);
    const std::size_t alphabet = 2 + random() % 9;
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += textChars[random() % alphabet];
    std::vector<std::uint8_t> block(random() % 400);
    for (std::uint8_t& b : block) b = dataBytes[random() % alphabet];
    expectAllAgree(text, unit, block.data(), block.size(), 1 + random() % 8);
  }
}

// Whether every test of `pattern` holds for the start at `at`, read off the definitions of the
// kinds, for the kernels' own test lists.
bool testsHold(const ScanPattern& pattern, const std::uint8_t* at) {
  for (std::size_t i = 0; i < pattern.testCount; ++i) {
    const PairTest& t = pattern.tests[i];
    const std::int64_t high = unitAt(at + t.high * pattern.unit.bytes, pattern.unit);
    const std::int64_t low = unitAt(at + t.low * pattern.unit.bytes, pattern.unit);
    const bool holds = t.kind == TestKind::kAbsolute     ? high == t.value
                       : t.kind == TestKind::kDifference ? high - low == t.value
                       : t.kind == TestKind::kEqual      ? high == low
                                                         : high != low;
    if (!holds) return false;
  }
  return true;
}

// The kernels on lists of tests made up at random against the definitions: every hot loop a pair
// of kinds picks in each mix (inequalities alone among them, which no search compiles to), over
// blocks of few byte values where most tests hold somewhere. Each list is of the kinds of one mix
// in turn (differences and equalities; with an absolute test; every kind), and runs on the
// kernels of its mix and on those of every kind. The kernels take the tests sorted by kind, as
// makeScanPattern sorts them.
TEST(ScanKernels, RunEveryKindOfTest) {
  const std::uint8_t dataBytes[] = {0x00, 0x01, 0x02, 0x80, 0xFF};
  std::size_t mixes[3] = {};
  for (unsigned seed = 1; seed <= 3000; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    ScanPattern pattern;
    pattern.unit = kLayouts[seed % 3];
    pattern.cells = 2 + random() % 6;
    pattern.length = pattern.cells * pattern.unit.bytes;
    pattern.testCount = 1 + random() % 4;
    const TestMix mix = static_cast<TestMix>(seed / 3 % 3);
    for (std::size_t i = 0; i < pattern.testCount; ++i) {
      PairTest& t = pattern.tests[i];
      switch (mix) {
        case TestMix::kRelative:
          t.kind = random() % 2 == 0 ? TestKind::kDifference : TestKind::kEqual;
          break;
        case TestMix::kPinned:
          t.kind = i == 0 ? TestKind::kAbsolute : static_cast<TestKind>(random() % 3);
          break;
        case TestMix::kParted: t.kind = static_cast<TestKind>(random() % 4); break;
      }
      t.high = static_cast<std::uint8_t>(random() % pattern.cells);
      t.low = static_cast<std::uint8_t>(random() % pattern.cells);
      if (t.kind == TestKind::kDifference) t.value = static_cast<std::uint16_t>(1 + random() % 2);
      if (t.kind == TestKind::kAbsolute) t.value = dataBytes[random() % std::size(dataBytes)];
      if (t.kind == TestKind::kNotEqual && t.high == t.low) t.low = (t.high + 1) % pattern.cells;
    }
    std::stable_sort(pattern.tests, pattern.tests + pattern.testCount,
                     [](const PairTest& x, const PairTest& y) { return x.kind < y.kind; });
    pattern.mix = testMixOf(pattern);
    ASSERT_TRUE(pattern.mix == mix || mix == TestMix::kParted);
    ++mixes[static_cast<std::size_t>(pattern.mix)];
    ScanPattern everyKind = pattern;
    everyKind.mix = TestMix::kParted;
    std::vector<std::uint8_t> block(pattern.length + random() % 200);
    for (std::uint8_t& b : block) b = dataBytes[random() % 3 + (random() % 4 == 0 ? 2 : 0)];
    std::vector<std::size_t> expected;
    for (std::size_t s = 0; s + pattern.length <= block.size(); ++s) {
      if (testsHold(pattern, block.data() + s)) expected.push_back(s);
    }
    for (const ScanImplementation& implementation : scanImplementations()) {
      for (const ScanPattern* run : {&pattern, &everyKind}) {
        SCOPED_TRACE(std::string(implementation.name) + " (" + mixName(run->mix) + ")");
        for (std::uint64_t n = 1; n <= expected.size() + 1; ++n) {
          std::uint64_t left = n;
          const std::size_t found = implementation.kernel(*run, block.data(), block.size(), left);
          if (n <= expected.size()) {
            EXPECT_EQ(found, expected[n - 1]) << "occurrence " << n;
            EXPECT_EQ(left, 0u);
          } else {
            EXPECT_EQ(found, kNoOccurrence);
            EXPECT_EQ(left, 1u);
          }
        }
      }
    }
  }
  // Every mix came up often.
  for (const std::size_t count : mixes) EXPECT_GT(count, 300u);
}

// The search of `text` (UTF-8) as a phrase: every case of the class rule.
Search phraseSearch(const std::string& text, UnitLayout unit,
                    std::optional<char> autoCaps = std::nullopt) {
  SearchRequest request;
  request.text = text;
  request.unit = unit;
  request.phrase = true;
  request.autoCaps = autoCaps;
  Notices notices;
  auto search = compileSearch(request, notices);
  EXPECT_TRUE(search.ok()) << text;
  return search.value();
}

Answer expectPhraseAgrees(const std::string& text, UnitLayout unit, const std::uint8_t* data,
                          std::size_t size, std::uint64_t remaining) {
  return expectAllAgree(phraseSearch(text, unit), data, size, remaining,
                        "phrase \"" + text + "\" in " + layoutName(unit));
}

// Units that match `search` under the class rule: a random start for each class that keeps its
// members in range, and distinct random codes for the symbols, apart from every member's.
std::vector<std::uint8_t> phraseOccurrence(const Search& search, std::mt19937& random) {
  const std::uint32_t max = search.unit.maxValue();
  std::vector<std::int64_t> starts(search.classes.size());
  for (std::size_t k = 0; k < search.classes.size(); ++k) {
    const std::uint32_t top = search.classes[k].members.back().first;
    starts[k] = random() % (max - top + 1);
  }
  std::vector<std::uint32_t> units(search.cells.size());
  std::vector<std::uint32_t> taken;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const Cell& cell = search.cells[i];
    if (cell.kind == CellKind::kMember) {
      units[i] = static_cast<std::uint32_t>(starts[cell.group] + cell.value);
      taken.push_back(units[i]);
    } else {
      units[i] = random() & max;
    }
  }
  std::vector<std::uint32_t> symbolCodes;
  for (std::size_t s = 0; s < search.symbols.size(); ++s) {
    std::uint32_t code;
    do {
      code = random() & max;
    } while (std::find(taken.begin(), taken.end(), code) != taken.end());
    taken.push_back(code);
    symbolCodes.push_back(code);
  }
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (search.cells[i].kind == CellKind::kSymbol) {
      units[i] = symbolCodes[static_cast<std::size_t>(search.cells[i].value)];
    }
  }
  std::vector<std::uint8_t> bytes(units.size() * search.unit.bytes);
  for (std::size_t k = 0; k < units.size(); ++k) {
    putUnit(&bytes[k * search.unit.bytes], units[k], search.unit);
  }
  return bytes;
}

// Phrases of every shape the class rule compiles apart: letters linked across other letters,
// symbols and wildcards; symbols alone, repeated and distinct; digits; marks; the longest.
const char* const kPhrases[] = {
    "The Princess",
    "a*b",
    "A1b2A",
    "..",
    "x, y, z!",
    "0 1 2 3",
    "*ello",
    "かな、かな",
    "Stage 10: It's dangerous to go alone! Take this. 1234567890 ABCD",
};

// A phrase occurrence placed at every start offset of blocks around two steps of the widest
// kernel, at several alignments, in every unit.
TEST(ScanBlock, FindsAPhraseAtEveryOffset) {
  const unsigned seed = 5;
  std::mt19937 random(seed);
  for (const UnitLayout unit : kLayouts) {
    for (const std::string text : kPhrases) {
      const Search search = phraseSearch(text, unit);
      placeAtEveryStart(
          search, "phrase \"" + text + "\" in " + layoutName(unit),
          [&](std::mt19937& r) { return phraseOccurrence(search, r); }, {0, 3},
          search.cells.size() * unit.bytes, 3, random, seed);
    }
  }
}

// The class rule decided by hand: what links members, what symbols must be.
TEST(ScanReference, FollowsTheClassRule) {
  struct Case {
    const char* phrase;
    std::vector<std::uint8_t> bytes;
    bool occurrence;
  };
  const Case cases[] = {
      {"ab ab", {0x10, 0x11, 0x00, 0x10, 0x11}, true},
      {"ab ab", {0x10, 0x11, 0x00, 0x20, 0x21}, false},  // both a's are one code
      {"Ab ab", {0x50, 0x11, 0x00, 0x10, 0x11}, true},   // the capital is free
      {"Ab aB", {0x50, 0x11, 0x00, 0x10, 0x51}, true},   // and linked to the other capital
      {"Ab aB", {0x50, 0x11, 0x00, 0x10, 0x52}, false},
      {"Ab aB", {0x11, 0x11, 0x00, 0x10, 0x12}, true},   // cases may share codes
      {"ab ab", {0x10, 0x11, 0x11, 0x10, 0x11}, false},  // a symbol cannot be a letter's code
      {"a b.c", {0x10, 0x00, 0x11, 0x00, 0x12}, false},  // different symbols, different codes
      {"a b.c", {0x10, 0x00, 0x11, 0x01, 0x12}, true},
      {"a b c", {0x10, 0x00, 0x11, 0x01, 0x12}, false},  // one symbol, one code
      {"a*b*c", {0x10, 0x10, 0x11, 0x11, 0x12}, true},   // a wildcard is anything
      {"x9 0", {0x40, 0x09, 0xFF, 0x00}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phrase);
    const Search search = phraseSearch(c.phrase, kBytes);
    ASSERT_EQ(search.cells.size(), c.bytes.size());
    EXPECT_EQ(isOccurrence(search, c.bytes.data()), c.occurrence);
    // The kernels agree on the same bytes amid padding that matches nothing.
    std::vector<std::uint8_t> block(40, 0xEE);
    block.insert(block.end(), c.bytes.begin(), c.bytes.end());
    block.resize(block.size() + 40, 0xEE);
    expectPhraseAgrees(c.phrase, kBytes, block.data(), block.size(), 1);
  }
}

// The search of `text` (UTF-8) with every character a code of its own, as "-anyorder" makes it.
Search anyOrderSearch(const std::string& text, UnitLayout unit, const Pins& pins = {}) {
  SearchRequest request;
  request.text = text;
  request.unit = unit;
  request.anyOrder = true;
  request.pins = pins;
  Notices notices;
  auto search = compileSearch(request, notices);
  EXPECT_TRUE(search.ok()) << text;
  return search.value();
}

// Strings of a font in any order: repeats near and far, wildcards, kana, a pinned character, and
// the longest. Each character is a symbol: equalities for the repeats, inequalities between
// neighbours and the check of distinct codes after the kernels.
TEST(ScanBlock, FindsAnAnyOrderStringAtEveryOffset) {
  const unsigned seed = 7;
  std::mt19937 random(seed);
  const char* const texts[] = {"KONAMI INDUSTRY", "abca", "a*aab", "ぷよぷよ", "AABB",
                               "0123456789 abcdefghij KLMNOPQRST uvwxyz !?.,;:-+=/ 0123456789"};
  for (const UnitLayout unit : kLayouts) {
    for (const std::string text : texts) {
      const Search search = anyOrderSearch(text, unit);
      placeAtEveryStart(
          search, "any order \"" + text + "\" in " + layoutName(unit),
          [&](std::mt19937& r) { return phraseOccurrence(search, r); }, {0, 3},
          search.cells.size() * unit.bytes, 3, random, seed);
    }
    // One character pinned at the code an occurrence gives it.
    const std::vector<std::uint8_t> bytes =
        phraseOccurrence(anyOrderSearch("KONAMI INDUSTRY", unit), random);
    const Search pinned =
        anyOrderSearch("KONAMI INDUSTRY", unit, {{U'N', unitAt(&bytes[2 * unit.bytes], unit)}});
    placeAtEveryStart(
        pinned, "pinned any order in " + layoutName(unit), [&](std::mt19937&) { return bytes; },
        {0, 3}, 0, 1, random, seed);
  }
}

// Random strings and blocks over few values: repeats, inequalities and distinct codes decide.
TEST(ScanBlock, AgreesWithTheReferenceOnRandomAnyOrderStrings) {
  const char* const pieces[] = {"a", "b", "c", "d", " ", "*", "\u3099"};
  const std::uint8_t dataBytes[] = {0x00, 0x01, 0x02, 0x03, 0xFF};
  std::size_t compiled = 0;
  for (unsigned seed = 1; seed <= 3000; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const UnitLayout unit = kLayouts[seed % 3];
    std::string text;
    const std::size_t length = 4 + random() % 12;
    for (std::size_t i = 0; i < length; ++i) text += pieces[random() % std::size(pieces)];
    SearchRequest request;
    request.text = text;
    request.unit = unit;
    request.anyOrder = true;
    Notices notices;
    auto search = compileSearch(request, notices);
    if (!search.ok()) continue;  // too few characters, or no repeat
    ++compiled;
    std::vector<std::uint8_t> block(random() % 300);
    for (std::uint8_t& b : block) b = dataBytes[random() % std::size(dataBytes)];
    expectAllAgree(search.value(), block.data(), block.size(), 1 + random() % 8,
                   "any order \"" + text + "\"");
  }
  EXPECT_GT(compiled, 1000u);
}

// Searches with codes pinned by a table: the absolute tests of the kernels, the swapped value of
// big-endian units included, held against the reference at every offset. The pins are the codes
// one occurrence of the search gives its characters; with `gap`, the last one pinned is moved off
// its class's order, as a table of a font with gaps gives it, and the codes a table pins are
// found as they are.
TEST(ScanBlock, FindsAPinnedSearchAtEveryOffset) {
  const unsigned seed = 6;
  std::mt19937 random(seed);
  struct PinCase {
    const char* text;
    bool phrase;
    const char* pinned;  // the characters the table holds
    bool gap;
  };
  const PinCase cases[] = {
      {"princess", false, "ps", false},
      {"princess", false, "princes", true},
      {"*rincess", false, "e", false},
      {"ab", false, "b", false},
      {"The Princess", true, " T", false},
      {"The Princess", true, "Thercs", true},
      {"a.b.c", true, ".", false},
      {"*ello there", true, "eo", true},
  };
  for (const UnitLayout unit : kLayouts) {
    for (const PinCase& c : cases) {
      const std::string text = c.text;
      const std::string what = (c.phrase ? "phrase \"" : "text \"") + text + "\" pinned \"" +
                               c.pinned + (c.gap ? "\" with a gap in " : "\" in ") +
                               layoutName(unit);
      SCOPED_TRACE(what);
      const Search unpinned = c.phrase ? phraseSearch(text, unit) : wordSearch(text, unit);
      std::vector<std::uint8_t> bytes =
          c.phrase ? phraseOccurrence(unpinned, random) : occurrenceOf(text, unit, random);
      auto codeOf = [&](char ch) { return unitAt(&bytes[text.find(ch) * unit.bytes], unit); };
      Pins pins;
      for (const char* ch = c.pinned; *ch != '\0'; ++ch) pins[*ch] = codeOf(*ch);
      const std::string pinned = c.pinned;
      if (c.gap) {
        // Every cell of the last character pinned moves by a few codes.
        const char moved = pinned.back();
        const std::uint32_t code = codeOf(moved);
        pins[moved] = code + 3 <= unit.maxValue() ? code + 3 : code - 3;
        for (std::size_t k = 0; k < text.size(); ++k) {
          if (text[k] == moved) putUnit(&bytes[k * unit.bytes], pins[moved], unit);
        }
      }
      SearchRequest request{text, unit, std::nullopt, c.phrase, {}, pins, false, {}};
      Notices notices;
      const auto compiled = compileSearch(request, notices);
      ASSERT_TRUE(compiled.ok());
      const Search& search = compiled.value();
      const auto pinnedCells = std::count_if(search.cells.begin(), search.cells.end(),
                                             [](const Cell& cell) { return cell.pin.has_value(); });
      ASSERT_EQ(static_cast<std::size_t>(pinnedCells),
                static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [&](char ch) {
                  return pinned.find(ch) != std::string::npos;
                })));
      ASSERT_TRUE(isOccurrence(search, bytes.data()));
      placeAtEveryStart(
          search, what, [&](std::mt19937&) { return bytes; }, {0, 3}, 0, 1, random, seed);
    }
  }
}

// Random phrases and blocks over few values, so that candidates are frequent and the symbol
// checks after the kernels decide many of them.
TEST(ScanBlock, AgreesWithTheReferenceOnRandomPhrases) {
  const char* const pieces[] = {"a", "b", "c", "A", "B", "0", "1", " ", ".", "*", "\u309B"};
  const std::uint8_t dataBytes[] = {0x00, 0x01, 0x02, 0x03, 0x10, 0x11, 0xFF, 0x21};
  for (unsigned seed = 1; seed <= 3000; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const UnitLayout unit = kLayouts[seed % 3];
    std::string text;
    const std::size_t length = 2 + random() % 20;
    for (std::size_t i = 0; i < length; ++i) text += pieces[random() % std::size(pieces)];
    SearchRequest request;
    request.text = text;
    request.unit = unit;
    request.phrase = true;
    Notices notices;
    auto search = compileSearch(request, notices);
    if (!search.ok()) continue;  // nothing to compare
    std::vector<std::uint8_t> block(random() % 300);
    for (std::uint8_t& b : block) b = dataBytes[random() % std::size(dataBytes)];
    expectAllAgree(search.value(), block.data(), block.size(), 1 + random() % 8,
                   "phrase \"" + text + "\"");
  }
}

// Each search runs on the kernels of the kinds of test it holds and no more: a plain word's loop
// has none of the tests that only a table's codes or "-anyorder" bring. (A search on kernels wider
// than it needs still finds what it should, only slower, which no other test sees.)
TEST(MakeScanPattern, PicksTheKernelsOfTheKindsItHolds) {
  Notices notices;
  auto pinned = [&](const std::string& text, bool phrase, const Pins& pins) {
    SearchRequest request{text, kBytes, std::nullopt, phrase, {}, pins, false, {}};
    return compileSearch(request, notices).value();
  };
  struct Case {
    std::string what;
    Search search;
    TestMix mix;
  };
  const Case cases[] = {
      {"a word", wordSearch("qwertyuiop", kBytes), TestMix::kRelative},
      {"a leading wildcard", wordSearch("*rincess", kBytes), TestMix::kRelative},
      {"equal letters", wordSearch("aaaaaaaa", kBytes), TestMix::kRelative},
      {"wildcards alone", wordSearch("**", kBytes), TestMix::kRelative},
      {"16-bit units", wordSearch("princess", kBig), TestMix::kRelative},
      {"a phrase of letters", phraseSearch("Princess", kBytes), TestMix::kRelative},
      {"a pinned word", pinned("princess", false, {{U'p', 0x30}}), TestMix::kPinned},
      {"a pinned phrase of letters", pinned("Princess", true, {{U'P', 0x30}}), TestMix::kPinned},
      {"a phrase with a symbol", phraseSearch("The Princess", kBytes), TestMix::kParted},
      {"a pinned phrase with a symbol", pinned("The Princess", true, {{U' ', 0}}),
       TestMix::kParted},
      {"any order", anyOrderSearch("KONAMI INDUSTRY", kBytes), TestMix::kParted},
      {"any order, pinned", anyOrderSearch("abcabc", kLittle, {{U'a', 7}}), TestMix::kParted},
  };
  for (const Case& c : cases) {
    const ScanPattern pattern = makeScanPattern(c.search);
    EXPECT_EQ(mixName(pattern.mix), std::string(mixName(c.mix))) << c.what;
    EXPECT_EQ(pattern.mix, testMixOf(pattern)) << c.what;
  }
}

}  // namespace
}  // namespace quorvel
