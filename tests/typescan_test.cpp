// Tests of the look for a known type at every word: the kernel in use against the plain loop,
// from every alignment, over every length up to a few vectors and their tails, with the types
// and the bytes next to them (0F, 12, 23, 29, 2F, 31, and the types in the other bytes of a
// word) placed anywhere.
#include "unpack/typescan.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace quorvel {
namespace {

TEST(TypeScan, TheKernelFindsWhatThePlainLoopFinds) {
  static constexpr std::uint8_t kNear[] = {0x10, 0x11, 0x24, 0x28, 0x30, 0x0F, 0x12, 0x23,
                                           0x25, 0x27, 0x29, 0x2F, 0x31, 0x90, 0xB0, 0x00};
  std::mt19937 random(20260301);  // printed by the failures below as the case's number
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::uint8_t> bytes(4 + random() % 300);
    for (auto& byte : bytes) byte = kNear[5 + random() % 11];
    // A few types, none at all in some rounds.
    for (std::size_t n = random() % 4; n > 0; --n)
      bytes[random() % bytes.size()] = kNear[random() % 5];
    for (std::size_t start = 0; start < 4 && start < bytes.size(); ++start) {
      const std::uint8_t* from = bytes.data() + start;
      for (std::size_t length = 0; start + length <= bytes.size(); length += 1 + random() % 7) {
        const std::uint8_t* to = from + length;
        ASSERT_EQ(findStreamType(from, to), findStreamTypePlain(from, to))
            << "round " << round << ", start " << start << ", length " << length;
      }
    }
  }
}

TEST(TypeScan, EveryPlaceOfOneTypeInALongBlock) {
  std::vector<std::uint8_t> bytes(1024, 0x2F);
  for (std::size_t place = 0; place < bytes.size(); ++place) {
    bytes[place] = 0x30;
    const std::uint8_t* found = findStreamType(bytes.data(), bytes.data() + bytes.size());
    ASSERT_EQ(found, place % 4 == 0 ? bytes.data() + place : bytes.data() + bytes.size()) << place;
    bytes[place] = 0x2F;
  }
}

}  // namespace
}  // namespace quorvel
