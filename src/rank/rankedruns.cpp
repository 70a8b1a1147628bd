// Sorted runs of ranked hits and their merge: each run held in memory or a stretch of the scratch
// file read back a block at a time, the runs' next hits compared on a heap.
#include "rank/rankedruns.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <type_traits>

namespace quorvel {
namespace {

static_assert(std::is_trivially_copyable_v<RankedHit>, "hits are written as their bytes");

// Hits read back from a run at a time: with dozens of runs, a few MiB in all.
constexpr std::size_t kReadHits = (std::size_t{64} << 10) / sizeof(RankedHit);

// The most hits of a run: 12 MiB, sorted at a time.
constexpr std::size_t kRunHits = std::size_t{1} << 20;

// Puts `hits` in rank order. Hits that come by rising offset, as a scan finds them, need only be
// ordered by score, keeping their order on a tie: with `room` for a copy of them, two stable
// passes of a byte of the score each, where a sort by comparing, in place, takes several times
// as long.
void sortInRankOrder(std::vector<RankedHit>& hits, bool byOffset, bool room) {
  if (!byOffset || !room) {
    std::sort(hits.begin(), hits.end(),
              [](const RankedHit& a, const RankedHit& b) { return a.rankKey() < b.rankKey(); });
    return;
  }
  std::vector<RankedHit> moved(hits.size());
  for (const unsigned shift : {40u, 48u}) {  // the score's complement is the key's top 16 bits
    std::array<std::size_t, 257> starts{};
    for (const RankedHit& hit : hits) ++starts[(hit.rankKey() >> shift & 0xFF) + 1];
    for (std::size_t b = 1; b < starts.size(); ++b) starts[b] += starts[b - 1];
    for (const RankedHit& hit : hits) moved[starts[hit.rankKey() >> shift & 0xFF]++] = hit;
    hits.swap(moved);
  }
}

SystemError scratchError(int code) { return systemError("Ranking hits", code != 0 ? code : EIO); }

}  // namespace

RankedRuns::RankedRuns(std::size_t capacity)
    : capacity_(std::max<std::size_t>(capacity, 1)), runHits_(std::min(capacity_, kRunHits)) {}

Status RankedRuns::add(const RankedHit& hit) {
  if (held_.empty() && kept_ > 0) {
    // A run after the first takes its whole room at once; when the runs kept leave too little,
    // they go out to make room.
    if (kept_ + runHits_ > capacity_) {
      for (Cursor& run : cursors_) {
        if (run.read.empty()) continue;
        QUORVEL_TRY(writeOut(run));
      }
      kept_ = 0;
    }
    held_.reserve(runHits_);
  }
  byOffset_ = byOffset_ && (held_.empty() || held_.back().offset() < hit.offset());
  held_.push_back(hit);
  if (held_.size() < runHits_) return {};
  return endRun();
}

Status RankedRuns::endRun() {
  sortInRankOrder(held_, byOffset_, kept_ + 2 * runHits_ <= capacity_);
  Cursor run;
  run.read = std::move(held_);
  held_ = {};
  byOffset_ = true;
  kept_ += run.read.size();
  cursors_.push_back(std::move(run));
  return {};
}

Status RankedRuns::writeOut(Cursor& run) {
  if (!scratch_) {
    const platform::OpenedFile opened = platform::openScratchFile();
    if (const int* code = std::get_if<int>(&opened)) return scratchError(*code);
    scratch_.reset(std::get<std::FILE*>(opened));
  }
  const std::vector<RankedHit> hits = std::move(run.read);
  run.read = {};
  run.at = 0;
  run.nextHit = written_;
  run.left = hits.size();
  errno = 0;
  if (platform::seekFile(scratch_.get(), written_ * sizeof(RankedHit)) != 0 ||
      std::fwrite(hits.data(), sizeof(RankedHit), hits.size(), scratch_.get()) != hits.size()) {
    return scratchError(errno);
  }
  written_ += hits.size();
  return {};
}

Status RankedRuns::finish() {
  if (!held_.empty()) {
    QUORVEL_TRY(endRun());
  }
  held_ = {};  // the room goes back before the runs are read
  if (scratch_) {
    errno = 0;
    if (std::fflush(scratch_.get()) != 0) return scratchError(errno);
  }
  for (std::size_t i = 0; i < cursors_.size(); ++i) {
    if (cursors_[i].read.empty()) {
      QUORVEL_TRY(refill(cursors_[i]));
    }
    heap_.push_back(i);
  }
  auto worse = [this](std::size_t a, std::size_t b) { return runWorse(a, b); };
  std::make_heap(heap_.begin(), heap_.end(), worse);
  return {};
}

bool RankedRuns::runWorse(std::size_t a, std::size_t b) const {
  const Cursor& x = cursors_[a];
  const Cursor& y = cursors_[b];
  return y.read[y.at].ranksBefore(x.read[x.at]);
}

Status RankedRuns::refill(Cursor& cursor) {
  const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(cursor.left, kReadHits));
  cursor.read.resize(count);
  cursor.at = 0;
  errno = 0;
  if (platform::seekFile(scratch_.get(), cursor.nextHit * sizeof(RankedHit)) != 0 ||
      std::fread(cursor.read.data(), sizeof(RankedHit), count, scratch_.get()) != count) {
    return scratchError(errno);
  }
  cursor.nextHit += count;
  cursor.left -= count;
  return {};
}

Result<std::optional<RankedHit>> RankedRuns::next() {
  if (heap_.empty()) return std::optional<RankedHit>();
  if (heap_.size() == 1) {  // no other run to compare with
    Cursor& only = cursors_[heap_.front()];
    const RankedHit hit = only.read[only.at++];
    if (only.at == only.read.size()) {
      if (only.left == 0) {
        heap_.clear();
        only.read = {};
      } else if (Status read = refill(only); !read.ok()) {
        return std::move(read).error();
      }
    }
    return std::optional<RankedHit>(hit);
  }
  auto worse = [this](std::size_t a, std::size_t b) { return runWorse(a, b); };
  std::pop_heap(heap_.begin(), heap_.end(), worse);
  Cursor& best = cursors_[heap_.back()];
  const RankedHit hit = best.read[best.at++];
  if (best.at == best.read.size()) {
    if (best.left == 0) {
      heap_.pop_back();
      best.read = {};
      return std::optional<RankedHit>(hit);
    }
    if (Status read = refill(best); !read.ok()) return std::move(read).error();
  }
  std::push_heap(heap_.begin(), heap_.end(), worse);
  return std::optional<RankedHit>(hit);
}

}  // namespace quorvel
