// The pointers to the text that holds a hit, as "-pointers" reports them: with a base known,
// every place that holds the value of the text's start; with none (or one a header only
// suggests), the tables whose entries differ as the starts of the text and the two after it do.
// And the number of pointers to the text of each of many hits, in one pass whatever their number.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "pointers/filewindow.h"
#include "pointers/pointerscan.h"
#include "pointers/systembase.h"
#include "rom/romscan.h"
#include "search/search.h"
#include "table/giventable.h"
#include "text/textspan.h"
#include "util/message.h"

namespace quorvel {

// What a run knows for its pointer searches.
struct PointerSetup {
  BaseRule rule;            // kNone: the relative way alone
  std::uint64_t size = 0;   // of the file when the run opened it
};

// A run of entries a stride apart that point at texts under one base.
struct PointerTable {
  std::uint64_t first = 0;  // the first entry's offset
  std::uint64_t last = 0;   // the last byte of the last entry
  std::uint64_t entries = 0;
  std::size_t stride = 0;
};

struct FoundPointer {
  PointerHit hit;
  std::int64_t base = 0;
  std::optional<PointerTable> table;
};

// The most pointers a report lists; the rest are counted.
inline constexpr std::size_t kMaxReportedPointers = 1000;

struct PointerReport {
  TextSpan text;
  bool searched = false;  // false: the notices say why not
  // Those in a table first, then those beside a pointer to the text before or after, then the
  // others, each by offset.
  std::vector<FoundPointer> pointers;
  std::uint64_t total = 0;
  Notices notices;
};

// The text of `hit` and the pointers to it, in one pass over the file that `window` reads.
std::variant<PointerReport, SystemError> findPointers(const Search& search,
                                                      const GivenTable* given,
                                                      const PointerSetup& setup,
                                                      FileWindow& window, const Occurrence& hit);

// The lines of a report after the hit's: "Text: ...", then a "Pointer: ..." line for each or
// "Pointers: none found.", with the base's source in front when a header gave it.
std::string pointerReportText(const PointerReport& report, const PointerSetup& setup,
                              UnitLayout unit);

// "Base: from the ... header: ...", for a base a header gives; empty otherwise.
std::string baseLine(const PointerSetup& setup);

// The number of pointers to the text of each hit of a search, with a base known: the texts of
// every hit found in one scan, the pointers to all of them in one pass after it.
class PointerCounts {
 public:
  PointerCounts(const Search& search, const GivenTable* given, const PointerSetup& setup,
                FileWindow& window);

  // Scans `rom` (from where it stands, up to the setup's size) for the hits and their texts,
  // then searches the file for the pointers to them.
  std::optional<SystemError> count(std::FILE* rom);

  // The same in steps: the hits (of the file the window reads) one at a time in file order,
  // then the search for the pointers to their texts.
  std::optional<SystemError> add(const Occurrence& hit);
  std::optional<SystemError> finish();

  // The number of pointers to the text of the hit at `hitOffset`, one that count() found. The
  // texts are not found again: what a text's walk finds depends on the units around the hit it
  // starts from, so each hit keeps the text count() gave it.
  std::uint64_t of(std::uint64_t hitOffset) const;

 private:
  const Search& search_;
  const GivenTable* given_;
  const PointerSetup& setup_;
  FileWindow& window_;
  std::vector<std::uint64_t> starts_;     // the texts' starts, sorted
  std::vector<std::uint64_t> counts_;     // of pointers to each
  // Runs of hits in file order with one text each: the first hit's offset, and the text.
  std::vector<std::uint64_t> runs_;
  std::vector<std::uint32_t> runTexts_;
  // While hits are added: the finder, the text of each run, and the texts before and after each
  // text, by its start (the first hit's walk gives them).
  std::optional<TextFinder> finder_;
  std::vector<std::uint64_t> runStarts_;
  std::map<std::uint64_t, std::pair<std::optional<std::uint64_t>, std::optional<std::uint64_t>>>
      beside_;
};

}  // namespace quorvel
