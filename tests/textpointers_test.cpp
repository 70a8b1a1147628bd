// Tests of the pointers to a hit's text on ROMs of every shape and layout the generator of
// support/pointershapes.h makes, from the seeds of these tests (bench/pointer_eval measures many
// more): the first pointer is the one the generator wrote, the report's text starts at its
// text's first letter, and a list counts it. And a read that fails anywhere in the search or the
// counts fails them, with its own failure.
#include "text/textpointers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "rom/bytespace.h"
#include "scan/scan.h"
#include "search/compile.h"
#include "support/pointershapes.h"
#include "support/process.h"
#include "support/shapepointers.h"

namespace quorvel {
namespace {

using testing::ShapeRom;

TEST(TextPointers, NamesTheRightPointerFirstInEveryShape) {
  testing::TempDir dir;
  std::size_t roms = 0, right = 0;
  for (std::uint64_t seed = 1; seed <= 2; ++seed) {
    for (const testing::TextShape shape : testing::kTextShapes) {
      for (const testing::RomLayout layout : testing::kRomLayouts) {
        const std::optional<ShapeRom> rom = testing::makeShapeRom(shape, layout, seed);
        if (!rom) continue;
        SCOPED_TRACE(::testing::Message() << "seed " << seed << ", " << testing::shapeName(shape)
                                          << ", " << testing::layoutName(layout) << ", " << rom->word);
        const std::optional<testing::ShapePointers> found =
            testing::searchShapePointers(*rom, dir.path() + "/rom.bin");
        ASSERT_TRUE(found.has_value());
        ++roms;
        if (!found->report) continue;
        const PointerReport& report = *found->report;
        if (report.pointers.empty()) continue;
        const FoundPointer& first = report.pointers.front();
        const std::string format = first.high ? "split" : std::string(formatName(first.hit.format));
        const bool isRight = first.hit.offset == rom->pointerAt && first.target == rom->target &&
                             format == rom->format && first.base == rom->base &&
                             (!rom->highAt || first.high == rom->highAt) &&
                             (!rom->bankAt || (first.evidence.bank && first.evidence.bank->at == *rom->bankAt &&
                                               first.evidence.bank->bank == rom->bank));
        if (!isRight) continue;
        ++right;
        // From its first letter; a byte before it that reads as a letter (a speaker's, a
        // struct's field) may start it.
        EXPECT_LE(report.text.start, rom->textStart);
        EXPECT_GE(report.text.start, rom->target);
        // A list counts it where a base is known (the relative way needs the report of one hit).
        if (layout != testing::RomLayout::kRaw) {
          EXPECT_GE(found->counted.value_or(0), 1u);
        }
      }
    }
  }
  // Without a header the relative way follows the end codes, which a struct's fields hide now and
  // then; every other ROM of these seeds is named right.
  EXPECT_GE(roms, 170u);
  EXPECT_GE(right, roms - 3) << right << " of " << roms;
}

// Bytes in memory whose read number `failAt` (counted from 1, on any thread) fails; 0: none.
class FailingSpace : public ByteSpace {
 public:
  FailingSpace(std::span<const std::uint8_t> bytes, std::uint64_t failAt)
      : bytes_(bytes), failAt_(failAt) {}

  std::uint64_t size() const override { return bytes_.size(); }
  Status readAt(std::uint64_t offset, std::uint8_t* into, std::size_t count) const override {
    if (++reads_ == failAt_) return SystemError{"Reading the test's bytes", "Injected failure"};
    return bytes_.readAt(offset, into, count);
  }
  std::uint64_t reads() const { return reads_; }

 private:
  MemorySpace bytes_;
  std::uint64_t failAt_;
  mutable std::atomic<std::uint64_t> reads_{0};
};

// The report of the first hit and the counts of every hit, read through `space`: the report's
// lines, or the failure of either.
Result<std::string> reportThrough(const ByteSpace& space, const Search& search,
                                  const PointerSetup& setup, const std::vector<Occurrence>& hits) {
  FileWindow window(space);
  QUORVEL_TRY_TAKE(report, findPointers(search, nullptr, setup, window, hits.front()));
  std::string lines = pointerReportText(report, setup, search.unit);
  if (!setup.rule.known()) return lines;
  FileWindow countWindow(space);
  PointerCounts counts(search, nullptr, setup, countWindow);
  for (const Occurrence& hit : hits) QUORVEL_TRY(counts.add(hit));
  QUORVEL_TRY(counts.finish());
  for (const Occurrence& hit : hits) lines += "Count: " + std::to_string(counts.of(hit.offset)) + "\n";
  return lines;
}

// Each read the search and the counts make fails them in turn, with that read's failure: none is
// passed over, and none is told as another. The relative way (no header), the bases of two
// headers, split tables and far pointers: between them the text's stretch, the pass, the starts
// held apart from the text's stretch and the entries of tables are each read from the space.
TEST(TextPointers, AFailedReadFailsTheSearchWithItsFailure) {
  struct Case {
    testing::TextShape shape;
    testing::RomLayout layout;
  };
  const Case cases[] = {
      {testing::TextShape::kLines, testing::RomLayout::kRaw},
      {testing::TextShape::kSpeaker, testing::RomLayout::kGba},
      {testing::TextShape::kSpeaker, testing::RomLayout::kPsxExe},
      {testing::TextShape::kSplitFar, testing::RomLayout::kNrom},
      {testing::TextShape::kFarBefore, testing::RomLayout::kGameBoy},
  };
  for (const Case& c : cases) {
    const std::optional<ShapeRom> rom = testing::makeShapeRom(c.shape, c.layout, 1);
    ASSERT_TRUE(rom.has_value()) << testing::shapeName(c.shape) << ", " << testing::layoutName(c.layout);
    SCOPED_TRACE(::testing::Message() << testing::shapeName(c.shape) << ", " << testing::layoutName(c.layout));
    const Search search = wordSearch(rom->word, {}, rom->caps != 0 ? std::optional<char>(rom->caps) : std::nullopt);
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(rom->bytes.data()),
                                              rom->bytes.size());
    std::vector<Occurrence> hits;
    for (std::uint64_t from = 0;;) {
      std::uint64_t remaining = 1;
      const std::optional<std::size_t> at =
          scanReference(search, bytes.data() + from, bytes.size() - from, remaining);
      if (!at) break;
      Occurrence hit;
      hit.offset = from + *at;
      hit.bytes.assign(bytes.data() + hit.offset, bytes.data() + hit.offset + search.cells.size());
      hits.push_back(hit);
      from = hit.offset + 1;
    }
    ASSERT_FALSE(hits.empty());
    const PointerSetup setup{systemBase(bytes.first(std::min<std::size_t>(bytes.size(), kSystemHeadBytes)),
                                        bytes.size()),
                             bytes.size()};
    const FailingSpace clean(bytes, 0);
    const Result<std::string> expected = reportThrough(clean, search, setup, hits);
    ASSERT_TRUE(expected.ok());
    ASSERT_NE(expected.value().find("Pointer: "), std::string::npos) << expected.value();
    ASSERT_GE(clean.reads(), 2u);
    for (std::uint64_t failAt = 1; failAt <= clean.reads() + 1; ++failAt) {
      const FailingSpace failing(bytes, failAt);
      const Result<std::string> got = reportThrough(failing, search, setup, hits);
      if (failAt > clean.reads()) {
        // Past the last read: the same report and counts.
        ASSERT_TRUE(got.ok()) << "read " << failAt;
        EXPECT_EQ(got.value(), expected.value());
        continue;
      }
      ASSERT_FALSE(got.ok()) << "read " << failAt << " of " << clean.reads();
      EXPECT_EQ(got.error().prefix, "Reading the test's bytes") << "read " << failAt;
      EXPECT_EQ(got.error().cause, "Injected failure") << "read " << failAt;
    }
  }
}

}  // namespace
}  // namespace quorvel
