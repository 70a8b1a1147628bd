// "-rank" over an input: every hit scored, then the N-th best handed back to be reported (with its
// place in file order) or all of them listed best first, in bounded memory on files and pipes of
// any size and on folders and disc images.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <variant>

#include "input/input.h"
#include "platform/output.h"
#include "rank/rank.h"
#include "rom/romscan.h"
#include "run/inputsearch.h"
#include "run/searchprogress.h"
#include "search/search.h"
#include "table/tabledecoder.h"
#include "util/message.h"

namespace quorvel {

// The memory the ranking may hold hits in: 12 bytes a hit of a file, and while every hit and the
// bytes of its line fit in kRankedLinesBytes, those bytes too (the file is read again for the
// lines otherwise; the room left is for the runs being filled and sorted); a whole occurrence a
// hit of a pipe, which cannot be read again.
inline constexpr std::size_t kRankedHitsBytes = std::size_t{200} << 20;
inline constexpr std::size_t kRankedLinesBytes = std::size_t{128} << 20;
inline constexpr std::size_t kPipeHitsBytes = std::size_t{128} << 20;

struct RankRequest {
  const Search& search;
  // Which hit, and what to do with it: the n-th best to report, or none to list every hit.
  std::optional<std::uint64_t> nth;
  const TableDecoder* table = nullptr;  // the previews of a list read through a given table
  // The most hits held in memory at once: a file with more keeps them in sorted runs on a scratch
  // file, and reads again the bytes of the lines it prints; a pipe lists only the best that many.
  // 0 for the defaults above.
  std::size_t maxHeld = 0;
  // The pointers to each hit's text ("-pointers" with a base): the hits whose text has some rank
  // before the others, each part in the order of the score, and the list shows their number.
  const PointersOf* pointers = nullptr;
  // Every spelling of `search` through a table, itself first; empty for `search` alone.
  std::span<const Search> spellings = {};
  SearchProgress* progress = nullptr;  // the passes and bytes read, for a progress line
  bool unpack = false;  // the compressed streams searched unpacked ("-unpack")
};

// The hit to report: its bytes, its place in file order and score, and the number of hits; where
// it lies in a folder or disc image.
struct RankedReport {
  Occurrence occurrence;
  RankedHit hit;
  std::uint64_t total = 0;
  std::size_t spelling = 0;  // the spelling it is
  HitPlace place = {};
};

// A list written: the number of hits, and how many were listed (fewer when a pipe held only the
// best, or a write failed).
struct RankedList {
  std::uint64_t total = 0;
  std::uint64_t listed = 0;
};

using RankOutcome = std::variant<RankedReport, RankedList, NotFound, Failure>;

// Ranks the hits of `input`: the hit to report, or the list written into `out`; NotFound when
// there is no such hit. The parts of a folder or disc image that cannot be read are told through
// `reports` and left out; a ROM file that cannot be read ends the ranking with its failure. A
// ROM file read from a pipe is read once, and its best hits kept whole.
RankOutcome rankHits(const RankRequest& request, const Input& input,
                     const InputReports& reports, unsigned threads, Output& out,
                     std::uint64_t stretch = kStretchBytes);

// Ranks the hits of the ROM opened as `file`, which stays the caller's, as the above does.
RankOutcome rankHits(const RankRequest& request, std::FILE* file, Output& out);

}  // namespace quorvel
