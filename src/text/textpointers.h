// The pointers to the text that holds a hit, as "-pointers" reports them: every place the text
// may start at (a little before the walk's start up to the hit) is a value to look for, all in
// one pass, and the table around a value found tells a real pointer from a chance one and so
// where the text starts. With a base known, every place that holds one of the values; with none
// (or one a header only suggests), the tables whose entries differ as the starts of the text and
// the two after it do. And the number of pointers to the text of each of many hits, in one pass
// whatever their number.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pointers/filewindow.h"
#include "pointers/pointerscan.h"
#include "pointers/systembase.h"
#include "rom/romscan.h"
#include "search/search.h"
#include "table/giventable.h"
#include "text/foundpointers.h"
#include "text/candidatevalues.h"
#include "text/pointertables.h"
#include "text/textspan.h"
#include "util/message.h"
#include "util/result.h"

namespace quorvel {

// What a run knows for its pointer searches.
struct PointerSetup {
  BaseRule rule;            // kNone: the relative way alone
  std::uint64_t size = 0;   // of the file when the run opened it
};

// The most pointers a report lists; the rest are counted.
inline constexpr std::size_t kMaxReportedPointers = 1000;

struct PointerReport {
  // The hit's text: from the first letter at or after the place the strongest pointer names, or
  // where the walk back stopped when there is none.
  TextSpan text;
  bool searched = false;  // false: the notices say why not
  // By the evidence, the strongest first: the entries of its table (two: beside a pointer to the
  // start before or after), then a pointer to the walk's start before others, then by offset.
  // Of two that share bytes only the stronger is there; one to another start than the text's
  // only in a table or beside such a pointer.
  std::vector<FoundPointer> pointers;
  std::uint64_t total = 0;  // of those, about, where more were found than weighed
  // The code between words and the end code the walk learned (or the one that ended the text),
  // which a table written for the texts names.
  std::optional<std::uint32_t> separator;
  std::optional<std::uint32_t> endCode;
  Notices notices;
};

// The text of `hit` and the pointers to it, in one pass over the file that `window` reads.
Result<PointerReport> findPointers(const Search& search, const GivenTable* given,
                                   const PointerSetup& setup, FileWindow& window,
                                   const Occurrence& hit);

// The lines of a report after the hit's: "Text: ...", then a "Pointer: ..." line for each or
// "Pointers: none found.", with the base's source in front when a header gave it.
std::string pointerReportText(const PointerReport& report, const PointerSetup& setup,
                              UnitLayout unit);

// The "Pointer: ..." lines of a report, or "Pointers: none found." (nothing where the pointers
// were not searched for).
std::string pointerLines(const PointerReport& report);

// "Base: from the ... header: ...", for a base a header gives; empty otherwise.
std::string baseLine(const PointerSetup& setup);

// The number of pointers to the text of each hit of a search, with a base known: the texts of
// every hit found in one scan, the pointers to all of their candidate starts in one pass after
// it, and those counted that stand beside a pointer to a start of the same kind.
class PointerCounts {
 public:
  PointerCounts(const Search& search, const GivenTable* given, const PointerSetup& setup,
                FileWindow& window);

  // Scans `rom` (from where it stands, up to the setup's size) for the hits and their texts,
  // then searches the file for the pointers to them.
  Status count(std::FILE* rom);

  // The same in steps: the hits (of the file the window reads) one at a time in file order,
  // then the search for the pointers to their texts.
  Status add(const Occurrence& hit);
  Status finish();

  // The number of pointers to the text of the hit at `hitOffset`, one that count() found. The
  // texts are not found again: what a text's walk finds depends on the units around the hit it
  // starts from, so each hit keeps the text count() gave it.
  std::uint64_t of(std::uint64_t hitOffset) const;

 private:
  const Search& search_;
  const GivenTable* given_;
  const PointerSetup& setup_;
  FileWindow& window_;
  std::vector<std::uint64_t> counts_;  // of pointers to each text
  // Runs of hits in file order with one text each: the first hit's offset, and the text.
  std::vector<std::uint64_t> runs_;
  std::vector<std::uint32_t> runTexts_;
  // What each text's pointers are looked for with: its first hit, and what the walk found.
  struct Text {
    std::uint64_t hitOffset = 0;
    ByteRun hitBytes;
    std::uint64_t first = 0, last = 0;  // candidates
    Neighbours neighbours;
  };
  // While hits are added: the finder, the texts, the text of each walk's start, and the start of
  // each run.
  std::optional<TextFinder> finder_;
  std::vector<Text> texts_;
  std::map<std::uint64_t, std::uint32_t> byStart_;
  std::vector<std::uint64_t> runStarts_;
};

}  // namespace quorvel
