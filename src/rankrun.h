// "-rank" over a ROM: every hit scored, then the N-th best reported (with its place in file
// order) or all of them listed best first, in bounded memory on files and pipes of any size.
#pragma once

#include <cstdio>

#include "giventable.h"
#include "options.h"
#include "output.h"
#include "scan.h"
#include "search.h"

namespace quorvel {

// The memory the ranking may hold hits in: 12 bytes a hit of a file, which is read again for the
// lines it prints; a whole occurrence a hit of a pipe, which cannot be.
inline constexpr std::size_t kRankedHitsBytes = std::size_t{200} << 20;
inline constexpr std::size_t kPipeHitsBytes = std::size_t{128} << 20;

struct RankRun {
  const Options& options;
  const Search& search;
  const GivenTable* given;   // "-tbl", or null
  const TableReader* table;  // its reader for previews, or null
  // The most hits held at once: a file with more is read once more for each further batch of
  // that many, in rank order; a pipe lists only the best that many. 0 for the defaults above.
  std::size_t maxHeld = 0;
};

// Ranks the hits of the ROM opened as `file` (taken over) and reports or lists them; returns the
// exit status.
int rankHits(const RankRun& run, std::FILE* file, Output& out);

}  // namespace quorvel
