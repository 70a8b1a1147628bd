// Scores hits a batch at a time on a few threads. A hit's score depends on its own bytes alone,
// so the batch is cut into one slice a thread, each scored by scorers of its own; the scores come
// back in the batch's order, the same as one thread gives.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "rank.h"
#include "romscan.h"
#include "search.h"

namespace quorvel {

class BatchScorer {
 public:
  // Hits a batch holds at most: about a megabyte of occurrences, scored in a few hundred
  // microseconds on each thread.
  static constexpr std::size_t kBatch = 2048;

  // Scorers for each of `spellings` (which must outlive this), on up to `threads` threads, the
  // caller's among them. The others start with the first batch large enough to share.
  BatchScorer(std::span<const Search> spellings, unsigned threads);
  ~BatchScorer();
  BatchScorer(const BatchScorer&) = delete;
  BatchScorer& operator=(const BatchScorer&) = delete;

  // The score of each of `hits` into `scores`, through the scorer of its spelling in
  // `spellings`; all three of one size, at most kBatch.
  void score(std::span<const Occurrence> hits, std::span<const std::uint8_t> spellings,
             std::span<std::int32_t> scores);

 private:
  struct Slice {
    std::span<const Occurrence> hits;
    std::span<const std::uint8_t> spellings;
    std::span<std::int32_t> scores;
  };

  std::vector<HitScorer> scorersFor() const;
  static void scoreSlice(std::vector<HitScorer>& scorers, const Slice& slice);
  void work(std::size_t worker);
  void startWorkers();

  std::span<const Search> spellings_;
  unsigned threads_;
  std::vector<std::vector<HitScorer>> scorers_;  // the caller's first, then each worker's
  std::vector<Slice> slices_;                    // each worker's slice of the batch
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable started_, finished_;
  std::uint64_t batch_ = 0;  // the number of the batch handed out last
  std::size_t pending_ = 0;  // workers still scoring it
  bool stopping_ = false;
};

// The threads a ranking scores on: the cores the system reports, at most four (beyond that the
// scan, not the score, sets the pace), at least one.
unsigned scoringThreads();

}  // namespace quorvel
