// Tests of the relative scan: every kernel this processor runs, and scanBlock, held against the
// plain reference scan on placed, dense, extreme and random cases.
#include "scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "quorvel.h"

namespace quorvel {
namespace {

struct Answer {
  std::optional<std::size_t> offset;
  std::uint64_t remaining;
  bool operator==(const Answer&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Answer& a) {
  if (a.offset) return out << "offset " << *a.offset << ", remaining " << a.remaining;
  return out << "none, remaining " << a.remaining;
}

Answer referenceAnswer(const std::string& text, const std::uint8_t* data, std::size_t size,
                       std::uint64_t remaining) {
  const auto offset = scanReference(text.c_str(), data, size, remaining);
  return {offset, remaining};
}

// Holds every implementation and scanBlock against the reference on one block; returns the
// reference's answer.
Answer expectAllAgree(const std::string& text, const std::uint8_t* data, std::size_t size,
                      std::uint64_t remaining) {
  const Answer expected = referenceAnswer(text, data, size, remaining);
  const ScanPattern pattern = makeScanPattern(text);
  for (const ScanImplementation& implementation : scanImplementations()) {
    std::uint64_t left = remaining;
    const auto offset = scanBlockWith(implementation, pattern, data, size, left);
    EXPECT_EQ((Answer{offset, left}), expected)
        << implementation.name << ", text \"" << text << "\", size " << size << ", remaining "
        << remaining;
  }
  std::uint64_t left = remaining;
  const auto offset = scanBlock(pattern, data, size, left);
  EXPECT_EQ((Answer{offset, left}), expected) << "scanBlock, text \"" << text << "\"";
  return expected;
}

// Bytes that match `text` as an occurrence: each run of characters without a wildcard keeps its
// differences, shifted by a random amount that keeps it within 00..FF; wildcards get any byte.
std::vector<std::uint8_t> occurrenceOf(const std::string& text, std::mt19937& random) {
  std::vector<std::uint8_t> bytes(text.size());
  for (std::size_t begin = 0; begin < text.size();) {
    if (text[begin] == kWildcard) {
      bytes[begin++] = static_cast<std::uint8_t>(random());
      continue;
    }
    std::size_t end = begin;
    int low = 127, high = -128;
    for (; end < text.size() && text[end] != kWildcard; ++end) {
      low = std::min(low, int{static_cast<signed char>(text[end])});
      high = std::max(high, int{static_cast<signed char>(text[end])});
    }
    const int shift = -low + static_cast<int>(random() % static_cast<unsigned>(256 - (high - low)));
    for (std::size_t k = begin; k < end; ++k) {
      bytes[k] = static_cast<std::uint8_t>(static_cast<signed char>(text[k]) + shift);
    }
    begin = end;
  }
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
// the block is caught by AddressSanitizer.
TEST(ScanBlock, FindsAnOccurrenceAtEveryOffset) {
  const unsigned seed = 4;
  std::mt19937 random(seed);
  for (const std::string text : kTexts) {
    for (const std::size_t pad : {0, 1, 5, 31}) {
      for (std::size_t size = 0; size <= 130; ++size) {
        for (std::size_t at = 0; at + text.size() <= size; ++at) {
          std::vector<std::uint8_t> block(pad + size);
          for (std::uint8_t& b : block) b = static_cast<std::uint8_t>(random());
          const std::vector<std::uint8_t> occurrence = occurrenceOf(text, random);
          std::copy(occurrence.begin(), occurrence.end(), block.begin() + pad + at);
          SCOPED_TRACE("seed " + std::to_string(seed) + ", pad " + std::to_string(pad) +
                       ", occurrence at " + std::to_string(at));
          const Answer first = expectAllAgree(text, block.data() + pad, size, 1);
          ASSERT_TRUE(first.offset.has_value());
          ASSERT_LE(*first.offset, at);
          expectAllAgree(text, block.data() + pad, size, 2);
        }
        if (text.size() > size) {
          // No start fits: a block shorter than the string holds no occurrence.
          std::vector<std::uint8_t> block(pad + size);
          for (std::uint8_t& b : block) b = static_cast<std::uint8_t>(random());
          expectAllAgree(text, block.data() + pad, size, 1);
        }
      }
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
  };
  for (const DenseCase& c : cases) {
    for (const std::size_t size : {7, 40, 100, 300, 600}) {
      std::vector<std::uint8_t> block(size);
      for (std::size_t i = 0; i < size; ++i) block[i] = c.byteAt(i);
      std::uint64_t all = ~std::uint64_t{0};
      scanReference(c.text, block.data(), size, all);
      const std::uint64_t count = ~std::uint64_t{0} - all;
      for (std::uint64_t remaining = 1; remaining <= count + 1; ++remaining) {
        expectAllAgree(c.text, block.data(), size, remaining);
      }
      expectAllAgree(c.text, block.data(), size, ~std::uint64_t{0});
    }
  }
}

// Cases decided by the definition alone: differences are compared in full width, so bytes that
// match only modulo 256 are no occurrence, and the widest differences need 00 and FF.
TEST(ScanBlock, ComparesDifferencesWithoutWrapping) {
  struct ExactCase {
    const char* text;
    std::vector<std::uint8_t> bytes;
    std::optional<std::size_t> offset;
  };
  const ExactCase cases[] = {
      {"ab", {0xFF, 0x00}, std::nullopt},
      {"ba", {0x00, 0xFF}, std::nullopt},
      {"ab", {0xFF, 0x00, 0x41, 0x42}, 2},
      {"\x80\x7F", {0x01, 0xFF, 0x00, 0xFF}, 2},
      {"\x7F\x80", {0x00, 0xFF, 0x01, 0xFF, 0x00}, 3},
      {"\x7F\x80", {0xFE, 0x00, 0xFF, 0x01}, std::nullopt},
      {"a\x80", {0xE1, 0x00}, 0},  // 'a' - 0x80 is 97 + 128 = 225
      {"a\x80", {0x61, 0x80}, std::nullopt},
  };
  for (const ExactCase& c : cases) {
    SCOPED_TRACE(c.text);
    // Padded so that the vector steps, not only the scalar loop, see the bytes.
    for (const std::size_t lead : {0, 40}) {
      std::vector<std::uint8_t> block(lead, 0x10);
      block.insert(block.end(), c.bytes.begin(), c.bytes.end());
      block.resize(block.size() + 40, 0x10);
      const Answer answer = expectAllAgree(c.text, block.data(), block.size(), 1);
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
    const std::size_t length = 2 + random() % (kMaxSearchLength - 1);
    const std::size_t alphabet = 2 + random() % 9;
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += textChars[random() % alphabet];
    std::vector<std::uint8_t> block(random() % 400);
    for (std::uint8_t& b : block) b = dataBytes[random() % alphabet];
    expectAllAgree(text, block.data(), block.size(), 1 + random() % 8);
  }
}

}  // namespace
}  // namespace quorvel
