// Tests of the pointers to a hit's text on ROMs of every shape and layout the generator of
// support/pointershapes.h makes, from the seeds of these tests (bench/pointer_eval measures many
// more): the first pointer is the one the generator wrote, the report's text starts at its
// text's first letter, and a list counts it. And the order of the report on a fixture where a
// lone value, a chance table and the real table point at candidates of one text.
#include "text/textpointers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "scan/scan.h"
#include "search/compile.h"
#include "support/pointershapes.h"
#include "support/process.h"

namespace quorvel {
namespace {

using testing::ShapeRom;

struct Found {
  PointerReport report;
  std::uint64_t counted = 0;  // what "-all" counts for the hit
};

std::optional<Found> run(const ShapeRom& rom, const std::string& path) {
  std::ofstream(path, std::ios::binary).write(rom.bytes.data(), static_cast<std::streamsize>(rom.bytes.size()));
  const Search search = wordSearch(rom.word, {}, rom.caps != 0 ? std::optional<char>(rom.caps) : std::nullopt);
  const auto* data = reinterpret_cast<const std::uint8_t*>(rom.bytes.data());
  std::uint64_t remaining = 1;
  const std::optional<std::size_t> at = scanReference(search, data, rom.bytes.size(), remaining);
  if (!at) return std::nullopt;
  Occurrence hit;
  hit.offset = *at;
  hit.bytes.assign(data + *at, data + *at + search.cells.size());
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  FileWindow window(file, rom.bytes.size());
  const PointerSetup setup{
      systemBase(std::span<const std::uint8_t>(data, std::min<std::size_t>(rom.bytes.size(), kSystemHeadBytes)),
                 rom.bytes.size()),
      rom.bytes.size()};
  Found found;
  auto report = findPointers(search, nullptr, setup, window, hit);
  if (report.ok()) found.report = report.value();
  if (setup.rule.known()) {
    PointerCounts counts(search, nullptr, setup, window);
    std::FILE* scanned = std::fopen(path.c_str(), "rb");
    const bool failed = scanned == nullptr || !counts.count(scanned).ok();
    if (scanned != nullptr) std::fclose(scanned);
    if (!failed) found.counted = counts.of(hit.offset);
  }
  std::fclose(file);
  return found;
}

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
        const std::optional<Found> found = run(*rom, dir.path() + "/rom.bin");
        ASSERT_TRUE(found.has_value());
        ++roms;
        const PointerReport& report = found->report;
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
          EXPECT_GE(found->counted, 1u);
        }
      }
    }
  }
  // Without a header the relative way follows the end codes, which a struct's fields hide now and
  // then; every other ROM of these seeds is named right.
  EXPECT_GE(roms, 170u);
  EXPECT_GE(right, roms - 3) << right << " of " << roms;
}

}  // namespace
}  // namespace quorvel
