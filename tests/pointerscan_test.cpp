// Tests of the pointer search: formats and bases read and shown; the reference search on tables
// placed by hand; every filter this processor runs held against the reference on placed tables
// of every format and stride, on runs and tile numbers that pass the low bytes, on random bytes
// and at every tail; and the pass over a whole file against the reference over its bytes.
#include "pointers/pointerscan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "pointers/pointerpass.h"
#include "support/process.h"

namespace quorvel {
namespace {

std::vector<PointerHit> sorted(std::vector<PointerHit> hits) {
  std::sort(hits.begin(), hits.end(), [](const PointerHit& a, const PointerHit& b) {
    if (a.offset != b.offset) return a.offset < b.offset;
    if (a.format != b.format) return a.format < b.format;
    if (a.stride != b.stride) return a.stride < b.stride;
    return a.target < b.target;
  });
  return hits;
}

std::string describe(const std::vector<PointerHit>& hits) {
  std::string text;
  for (const PointerHit& h : hits) {
    text += std::to_string(h.offset) + " " + std::string(formatName(h.format)) + " stride " +
            std::to_string(h.stride) + " value " + std::to_string(h.value) + " target " +
            std::to_string(h.target) + "\n";
  }
  return text;
}

void put(std::vector<std::uint8_t>& data, std::size_t at, std::uint32_t value,
         PointerFormat format) {
  const std::size_t bytes = formatBytes(format);
  for (std::size_t i = 0; i < bytes; ++i) {
    const std::uint8_t byte = static_cast<std::uint8_t>(value >> (8 * i));
    data[at + (formatBigEndian(format) ? bytes - 1 - i : i)] = byte;
  }
}

// Every implementation, and searchPointers, against the reference over [from, to) of `data`.
void expectAllAgree(const PointerQuery& query, const std::vector<std::uint8_t>& data,
                    std::size_t from, std::size_t to) {
  std::vector<PointerHit> expected;
  searchPointersReference(query, data.data(), data.size(), from, to, 1000, expected);
  expected = sorted(expected);
  for (const PointerImplementation& implementation : pointerImplementations()) {
    std::vector<PointerHit> found;
    searchPointersWith(implementation, query, data.data(), data.size(), from, to, 1000, found);
    EXPECT_EQ(describe(sorted(found)), describe(expected)) << implementation.name;
  }
  std::vector<PointerHit> found;
  searchPointers(query, data.data(), data.size(), from, to, 1000, found);
  EXPECT_EQ(describe(sorted(found)), describe(expected)) << "searchPointers";
}

TEST(PointerFormat, ReadsEveryWidthAndOrder) {
  const std::uint8_t bytes[] = {0x11, 0x22, 0x33, 0x44};
  EXPECT_EQ(readPointer(bytes, PointerFormat::k16le), 0x2211u);
  EXPECT_EQ(readPointer(bytes, PointerFormat::k16be), 0x1122u);
  EXPECT_EQ(readPointer(bytes, PointerFormat::k24le), 0x332211u);
  EXPECT_EQ(readPointer(bytes, PointerFormat::k24be), 0x112233u);
  EXPECT_EQ(readPointer(bytes, PointerFormat::k32le), 0x44332211u);
  EXPECT_EQ(readPointer(bytes, PointerFormat::k32be), 0x11223344u);
  EXPECT_EQ(formatName(PointerFormat::k24be), "24be");
}

TEST(PointerFormat, ParsesBases) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> base;
  };
  const Case cases[] = {
      {"7FF0", 0x7FF0},         {"7ff0", 0x7FF0},        {"0x8000000", 0x8000000},
      {"$C00000", 0xC00000},    {"0", 0},                {"FFFFFFFF", 0xFFFFFFFF},
      {"m2000000", -0x2000000}, {"m0x8000000", -0x8000000}, {"m8000000000000000", INT64_MIN},
      {"100000000", std::nullopt},  // no 32-bit value minus an offset reaches it
      {"m8000000000000001", std::nullopt},
      {"", std::nullopt},       {"m", std::nullopt},     {"0x", std::nullopt},
      {"-7FF0", std::nullopt},  {"12G4", std::nullopt},  {"7FF0 ", std::nullopt},
      {"+10", std::nullopt},    {"M10", std::nullopt},
      // Zeros in front of more than 16 digits: the value decides, as for any other base.
      {"00000000000000010", 0x10},  {"00000000000000007FF0", 0x7FF0},
      {"0x0000000000000000000000", 0},  {"m000000000000000008000000000000000", INT64_MIN},
      {"0000000000000000100000000", std::nullopt},
      {"m000000000000000008000000000000001", std::nullopt},
      {"00000000000000001G", std::nullopt},  {"10000000000000000", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parseBase(c.text), c.base) << c.text;
  EXPECT_EQ(baseText(0x7FF0), "0x7FF0");
  EXPECT_EQ(baseText(-0x2000000), "-0x2000000");
  EXPECT_EQ(baseText(0), "0x0");
  EXPECT_EQ(baseText(INT64_MIN), "-0x8000000000000000");
}

TEST(PointerReference, FindsATableInEachFormatAndKeepsTheWidest) {
  // Texts at 0x100, 0x10A and 0x11E: the values differ by 10 and 20. Between the entries the
  // filler is one byte, so that a narrow entry also reads as a wider one with constant high
  // bytes: only the widest that fits in the stride is kept.
  const RelativePointers relative{10, 20};
  PointerQuery query{&relative, nullptr};
  for (const PointerFormat format : kPointerFormats) {
    for (std::size_t stride = formatBytes(format); stride <= kMaxPointerStride; ++stride) {
      SCOPED_TRACE(std::string(formatName(format)) + " stride " + std::to_string(stride));
      std::vector<std::uint8_t> data(120, 0xEE);
      for (std::size_t i = 0; i < 3; ++i) {
        put(data, 40 + i * stride, 0x80F0 + (i > 0 ? 10 : 0) + (i > 1 ? 20 : 0), format);
      }
      std::vector<PointerHit> found;
      searchPointersReference(query, data.data(), data.size(), 0, data.size(), 0, found);
      ASSERT_EQ(found.size(), 1u) << describe(found);
      const std::size_t widest = std::min<std::size_t>(stride, 4);
      EXPECT_EQ(formatBigEndian(found[0].format), formatBigEndian(format));
      EXPECT_EQ(formatBytes(found[0].format), widest);
      EXPECT_EQ(lowByteOffset(found[0]), 40 + lowByteIndex(format));
      EXPECT_EQ(found[0].stride, stride);
      EXPECT_EQ(found[0].value & 0xFFFF, 0x80F0u);
      expectAllAgree(query, data, 0, data.size());
    }
  }
}

TEST(PointerReference, DifferencesMustHoldInFullNotOnlyInTheirLowBytes) {
  // Gaps of 10 + 256 and 20: the low bytes agree, the values do not.
  const RelativePointers relative{10, 20};
  PointerQuery query{&relative, nullptr};
  std::vector<std::uint8_t> data(64, 0xEE);
  put(data, 8, 0x1000, PointerFormat::k16le);
  put(data, 10, 0x1000 + 266, PointerFormat::k16le);
  put(data, 12, 0x1000 + 286, PointerFormat::k16le);
  std::vector<PointerHit> found;
  searchPointersReference(query, data.data(), data.size(), 0, data.size(), 0, found);
  EXPECT_TRUE(found.empty()) << describe(found);
  expectAllAgree(query, data, 0, data.size());
}

TEST(PointerReference, ExactValuesOfEachWidth) {
  PointerTargets targets;
  targets.add(0x8801, 2, 7);
  targets.add(0x08000811, 4, 9);
  targets.finish();
  PointerQuery query{nullptr, &targets};
  std::vector<std::uint8_t> data(64, 0);
  put(data, 4, 0x8801, PointerFormat::k16le);
  data[6] = 0x55;  // not followed by zeros: 16 bits only
  put(data, 20, 0x8801, PointerFormat::k16be);
  put(data, 40, 0x08000811, PointerFormat::k32le);
  std::vector<PointerHit> found;
  searchPointersReference(query, data.data(), data.size(), 0, data.size(), 0, found);
  // A hit names the range that holds its value, by its index; the range keeps the caller's id.
  EXPECT_EQ(describe(sorted(found)),
            "4 16le stride 0 value 34817 target 0\n"
            "20 16be stride 0 value 34817 target 0\n"
            "40 32le stride 0 value 134219793 target 1\n");
  EXPECT_EQ(targets.ranges()[0].id, 7u);
  EXPECT_EQ(targets.ranges()[1].id, 9u);
  expectAllAgree(query, data, 0, data.size());
}

// Random bytes with tables of every format and stride placed in them: all agree at every
// alignment and every tail.
TEST(PointerSearch, AllImplementationsAgreeOnPlacedTables) {
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const RelativePointers relative{static_cast<std::uint32_t>(1 + random() % 300),
                                    static_cast<std::uint32_t>(1 + random() % 300)};
    std::vector<std::uint8_t> data(200 + random() % 300);
    for (auto& b : data) b = static_cast<std::uint8_t>(random());
    for (int t = 0; t < 4; ++t) {
      const PointerFormat format = kPointerFormats[random() % 6];
      const std::size_t stride = formatBytes(format) + random() % (17 - formatBytes(format));
      const std::size_t at = random() % (data.size() - 2 * stride - 4);
      std::uint32_t value = static_cast<std::uint32_t>(random()) & formatMax(format);
      value = std::min<std::uint32_t>(value, formatMax(format) - 400);
      put(data, at, value, format);
      put(data, at + stride, value + relative.first, format);
      put(data, at + 2 * stride, value + relative.first + relative.second, format);
    }
    PointerTargets targets;
    for (int k = 0; k < 3; ++k) {
      const std::size_t at = random() % (data.size() - 4);
      targets.add(readPointer(data.data() + at, PointerFormat::k16le), 2, k);
      targets.add(readPointer(data.data() + at, PointerFormat::k32be), 4, k + 10);
    }
    targets.finish();
    for (const PointerQuery query : {PointerQuery{&relative, nullptr}, PointerQuery{nullptr, &targets},
                                     PointerQuery{&relative, &targets}}) {
      expectAllAgree(query, data, 0, data.size());
      const std::size_t from = random() % 40, to = data.size() - random() % 40;
      expectAllAgree(query, data, from, to);
    }
  }
}

// Runs of one byte and rising tile numbers pass the low-byte tests when both differences are
// the same: the second bytes must throw them out, and nothing may be lost.
TEST(PointerSearch, RunsAndTileNumbersWithEqualDifferences) {
  const std::vector<RelativePointers> patterns = {{6, 6}, {256, 256}, {16, 16}, {2, 2}, {0x106, 0x106}};
  for (const RelativePointers& relative : patterns) {
    SCOPED_TRACE(std::to_string(relative.first));
    std::vector<std::uint8_t> data;
    for (int i = 0; i < 300; ++i) data.push_back(static_cast<std::uint8_t>(i));  // tiles
    data.insert(data.end(), 300, 0x00);
    data.insert(data.end(), 300, 0xFF);
    for (int i = 0; i < 300; ++i) data.push_back(static_cast<std::uint8_t>(3 * i));
    // A real table of 16-bit entries at stride 6 and one of 32-bit ones at stride 16, in the runs.
    put(data, 350, 0x1234, PointerFormat::k16le);
    put(data, 356, 0x1234 + relative.first, PointerFormat::k16le);
    put(data, 362, 0x1234 + relative.first + relative.second, PointerFormat::k16le);
    put(data, 700, 0x08000000, PointerFormat::k32be);
    put(data, 716, 0x08000000 + relative.first, PointerFormat::k32be);
    put(data, 732, 0x08000000 + relative.first + relative.second, PointerFormat::k32be);
    const PointerQuery query{&relative, nullptr};
    std::vector<PointerHit> expected;
    searchPointersReference(query, data.data(), data.size(), 0, data.size(), 0, expected);
    EXPECT_GE(expected.size(), 2u);
    expectAllAgree(query, data, 0, data.size());
    // The filter lets through few of the run and tile positions.
    const RelativeFilter filter = relativeFilter(relative);
    EXPECT_TRUE(filter.secondByte);
    std::size_t passed = 0;
    auto count = [](void* context, std::size_t) { ++*static_cast<std::size_t*>(context); };
    pointerImplementations().front().relative(filter, data.data(), kPointerReachBefore,
                                              data.size() - kPointerReachAfter, count, &passed);
    EXPECT_LT(passed, 40u);
  }
}

// Ranges of values, as the candidate starts of a text give them: runs that cross a high byte,
// that wrap at the top of 16 bits, a few (the vector filter's keys), many within a few high
// bytes (keys of the high byte alone) and many more (the bitmap); each width in some formats
// only. Every filter finds what the reference finds, at every tail.
TEST(PointerSearch, RangesOfValuesAgreeEverywhere) {
  for (std::uint32_t seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::vector<std::uint8_t> data(300 + random() % 700);
    for (auto& b : data) b = static_cast<std::uint8_t>(random() % 4 == 0 ? 0x8A + random() % 3 : random());
    const std::size_t ranges = seed % 3 == 0 ? 1 + random() % 3 : seed % 3 == 1 ? 9 + random() % 6 : 20 + random() % 20;
    PointerTargets targets;
    for (std::size_t k = 0; k < ranges; ++k) {
      const PointerFormat format = kPointerFormats[random() % 6];
      const std::size_t bytes = formatBytes(format);
      std::uint32_t first;
      if (k % 4 == 0) {
        first = 0xFFFF - random() % 40;  // across the top of 16 bits
      } else {
        const std::size_t at = random() % (data.size() - 4);
        first = readPointer(data.data() + at, format) - static_cast<std::uint32_t>(random() % 20);
      }
      const std::uint32_t span = seed % 3 == 2 ? random() % 600 : random() % 60;
      PointerTargets::Range range{first, first + span, bytes,
                                  static_cast<FormatSet>(formatBit(format) | (random() % 2 == 0 ? kAllFormats : 0)),
                                  static_cast<std::uint32_t>(k), std::nullopt, std::nullopt};
      if (random() % 2 == 0) range.next = 1 + random() % 300;
      if (random() % 2 == 0) range.previous = 1 + random() % 300;
      targets.add(range);
    }
    targets.finish();
    if (seed % 3 == 0) {
      EXPECT_FALSE(targets.manyKeys());
    }
    const PointerQuery query{nullptr, &targets};
    expectAllAgree(query, data, 0, data.size());
    expectAllAgree(query, data, random() % 40, data.size() - random() % 40);
  }
}

// The relative search reads the formats asked for alone, the widest of those at a place.
TEST(PointerSearch, TheRelativeSearchReadsTheFormatsAskedFor) {
  const RelativePointers relative{10, 20};
  std::vector<std::uint8_t> data(120, 0xEE);
  for (std::size_t i = 0; i < 3; ++i) put(data, 40 + 4 * i, 0x80F0 + (i > 0 ? 10 : 0) + (i > 1 ? 20 : 0), PointerFormat::k32le);
  for (const FormatSet formats : {kAllFormats, FormatSet(formatBit(PointerFormat::k16le)),
                                  FormatSet(formatBit(PointerFormat::k32be))}) {
    PointerQuery query{&relative, nullptr, formats};
    std::vector<PointerHit> found;
    searchPointersReference(query, data.data(), data.size(), 0, data.size(), 0, found);
    for (const PointerHit& hit : found) EXPECT_TRUE(hasFormat(formats, hit.format)) << describe(found);
    if (formats == kAllFormats) {
      ASSERT_EQ(found.size(), 1u);
      EXPECT_EQ(found[0].format, PointerFormat::k32le);
    }
    if (formats == formatBit(PointerFormat::k16le)) {
      ASSERT_EQ(found.size(), 1u);
      EXPECT_EQ(found[0].format, PointerFormat::k16le);  // the 32-bit entries' low halves
    }
    if (formats == formatBit(PointerFormat::k32be)) {
      EXPECT_TRUE(found.empty());
    }
    expectAllAgree(query, data, 0, data.size());
  }
}

TEST(PointerSearch, ManyTargetsGoThroughTheBitmap) {
  std::mt19937 random(77);
  std::vector<std::uint8_t> data(5000);
  for (auto& b : data) b = static_cast<std::uint8_t>(random());
  PointerTargets targets;
  for (std::uint32_t k = 0; k < 300; ++k) {
    const std::size_t at = random() % (data.size() - 4);
    const PointerFormat format = kPointerFormats[random() % 6];
    targets.add(readPointer(data.data() + at, format), formatBytes(format), k);
  }
  targets.finish();
  ASSERT_TRUE(targets.manyKeys());
  const PointerQuery query{nullptr, &targets};
  std::vector<PointerHit> expected;
  searchPointersReference(query, data.data(), data.size(), 0, data.size(), 0, expected);
  EXPECT_GE(expected.size(), 300u);
  expectAllAgree(query, data, 0, data.size());
}

// The pass over a file in small blocks finds what the reference finds over the whole of it: a
// table across two blocks once.
TEST(PointerPass, FindsTablesAcrossBlocksOnce) {
  testing::TempDir dir;
  std::mt19937 random(5);
  std::vector<std::uint8_t> data(20000);
  for (auto& b : data) b = static_cast<std::uint8_t>(random());
  const RelativePointers relative{33, 47};
  for (std::size_t at = 100; at + 40 < data.size(); at += 997) {
    put(data, at, 0x4000 + static_cast<std::uint32_t>(at), PointerFormat::k24le);
    put(data, at + 7, 0x4000 + static_cast<std::uint32_t>(at) + 33, PointerFormat::k24le);
    put(data, at + 14, 0x4000 + static_cast<std::uint32_t>(at) + 80, PointerFormat::k24le);
  }
  PointerTargets targets;
  targets.add(readPointer(data.data() + 4095, PointerFormat::k16be), 2, 0);
  targets.add(0x4000 + 100, 3, 1, std::nullopt, 0x4000 + 133);
  targets.finish();
  const PointerQuery query{&relative, &targets};
  std::vector<PointerHit> expected;
  searchPointersReference(query, data.data(), data.size(), 0, data.size(), 0, expected);
  const std::string path = dir.path() + "/rom.bin";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  for (const std::size_t block : {std::size_t{64}, std::size_t{1000}, std::size_t{4096}, std::size_t{1} << 20}) {
    for (const unsigned threads : {1u, 3u}) {
      SCOPED_TRACE(::testing::Message() << "block " << block << ", " << threads << " threads");
      std::FILE* file = std::fopen(path.c_str(), "rb");
      ASSERT_NE(file, nullptr);
      auto result = searchFileForPointers(file, data.size(), query, 2, block, threads);
      std::fclose(file);
      ASSERT_TRUE(result.ok());
      const PointerPassResult& pass = result.value();
      // In file order, as the list of a report takes them.
      std::vector<PointerHit> all = pass.relative;
      all.insert(all.end(), pass.exact.begin(), pass.exact.end());
      EXPECT_TRUE(std::is_sorted(pass.relative.begin(), pass.relative.end(),
                                 [](const PointerHit& a, const PointerHit& b) { return a.offset < b.offset; }));
      EXPECT_TRUE(std::is_sorted(pass.exact.begin(), pass.exact.end(),
                                 [](const PointerHit& a, const PointerHit& b) { return a.offset < b.offset; }));
      EXPECT_EQ(describe(sorted(all)), describe(sorted(expected)));
      // Only the pointer in a table beside its text's neighbour is counted.
      EXPECT_EQ(pass.perTarget[0], 0u);
      EXPECT_EQ(pass.perTarget[1], 1u);
      EXPECT_GE(pass.exactCount, 2u);
    }
  }
}

// A file that holds less than the size it had when the run opened it is said to have shrunk,
// whichever block finds it out.
TEST(PointerPass, SaysSoWhenTheFileShrank) {
  testing::TempDir dir;
  const std::string path = dir.path() + "/rom.bin";
  std::ofstream(path, std::ios::binary) << std::string(5000, '\x11');
  const RelativePointers relative{33, 47};
  const PointerQuery query{&relative, nullptr};
  for (const unsigned threads : {1u, 3u}) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    auto result = searchFileForPointers(file, 9000, query, 0, 1000, threads);
    std::fclose(file);
    ASSERT_FALSE(result.ok()) << threads << " threads";
    EXPECT_EQ(result.error().prefix, "Copying ROM into RAM");
    EXPECT_EQ(result.error().cause, "File shrank while being read");
  }
}

}  // namespace
}  // namespace quorvel
