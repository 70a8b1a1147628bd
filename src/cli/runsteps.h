// The steps of a run that the search of one ROM file and that of a folder or disc image
// (inputrun.h) share: what the run has prepared, and the report of a hit.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "input/input.h"
#include "platform/output.h"
#include "rom/romscan.h"
#include "run/options.h"
#include "run/ranking.h"
#include "search/search.h"
#include "table/giventable.h"
#include "table/tabledecoder.h"

namespace quorvel {

// What "-pointers" reads a ROM file with (run.cpp).
struct PointerRun;

// What the run has made of the command line by the time the ROM is read.
struct Prepared {
  const Options& options;
  const Search& search;               // as written
  std::span<const Search> spellings;  // through the table given: `search` first, then the rest
  const GivenTable* given;            // "-tbl", or null
  const TableDecoder* table;           // its reader for previews, or null
  PointerRun* pointers = nullptr;     // "-pointers" on a file that can be read again, or null
};

// Where a hit of a folder or disc image lies, beyond its offset: the lines of the report around
// its "Offset:" line, and the file its table is named after.
struct HitWhere {
  std::string before;
  std::string after;
  std::string romPath;
};

void printNotFound(Output& out);

// The end of a list: its count, or that there was nothing to list.
void printCount(std::uint64_t count, Output& out);

// The report of the chosen occurrence of spelling `spelling`, where it stands among ranked hits,
// where it lies in a folder or disc image, its table when asked for, and the pointers to its text
// (of a ROM file); the exit status.
int reportHit(const Prepared& run, const Occurrence& found, std::size_t spelling,
              const RankedReport* ranked, Output& out, const HitWhere* where = nullptr);

// What a ranking ended with, printed: its report, the end of its list, or its failure; the exit
// status. `where` tells where a reported hit lies, for a folder or disc image.
int printRanking(const Prepared& run, const RankOutcome& outcome, Output& out,
                 const std::function<HitWhere(const HitPlace&)>& where = {});

}  // namespace quorvel
