// Sorted runs of ranked hits and their merge: each run a stretch of the scratch file, read back a
// block at a time, the runs' next hits compared on a heap.
#include "rankruns.h"

#include <algorithm>
#include <cerrno>
#include <type_traits>

namespace quorvel {
namespace {

static_assert(std::is_trivially_copyable_v<RankedHit>, "hits are written as their bytes");

// Hits read back from a run at a time: with dozens of runs, a few MiB in all.
constexpr std::size_t kReadHits = (std::size_t{64} << 10) / sizeof(RankedHit);

bool ranksBefore(const RankedHit& a, const RankedHit& b) { return a.ranksBefore(b); }

SystemError scratchError(int code) { return systemError("Ranking hits", code != 0 ? code : EIO); }

}  // namespace

RankedRuns::RankedRuns(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {
  // All the room at once: a vector that grew by doubling would hold its old and new storage.
  held_.reserve(capacity_);
}

std::optional<SystemError> RankedRuns::add(const RankedHit& hit) {
  held_.push_back(hit);
  if (held_.size() < capacity_) return std::nullopt;
  return writeRun();
}

std::optional<SystemError> RankedRuns::writeRun() {
  std::sort(held_.begin(), held_.end(), ranksBefore);
  if (!scratch_) {
    const platform::OpenedFile opened = platform::openScratchFile();
    if (const int* code = std::get_if<int>(&opened)) return scratchError(*code);
    scratch_.reset(std::get<std::FILE*>(opened));
  }
  Cursor run;
  run.nextHit = written_;
  run.left = held_.size();
  errno = 0;
  if (platform::seekFile(scratch_.get(), written_ * sizeof(RankedHit)) != 0 ||
      std::fwrite(held_.data(), sizeof(RankedHit), held_.size(), scratch_.get()) != held_.size()) {
    return scratchError(errno);
  }
  written_ += held_.size();
  cursors_.push_back(std::move(run));
  held_.clear();
  return std::nullopt;
}

std::optional<SystemError> RankedRuns::finish() {
  if (!scratch_) {
    std::sort(held_.begin(), held_.end(), ranksBefore);
    return std::nullopt;
  }
  if (!held_.empty()) {
    if (auto error = writeRun()) return error;
  }
  errno = 0;
  if (std::fflush(scratch_.get()) != 0) return scratchError(errno);
  held_ = {};  // the room goes back before the runs are read
  for (std::size_t i = 0; i < cursors_.size(); ++i) {
    if (auto error = refill(cursors_[i])) return error;
    heap_.push_back(i);
  }
  auto worse = [this](std::size_t a, std::size_t b) { return runWorse(a, b); };
  std::make_heap(heap_.begin(), heap_.end(), worse);
  return std::nullopt;
}

bool RankedRuns::runWorse(std::size_t a, std::size_t b) const {
  const Cursor& x = cursors_[a];
  const Cursor& y = cursors_[b];
  return ranksBefore(y.read[y.at], x.read[x.at]);
}

std::optional<SystemError> RankedRuns::refill(Cursor& cursor) {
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
  return std::nullopt;
}

std::variant<std::optional<RankedHit>, SystemError> RankedRuns::next() {
  if (!scratch_) {
    if (served_ == held_.size()) return std::optional<RankedHit>();
    return std::optional<RankedHit>(held_[served_++]);
  }
  if (heap_.empty()) return std::optional<RankedHit>();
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
    if (auto error = refill(best)) return std::move(*error);
  }
  std::push_heap(heap_.begin(), heap_.end(), worse);
  return std::optional<RankedHit>(hit);
}

}  // namespace quorvel
