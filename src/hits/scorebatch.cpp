// Scores hits a batch at a time on a few threads, each with scorers of its own.
#include "scorebatch.h"

#include <algorithm>

namespace quorvel {

namespace {

// A batch smaller than this is scored on the caller's thread alone: sharing it costs more than
// it saves.
constexpr std::size_t kShared = 256;

}  // namespace

BatchScorer::BatchScorer(std::span<const Search> spellings, unsigned threads)
    : workers_(threads), scorers_(workers_.threads()) {
  for (std::vector<HitScorer>& scorers : scorers_) {
    for (const Search& spelling : spellings) scorers.emplace_back(spelling);
  }
}

void BatchScorer::score(std::span<const Occurrence> hits, std::span<const std::uint8_t> spellings,
                        std::span<std::int32_t> scores) {
  // Slices in file order, so that each thread sees the runs of hits whose windows repeat.
  const std::size_t slices = hits.size() < kShared ? 1 : workers_.threads();
  const std::size_t slice = (hits.size() + slices - 1) / slices;
  auto scoreSlice = [&](std::size_t k) {
    std::vector<HitScorer>& scorers = scorers_[k];
    const std::size_t end = std::min(hits.size(), (k + 1) * slice);
    for (std::size_t i = std::min(end, k * slice); i < end; ++i) {
      scores[i] = scorers[spellings[i]].score(hits[i]);
    }
  };
  if (slices == 1) {
    scoreSlice(0);
  } else {
    workers_.run(scoreSlice);
  }
}

}  // namespace quorvel
