// Tests of the main module's relative comparison and of the plain reference scan.
#include "quorvel.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quorvel {
namespace {

TEST(CheckRelativity, ComparesDifferencesInFullWidth) {
  struct Case {
    int a, b, c, d, expected;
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.c << " " << c.d);
    EXPECT_EQ(checkRelativity(static_cast<signed char>(c.a), static_cast<signed char>(c.b),
                              static_cast<unsigned char>(c.c), static_cast<unsigned char>(c.d)),
              c.expected);
  }
}

TEST(ScanReference, FindsTheWantedOccurrence) {
  struct Case {
    const char* text;
    std::string data;
    std::uint64_t remaining;
    std::optional<std::size_t> offset;
    std::uint64_t remainingAfter;
  };
  using namespace std::string_literals;
  const Case cases[] = {
      {"abc", "\x10\x11\x12\x00"s, 1, 0, 0},
      {"abc", "\xF0\xF1\xF2\x00"s, 1, 0, 0},
      {"abc", "\xFF\x00\x01\x00"s, 1, std::nullopt, 1},
      {"abc", "\x10\x11\x12"s, 1, 0, 0},          // ends on the last byte
      {"abc", "\x10\x11"s, 1, std::nullopt, 1},   // shorter than the string
      {"abc", ""s, 1, std::nullopt, 1},
      {"aaa", "\x05\x05\x05\x05\x05"s, 2, 1, 0},  // occurrences overlap
      {"aaa", "\x05\x05\x05\x05\x05"s, 3, 2, 0},
      {"aaa", "\x05\x05\x05\x05\x05"s, 5, std::nullopt, 2},
      {"ab*", "\x10\x11\x99\x00"s, 1, 0, 0},
      {"a*", "\x00\x00\x00\x00"s, 2, 1, 0},
      {"a*b", "\x50\x00\x00"s, 1, 0, 0},          // neighbours of a wildcard are not compared
      {"**", "\x01\x02\x03"s, 2, 1, 0},
      {"**", "\x01\x02\x03"s, 3, std::nullopt, 1},
      {"\xE9" "a", "\x88\x00\x00\x78"s, 1, 2, 0},
      {"hello", "\x00\x07\x04\x0B\x0B\x0E\x00"s, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " remaining " << c.remaining);
    std::uint64_t remaining = c.remaining;
    const auto offset = scanReference(
        c.text, reinterpret_cast<const std::uint8_t*>(c.data.data()), c.data.size(), remaining);
    EXPECT_EQ(offset, c.offset);
    EXPECT_EQ(remaining, c.remainingAfter);
  }
}

}  // namespace
}  // namespace quorvel
