// Tests of the rows of split tables: each row's bytes found by two neighbours in a row (the
// first entry of a table, the last, one in the middle), none where a neighbour's byte is off, the
// rows paired near and far apart and only where the values beside them agree, a row of one high
// byte, and the pass over a file in small blocks against one search of all of it, and up to the
// end of the processor's ROM alone.
#include "pointers/splitscan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "pointers/pointerpass.h"
#include "support/process.h"

namespace quorvel {
namespace {

// Texts at these values: the one searched for is the fourth.
const std::vector<std::uint32_t> kValues = {0x8A10, 0x8A3C, 0x8A51, 0x8A77, 0x8AB9, 0x8AF0, 0x8B02};
constexpr std::size_t kText = 3;

SplitTargets targetsOf(std::uint32_t first, std::uint32_t last) {
  SplitTargets targets;
  SplitTargets::Range range{first, last, {}, {}, 0};
  range.before[0] = kValues[kText] - kValues[kText - 1];
  range.before[1] = kValues[kText] - kValues[kText - 2];
  range.after[0] = kValues[kText + 1] - kValues[kText];
  range.after[1] = kValues[kText + 2] - kValues[kText];
  targets.add(range);
  return targets;
}

// Bytes of FF with the rows of `count` entries from `first` of kValues at `lows` and `highs`.
std::vector<std::uint8_t> rows(std::size_t size, std::size_t lows, std::size_t highs,
                               std::size_t first, std::size_t count) {
  std::vector<std::uint8_t> data(size, 0xFF);
  for (std::size_t i = 0; i < count; ++i) {
    data[lows + i] = static_cast<std::uint8_t>(kValues[first + i]);
    data[highs + i] = static_cast<std::uint8_t>(kValues[first + i] >> 8);
  }
  return data;
}

std::vector<SplitHit> pairsIn(const SplitTargets& targets, const std::vector<std::uint8_t>& data) {
  std::vector<SplitHalf> halves;
  searchSplitHalves(targets, data.data(), data.size(), 0, data.size(), 0, halves);
  return pairSplitHalves(targets, halves, 100);
}

TEST(SplitScan, FindsTheEntryOfTheTextWhereverItStandsInItsRows) {
  // The text's value is 0x8A77; the candidates around it.
  const SplitTargets targets = targetsOf(0x8A70, 0x8A7F);
  struct Case {
    const char* name;
    std::size_t first, count;  // of kValues in the rows
  };
  const Case cases[] = {{"first of its rows", kText, 4}, {"last", 0, 4}, {"in the middle", 1, 5}};
  for (const Case& c : cases) {
    for (const std::size_t apart : {std::size_t{8}, std::size_t{300}}) {
      SCOPED_TRACE(std::string(c.name) + ", rows " + std::to_string(apart) + " bytes apart");
      const auto data = rows(700, 40, 40 + apart, c.first, c.count);
      const std::vector<SplitHit> pairs = pairsIn(targets, data);
      // The high row holds 8A from its first entry to the text's: read a byte along, it holds
      // the same high bytes before the text's, and the table around each pair tells them apart.
      const SplitHit real{40 + kText - c.first, 40 + apart + kText - c.first, 0x8A77, 0};
      EXPECT_NE(std::find(pairs.begin(), pairs.end(), real), pairs.end());
      for (const SplitHit& pair : pairs) {
        EXPECT_EQ(pair.low, real.low);
        EXPECT_LE(pair.high + 2, real.high + 4) << pair.high;  // within two bytes of it
        EXPECT_GE(pair.high + 2, real.high) << pair.high;
      }
    }
  }
}

TEST(SplitScan, NoPairWhereANeighboursByteIsOff) {
  const SplitTargets targets = targetsOf(0x8A70, 0x8A7F);
  for (const std::size_t broken : {std::size_t{0}, std::size_t{1}}) {
    SCOPED_TRACE("the high byte of the next entry changed: " + std::to_string(broken));
    auto data = rows(400, 40, 100, kText, 3);
    data[100 + 1 + broken] ^= 0x01;  // one of the two after the text's entry
    EXPECT_TRUE(pairsIn(targets, data).empty());
  }
  // A value out of the candidates' range: none.
  EXPECT_TRUE(pairsIn(targetsOf(0x8A00, 0x8A70), rows(400, 40, 100, kText, 3)).empty());
}

TEST(SplitScan, ARowOfOneHighBytePairsWithTheLowRowOnly) {
  // Texts all in one page: the high row is a run of 8A, and so are other runs of 8A in the data.
  SplitTargets targets;
  SplitTargets::Range range{0x8A30, 0x8A40, {}, {}, 0};
  range.after[0] = 0x10;
  range.after[1] = 0x25;
  targets.add(range);
  std::vector<std::uint8_t> data(600, 0x8A);
  for (std::size_t i = 300; i < 600; ++i) data[i] = static_cast<std::uint8_t>(i * 37);
  data[400] = 0x38;
  data[401] = 0x48;
  data[402] = 0x5D;
  const std::vector<SplitHit> pairs = pairsIn(targets, data);
  ASSERT_FALSE(pairs.empty());
  for (const SplitHit& pair : pairs) {
    EXPECT_EQ(pair.low, 400u);
    EXPECT_EQ(pair.value, 0x8A38u);
    EXPECT_LT(pair.high, 300u);
  }
}

TEST(SplitScan, AddsOnlyRangesWithTwoNeighboursInARow) {
  SplitTargets targets;
  SplitTargets::Range lone{0x8000, 0x8010, {}, {}, 0};
  lone.before[0] = 5;
  lone.after[1] = 9;  // not beside it, without the first after
  targets.add(lone);
  EXPECT_TRUE(targets.empty());
  lone.after[0] = 4;
  targets.add(lone);
  EXPECT_EQ(targets.ranges().size(), 1u);
}

// The pass over a file in blocks of every size finds the halves that one search of the whole
// file finds, each once, across the blocks' boundaries.
TEST(SplitScan, ThePassFindsWhatOneSearchFinds) {
  std::mt19937 random(9);
  std::vector<std::uint8_t> data(6000);
  for (auto& b : data) b = static_cast<std::uint8_t>(random());
  for (std::size_t at : {std::size_t{100}, std::size_t{1020}, std::size_t{4094}}) {
    for (std::size_t i = 0; i < 5; ++i) {
      data[at + i] = static_cast<std::uint8_t>(kValues[1 + i]);
      data[at + 700 + i] = static_cast<std::uint8_t>(kValues[1 + i] >> 8);
    }
  }
  const SplitTargets targets = targetsOf(0x8A70, 0x8A7F);
  std::vector<SplitHalf> expected;
  searchSplitHalves(targets, data.data(), data.size(), 0, data.size(), 0, expected);
  EXPECT_GE(expected.size(), 6u);
  testing::TempDir dir;
  const std::string path = dir.path() + "/rom.bin";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  for (const std::size_t block : {std::size_t{64}, std::size_t{1024}, std::size_t{1} << 20}) {
    for (const unsigned threads : {1u, 3u}) {
      SCOPED_TRACE(::testing::Message() << "block " << block << ", " << threads << " threads");
      std::FILE* file = std::fopen(path.c_str(), "rb");
      ASSERT_NE(file, nullptr);
      PointerQuery query;
      query.split = &targets;
      auto result = searchFileForPointers(file, data.size(), query, 0, block, threads);
      std::fclose(file);
      ASSERT_TRUE(result.ok());
      const std::vector<SplitHalf>& halves = result.value().splitHalves;
      // The search of the whole file skips its first two and last two bytes; so does the pass.
      EXPECT_EQ(halves, expected);
      const std::vector<SplitHit> pairs = pairSplitHalves(targets, halves, 1000);
      for (const std::size_t at : {std::size_t{100}, std::size_t{1020}, std::size_t{4094}}) {
        const SplitHit planted{at + 2, at + 702, 0x8A77, 0};
        EXPECT_NE(std::find(pairs.begin(), pairs.end(), planted), pairs.end()) << at;
      }
      // Rows that start past the end of what the processor reads as ROM are not looked for.
      for (const std::uint64_t end : {std::uint64_t{0}, std::uint64_t{1021}, std::uint64_t{4000}}) {
        query.splitEnd = end;
        file = std::fopen(path.c_str(), "rb");
        auto bounded = searchFileForPointers(file, data.size(), query, 0, block, threads);
        std::fclose(file);
        ASSERT_TRUE(bounded.ok());
        std::vector<SplitHalf> before;
        for (const SplitHalf& half : expected) {
          if (half.offset < end) before.push_back(half);
        }
        EXPECT_EQ(bounded.value().splitHalves, before) << "end " << end;
      }
    }
  }
}

}  // namespace
}  // namespace quorvel
