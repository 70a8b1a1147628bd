// Scores hits a batch at a time on a few threads, each with scorers of its own.
#include "rank/scorebatch.h"

#include <algorithm>
#include <cstring>

namespace quorvel {

namespace {

// A batch with fewer windows to score than this is scored on the caller's thread alone: sharing
// it costs more than it saves.
constexpr std::size_t kShared = 256;

bool sameRun(const ByteRun& a, const ByteRun& b) {
  return a.size() == b.size() && std::memcmp(a.begin(), b.begin(), a.size()) == 0;
}

// Whether the hit `b` has the window of the hit `a`, whose score a scorer keeps.
bool sameWindow(const Occurrence& a, const Occurrence& b) {
  return sameRun(a.bytes, b.bytes) && sameRun(a.before, b.before) && sameRun(a.after, b.after);
}

// Whether `hits` hold kShared windows that differ from the one before them: a hit with the window
// of the hit before it costs a comparison, not a score, and a run of one byte holds thousands.
bool worthSharing(std::span<const Occurrence> hits) {
  std::size_t fresh = 0;
  for (std::size_t i = 1; i < hits.size() && fresh < kShared; ++i) {
    if (!sameWindow(hits[i - 1], hits[i])) ++fresh;
  }
  return fresh >= kShared;
}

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
  const std::size_t slices = workers_.threads() > 1 && worthSharing(hits) ? workers_.threads() : 1;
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
