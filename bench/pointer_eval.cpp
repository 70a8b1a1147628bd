// Measures how often "-pointers" names the right pointer first: ROMs of every shape of text and
// pointers under every layout the generator of tests/support/pointershapes.h knows, from seeds
// the tests do not use, each searched for a word of one of its lines by the tool's own search,
// the text and pointers found by the tool's own code as a report finds them. Prints, per shape
// and per layout, how often the first pointer is the one the generator wrote (its place, where
// it points and its format; for split tables both bytes), and fails below kMinimumNamedFirst on
// the seeds bench/README.md gives its figures for.
// `pointer_eval [FIRST_SEED [COUNT]] [--failures] [--keep]`: --failures prints what the tool found
// for each miss, --keep writes each missed ROM to the current folder to try by hand.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/pointershapes.h"
#include "support/shapepointers.h"
#include "text/textpointers.h"

namespace quorvel {
namespace {

using testing::makeShapeRom;
using testing::ShapeRom;

// The share of ROMs whose first pointer must be the right one, in percent, on seeds 1000 to 1019.
constexpr double kMinimumNamedFirst = 95.0;

struct Tally {
  std::size_t roms = 0;
  std::size_t first = 0;   // the right pointer first
  std::size_t listed = 0;  // listed, but not first
  std::size_t countable = 0;  // with a base known, where "-all" counts
  std::size_t counted = 0;    // of those, a count of 1 or more for the hit
};

double percent(std::size_t part, std::size_t whole) {
  return whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

bool isRight(const FoundPointer& p, const ShapeRom& rom) {
  const std::string format = p.high ? "split" : std::string(formatName(p.hit.format));
  return p.hit.offset == rom.pointerAt && p.target == rom.target && format == rom.format &&
         (!rom.highAt || (p.high && *p.high == *rom.highAt));
}

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) {
  using namespace quorvel;
  std::uint64_t firstSeed = 1000, count = 20;
  bool failures = false, keep = false;
  std::vector<std::uint64_t> numbers;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--failures") == 0) {
      failures = true;
    } else if (std::strcmp(argv[i], "--keep") == 0) {
      keep = true;
    } else {
      numbers.push_back(std::strtoull(argv[i], nullptr, 10));
    }
  }
  if (!numbers.empty()) firstSeed = numbers[0];
  if (numbers.size() > 1) count = numbers[1];
  const std::string path = "pointer_eval_rom.bin";
  std::map<std::string, Tally> byShape, byLayout;
  Tally all;
  for (std::uint64_t seed = firstSeed; seed < firstSeed + count; ++seed) {
    for (const testing::TextShape shape : testing::kTextShapes) {
      for (const testing::RomLayout layout : testing::kRomLayouts) {
        const std::optional<ShapeRom> rom = makeShapeRom(shape, layout, seed);
        if (!rom) continue;
        const std::optional<testing::ShapePointers> searched = testing::searchShapePointers(*rom, path);
        const std::optional<PointerReport> report = searched ? searched->report : std::nullopt;
        // Whether "-all" counted the hit's pointers (a base is known), and whether it found none.
        const bool countable = searched && searched->counted;
        const bool uncounted = countable && *searched->counted == 0;
        const bool first = report && !report->pointers.empty() && isRight(report->pointers.front(), *rom);
        bool listed = false;
        if (report) {
          for (const FoundPointer& p : report->pointers) listed = listed || isRight(p, *rom);
        }
        for (Tally* t : {&byShape[testing::shapeName(shape)], &byLayout[testing::layoutName(layout)], &all}) {
          ++t->roms;
          t->first += first ? 1 : 0;
          t->listed += !first && listed ? 1 : 0;
          t->countable += countable ? 1 : 0;
          t->counted += countable && !uncounted ? 1 : 0;
        }
        if (keep && (!first || uncounted)) {
          const std::string name = "missed-" + std::to_string(seed) + "-" +
                                   std::to_string(static_cast<int>(shape)) + "-" +
                                   std::to_string(static_cast<int>(layout)) + ".bin";
          std::ofstream(name, std::ios::binary).write(rom->bytes.data(), static_cast<std::streamsize>(rom->bytes.size()));
          std::printf("%s: %s%s%s\n", name.c_str(), rom->word.c_str(), rom->caps != 0 ? " -autocaps " : "",
                      rom->caps != 0 ? std::string(1, rom->caps).c_str() : "");
        }
        if (failures && uncounted) {
          std::printf("-- seed %llu, %s, %s: \"%s\" at 0x%llX: not counted\n",
                      static_cast<unsigned long long>(seed), testing::shapeName(shape),
                      testing::layoutName(layout), rom->word.c_str(),
                      static_cast<unsigned long long>(rom->wordAt));
        }
        if (failures && !first) {
          const std::string printed =
              report ? pointerReportText(*report, searched->setup, searched->unit) : std::string();
          std::printf("-- seed %llu, %s, %s: \"%s\" at 0x%llX, expected %s at 0x%llX to 0x%llX base %s%s\n%s",
                      static_cast<unsigned long long>(seed), testing::shapeName(shape),
                      testing::layoutName(layout), rom->word.c_str(),
                      static_cast<unsigned long long>(rom->wordAt), rom->format.c_str(),
                      static_cast<unsigned long long>(rom->pointerAt),
                      static_cast<unsigned long long>(rom->target), baseText(rom->base).c_str(),
                      listed ? " (listed)" : "", printed.c_str());
        }
      }
    }
  }
  std::remove(path.c_str());
  const char* head = "| ROMs | right pointer first | listed lower | \"-all\" counts it |\n"
                     "| --- | ---: | ---: | ---: | ---: |\n";
  auto row = [](const std::string& name, const Tally& t) {
    std::printf("| %s | %zu | %.1f %% | %zu | %.1f %% of %zu |\n", name.c_str(), t.roms,
                percent(t.first, t.roms), t.listed, percent(t.counted, t.countable), t.countable);
  };
  std::printf("| shape %s", head);
  for (const auto& [name, t] : byShape) row(name, t);
  std::printf("\n| layout %s", head);
  for (const auto& [name, t] : byLayout) row(name, t);
  std::printf("\nall: %zu ROMs, the right pointer first in %.1f %%, listed lower in %zu; "
              "\"-all\" counts the hit's pointers in %.1f %% of %zu\n",
              all.roms, percent(all.first, all.roms), all.listed, percent(all.counted, all.countable),
              all.countable);
  const bool standard = firstSeed == 1000 && count == 20;
  if (standard && percent(all.first, all.roms) < kMinimumNamedFirst) {
    std::printf("below the minimum of %.1f %%\n", kMinimumNamedFirst);
    return 1;
  }
  return 0;
}
