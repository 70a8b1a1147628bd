// Scores hits a batch at a time on a few threads, each with scorers of its own.
#include "scorebatch.h"

#include <algorithm>

namespace quorvel {

namespace {

// A batch smaller than this is scored on the caller's thread alone: sharing it costs more than
// it saves.
constexpr std::size_t kShared = 256;

}  // namespace

unsigned scoringThreads() {
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp(cores, 1u, 4u);
}

BatchScorer::BatchScorer(std::span<const Search> spellings, unsigned threads)
    : spellings_(spellings), threads_(std::max(threads, 1u)) {
  scorers_.push_back(scorersFor());
}

BatchScorer::~BatchScorer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  started_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

std::vector<HitScorer> BatchScorer::scorersFor() const {
  std::vector<HitScorer> scorers;
  for (const Search& spelling : spellings_) scorers.emplace_back(spelling);
  return scorers;
}

void BatchScorer::scoreSlice(std::vector<HitScorer>& scorers, const Slice& slice) {
  for (std::size_t i = 0; i < slice.hits.size(); ++i) {
    slice.scores[i] = scorers[slice.spellings[i]].score(slice.hits[i]);
  }
}

void BatchScorer::startWorkers() {
  const std::size_t workers = threads_ - 1;
  slices_.resize(workers);
  for (std::size_t i = 0; i < workers; ++i) scorers_.push_back(scorersFor());
  for (std::size_t i = 0; i < workers; ++i) workers_.emplace_back([this, i] { work(i); });
}

void BatchScorer::work(std::size_t worker) {
  std::uint64_t done = 0;
  for (;;) {
    Slice slice;
    {
      std::unique_lock lock(mutex_);
      started_.wait(lock, [&] { return stopping_ || batch_ != done; });
      if (stopping_) return;
      done = batch_;
      slice = slices_[worker];
    }
    scoreSlice(scorers_[worker + 1], slice);
    {
      std::lock_guard lock(mutex_);
      if (--pending_ == 0) finished_.notify_one();
    }
  }
}

void BatchScorer::score(std::span<const Occurrence> hits, std::span<const std::uint8_t> spellings,
                        std::span<std::int32_t> scores) {
  if (threads_ == 1 || hits.size() < kShared) {
    scoreSlice(scorers_.front(), {hits, spellings, scores});
    return;
  }
  if (workers_.empty()) startWorkers();
  // Slices in file order, so that each thread sees runs of hits whose windows repeat.
  const std::size_t slice = (hits.size() + threads_ - 1) / threads_;
  auto sliceOf = [&](std::size_t k) {
    const std::size_t from = std::min(k * slice, hits.size());
    const std::size_t size = std::min(slice, hits.size() - from);
    return Slice{hits.subspan(from, size), spellings.subspan(from, size),
                 scores.subspan(from, size)};
  };
  {
    std::lock_guard lock(mutex_);
    for (std::size_t k = 0; k + 1 < threads_; ++k) slices_[k] = sliceOf(k + 1);
    pending_ = threads_ - 1;
    ++batch_;
  }
  started_.notify_all();
  scoreSlice(scorers_.front(), sliceOf(0));
  std::unique_lock lock(mutex_);
  finished_.wait(lock, [&] { return pending_ == 0; });
}

}  // namespace quorvel
