// "-rank" over a ROM: every hit scored, then the N-th best handed back to be reported (with its
// place in file order) or all of them listed best first, in bounded memory on files and pipes of
// any size.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "giventable.h"
#include "input.h"
#include "tablereader.h"
#include "message.h"
#include "output.h"
#include "rank.h"
#include "romscan.h"
#include "search.h"
#include "searchprogress.h"

namespace quorvel {

// The memory the ranking may hold hits in: 12 bytes a hit of a file, which is read again for the
// lines it prints; a whole occurrence a hit of a pipe, which cannot be.
inline constexpr std::size_t kRankedHitsBytes = std::size_t{200} << 20;
inline constexpr std::size_t kPipeHitsBytes = std::size_t{128} << 20;

struct RankRequest {
  const Search& search;
  // Which hit, and what to do with it: the n-th best to report, or none to list every hit.
  std::optional<std::uint64_t> nth;
  const TableReader* table = nullptr;  // the previews of a list read through a given table
  // The most hits held at once: a file with more is read once more for each further batch of
  // that many, in rank order; a pipe lists only the best that many. 0 for the defaults above.
  std::size_t maxHeld = 0;
  SearchProgress* progress = nullptr;  // the passes and bytes read, for a progress line
};

// The hit to report: its bytes, its place in file order and score, and the number of hits; where
// it lies in a folder or disc image.
struct RankedReport {
  Occurrence occurrence;
  RankedHit hit;
  std::uint64_t total = 0;
  HitPlace place = {};
};

// A list written: the number of hits, and how many were listed (fewer when a pipe held only the
// best, or a write failed).
struct RankedList {
  std::uint64_t total = 0;
  std::uint64_t listed = 0;
};

using RankOutcome = std::variant<RankedReport, RankedList, NotFound, Failure>;

// Ranks the hits of the ROM opened as `file`, which stays the caller's: the hit to report, or the
// list written into `out`; NotFound when there is no such hit.
RankOutcome rankHits(const RankRequest& request, std::FILE* file, Output& out);

// What a ranking reads more than once: a ROM file, or the parts of a folder or disc image
// (inputrank.h). A hit's position rises in file order and stays below kMaxRankedOffset.
class RankSource {
 public:
  using Take = std::function<std::optional<SystemError>(const RankedHit&)>;

  virtual ~RankSource() = default;
  // Counts the hits: their number, or the failure that ends the ranking.
  virtual std::variant<std::uint64_t, Failure> countHits(const RankRequest& request,
                                                         const ScanPattern& pattern) = 0;
  // Reads the input again, as much of it as the count read, and hands every hit to `take` in
  // file order, numbered from 1 and scored: the failure to read it, or the one `take` gives.
  virtual std::optional<Failure> scoreEveryHit(const RankRequest& request,
                                               const ScanPattern& pattern, const Take& take) = 0;
  // The occurrence of `length` bytes at `position` with `context` bytes on either side where
  // the input has them, and its place.
  virtual std::optional<Failure> occurrenceAt(std::uint64_t position, std::size_t length,
                                              std::size_t context, Occurrence& out,
                                              HitPlace& place) = 0;
  // What a line of the list names before a hit's offset.
  virtual std::string listedPlace(const HitPlace& place) const = 0;
};

// Ranks the hits of `source` as the function above does those of a file.
RankOutcome rankHits(const RankRequest& request, RankSource& source, Output& out);

}  // namespace quorvel
