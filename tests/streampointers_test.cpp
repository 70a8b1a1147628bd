// Tests of the pointers to streams' starts: every place that holds a start under each reading of
// the base, by offset; the counts of several streams in one pass;
// nothing searched for without a base.
#include "text/streampointers.h"

#include <gtest/gtest.h>

#include <vector>

#include "rom/bytespace.h"

namespace quorvel {
namespace {

void put32(std::vector<std::uint8_t>& rom, std::size_t at, std::uint32_t value) {
  for (int b = 0; b < 4; ++b) rom[at + b] = static_cast<std::uint8_t>(value >> (8 * b));
}

PointerSetup givenBase(std::int64_t base, std::uint64_t size) {
  PointerSetup setup{{}, size};
  setup.rule.kind = BaseRule::Kind::kGiven;
  setup.rule.given = base;
  return setup;
}

TEST(StreamPointers, EveryPlaceThatHoldsTheStartByOffset) {
  std::vector<std::uint8_t> rom(0x4000, 0xEE);
  put32(rom, 0x2000, 0x08001230);  // a pointer to the stream at 0x1230, stored twice, then once
  put32(rom, 0x10, 0x08001230);    // to another stream
  put32(rom, 0x3000, 0x08001230);
  put32(rom, 0x3004, 0x08001240);
  const MemorySpace space(rom);
  FileWindow window(space);
  auto found = findStreamPointers(givenBase(0x8000000, rom.size()), window, 0x1230);
  ASSERT_TRUE(found.ok());
  const PointerReport& report = found.value();
  EXPECT_TRUE(report.searched);
  std::vector<std::uint64_t> offsets;
  for (const FoundPointer& pointer : report.pointers) {
    offsets.push_back(pointer.hit.offset);
    EXPECT_EQ(pointer.target, 0x1230u);
    EXPECT_EQ(pointer.base, 0x8000000);
  }
  EXPECT_EQ(offsets, (std::vector<std::uint64_t>{0x10, 0x2000, 0x3000}));
  EXPECT_EQ(report.total, 3u);
  EXPECT_EQ(pointerLines(report),
            "Pointer: 0x10 (16) to 0x1230 (4656)  32le  base 0x8000000\n"
            "Pointer: 0x2000 (8192) to 0x1230 (4656)  32le  base 0x8000000\n"
            "Pointer: 0x3000 (12288) to 0x1230 (4656)  32le  base 0x8000000\n");

  auto counted = countStreamPointers(givenBase(0x8000000, rom.size()), window,
                                     std::vector<std::uint64_t>{0x1230, 0x1240, 0x1250});
  ASSERT_TRUE(counted.ok());
  EXPECT_EQ(counted.value(), (std::vector<std::uint64_t>{3, 1, 0}));
}

TEST(StreamPointers, NoBaseNoSearch) {
  std::vector<std::uint8_t> rom(0x100, 0);
  const MemorySpace space(rom);
  FileWindow window(space);
  const PointerSetup none{{}, rom.size()};
  auto found = findStreamPointers(none, window, 0x40);
  ASSERT_TRUE(found.ok());
  EXPECT_FALSE(found.value().searched);
  ASSERT_EQ(found.value().notices.size(), 1u);
  EXPECT_EQ(pointerLines(found.value()), "");
  auto counted = countStreamPointers(none, window, std::vector<std::uint64_t>{0x40});
  ASSERT_TRUE(counted.ok());
  EXPECT_EQ(counted.value(), std::vector<std::uint64_t>{0});
}

}  // namespace
}  // namespace quorvel
