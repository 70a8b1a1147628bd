// Scores hits a batch at a time on a few threads. A hit's score depends on its own bytes alone,
// so the batch is cut into one slice a thread, each scored by scorers of its own; the scores come
// back in the batch's order, the same as one thread gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "rank/rank.h"
#include "rom/romscan.h"
#include "search/search.h"
#include "util/sliceworkers.h"

namespace quorvel {

class BatchScorer {
 public:
  // Hits a batch holds at most: about a megabyte of occurrences, scored in a few hundred
  // microseconds on each thread.
  static constexpr std::size_t kBatch = 2048;

  // Scorers for each of `spellings` (which must outlive this) on each of up to `threads`
  // threads, the caller's among them.
  BatchScorer(std::span<const Search> spellings, unsigned threads);

  // The score of each of `hits` into `scores`, through the scorer of its spelling in
  // `spellings`; all three of one size.
  void score(std::span<const Occurrence> hits, std::span<const std::uint8_t> spellings,
             std::span<std::int32_t> scores);

 private:
  SliceWorkers workers_;
  std::vector<std::vector<HitScorer>> scorers_;  // each thread's, one a spelling
};

}  // namespace quorvel
