// The runs of "-rank". A file is read three ways: once to count its hits, then in batches of the
// best hits not yet printed, each batch scored from a scan of the whole file and printed in rank
// order with its bytes read again by offset; with the default batch, millions of hits take one.
// A pipe is read once, and the best hits are kept whole.
#include "rankrun.h"

#include <algorithm>
#include <cerrno>
#include <utility>
#include <variant>
#include <vector>

#include "list.h"
#include "platform.h"
#include "romread.h"

namespace quorvel {
namespace {

// Keeps the best `capacity` hits offered: a heap whose top is the worst kept.
template <class Held, class HitOf>
class BestHits {
 public:
  // All the room is taken at once: a vector that grew by doubling would hold its old and its
  // new storage at once.
  BestHits(std::size_t capacity, HitOf hitOf) : capacity_(capacity), hitOf_(hitOf) {
    held_.reserve(capacity);
  }

  void offer(Held held) {
    auto worse = [this](const Held& a, const Held& b) { return hitOf_(a).ranksBefore(hitOf_(b)); };
    if (held_.size() < capacity_) {
      held_.push_back(std::move(held));
      if (held_.size() == capacity_) std::make_heap(held_.begin(), held_.end(), worse);
    } else if (capacity_ > 0 && hitOf_(held).ranksBefore(hitOf_(held_.front()))) {
      std::pop_heap(held_.begin(), held_.end(), worse);
      held_.back() = std::move(held);
      std::push_heap(held_.begin(), held_.end(), worse);
    }
  }

  bool full() const { return held_.size() == capacity_; }

  // The hits kept, best first, until clear().
  const std::vector<Held>& sorted() {
    std::sort(held_.begin(), held_.end(),
              [this](const Held& a, const Held& b) { return hitOf_(a).ranksBefore(hitOf_(b)); });
    return held_;
  }

  void clear() { held_.clear(); }

 private:
  std::size_t capacity_;
  HitOf hitOf_;
  std::vector<Held> held_;
};

// The occurrence with at most `context` bytes of its context on either side.
Occurrence trimmed(const Occurrence& occurrence, std::size_t context) {
  Occurrence cut = occurrence;
  const ByteRun& before = occurrence.before;
  const ByteRun& after = occurrence.after;
  cut.before.assign(before.end() - std::min(before.size(), context), before.end());
  cut.after.assign(after.begin(), after.begin() + std::min(after.size(), context));
  return cut;
}

// Counts the hits of the file from its start, at the kernels' speed, and rewinds it.
std::variant<std::uint64_t, SystemError> countHits(std::FILE* file, const ScanPattern& pattern) {
  std::uint64_t remaining = UINT64_MAX;
  ScanStep step = RomScan(file, pattern, 0).next(remaining);
  std::rewind(file);
  if (auto* error = std::get_if<SystemError>(&step)) return std::move(*error);
  return UINT64_MAX - remaining;
}

RankOutcome rankFile(const RankRequest& request, std::FILE* file, std::uint64_t size,
                     Output& out) {
  if (size > kMaxRankedOffset) return Failure(SystemError{"Ranking hits", "File too large"});
  const ScanPattern pattern = makeScanPattern(request.search);
  auto counted = countHits(file, pattern);
  if (auto* error = std::get_if<SystemError>(&counted)) return Failure(std::move(*error));
  const std::uint64_t total = std::get<std::uint64_t>(counted);
  if (total == 0 || (request.nth && *request.nth > total)) return NotFound{};

  const std::size_t context = std::max(scoreContextBytes(request.search.unit), kPreviewBytes);
  const std::size_t maxHeld =
      request.maxHeld != 0 ? request.maxHeld : kRankedHitsBytes / sizeof(RankedHit);
  // A list needs every hit; a report only the best up to the one it shows.
  const std::uint64_t needed = request.nth.value_or(total);
  const std::size_t capacity = static_cast<std::size_t>(std::min<std::uint64_t>(needed, maxHeld));
  auto itself = [](const RankedHit& hit) -> const RankedHit& { return hit; };
  BestHits<RankedHit, decltype(itself)> best(capacity, itself);
  HitScorer scorer(request.search);
  RomReader reader(file, size);
  ListLines lines(request.search, request.table);
  std::optional<RankedHit> last;  // the last hit printed, before every hit of the next batch
  std::uint64_t done = 0;
  for (bool more = true; more;) {
    best.clear();
    RomScan scan(file, pattern, context);
    for (std::uint64_t number = 1;; ++number) {
      std::uint64_t remaining = 1;
      ScanStep step = scan.next(remaining);
      if (auto* error = std::get_if<SystemError>(&step)) return Failure(std::move(*error));
      if (std::holds_alternative<NotFound>(step)) break;
      const Occurrence& occurrence = std::get<Occurrence>(step);
      const RankedHit hit(occurrence.offset, number, scorer.score(occurrence));
      if (!last || last->ranksBefore(hit)) best.offer(hit);
    }
    more = best.full();
    const std::vector<RankedHit>& batch = best.sorted();
    for (const RankedHit& hit : batch) {
      ++done;
      const bool wanted = request.nth == done;
      if (request.nth && !wanted) continue;
      RankedReport chosen{Occurrence{}, hit, total};
      const std::size_t around = wanted ? 0 : kPreviewBytes;
      if (auto error = reader.occurrenceAt(hit.offset(), pattern.length, around,
                                           chosen.occurrence)) {
        return Failure(std::move(*error));
      }
      if (wanted) return chosen;
      out.write(lines.line(hit.number(), chosen.occurrence, hit.score()));
      if (out.failed()) return RankedList{total, done};
    }
    if (batch.empty() || done >= total) more = false;
    if (more) {
      last = batch.back();
      std::rewind(file);
    }
  }
  if (request.nth) return NotFound{};
  return RankedList{total, total};
}

RankOutcome rankStream(const RankRequest& request, std::FILE* file, Output& out) {
  struct Held {
    RankedHit hit;
    Occurrence occurrence;
  };
  const std::size_t maxHeld =
      request.maxHeld != 0 ? request.maxHeld : kPipeHitsBytes / sizeof(Held);
  if (request.nth && *request.nth > maxHeld) {
    return Failure(UserError{"From a pipe \"-rank\" keeps the best " + std::to_string(maxHeld) +
                             " hits: \"-disp\" cannot reach further."});
  }
  const std::size_t capacity = static_cast<std::size_t>(request.nth.value_or(maxHeld));
  auto hitOf = [](const Held& held) -> const RankedHit& { return held.hit; };
  BestHits<Held, decltype(hitOf)> best(capacity, hitOf);
  HitScorer scorer(request.search);
  const std::size_t context = std::max(scoreContextBytes(request.search.unit), kPreviewBytes);
  RomScan scan(file, makeScanPattern(request.search), context);
  std::uint64_t total = 0;
  for (;;) {
    std::uint64_t remaining = 1;
    ScanStep step = scan.next(remaining);
    if (auto* error = std::get_if<SystemError>(&step)) return Failure(std::move(*error));
    if (std::holds_alternative<NotFound>(step)) break;
    const Occurrence& occurrence = std::get<Occurrence>(step);
    ++total;
    best.offer({RankedHit(occurrence.offset, total, scorer.score(occurrence)), occurrence});
  }
  if (total == 0 || (request.nth && total < *request.nth)) return NotFound{};
  const std::vector<Held>& kept = best.sorted();
  if (request.nth) return RankedReport{kept.back().occurrence, kept.back().hit, total};
  ListLines lines(request.search, request.table);
  std::uint64_t listed = 0;
  for (const Held& held : kept) {
    out.write(lines.line(held.hit.number(), trimmed(held.occurrence, kPreviewBytes),
                         held.hit.score()));
    if (out.failed()) break;
    ++listed;
  }
  return RankedList{total, listed};
}

}  // namespace

RankOutcome rankHits(const RankRequest& request, std::FILE* file, Output& out) {
  if (const auto size = platform::regularFileSizeLeft(file)) {
    return rankFile(request, file, *size, out);
  }
  return rankStream(request, file, out);
}

}  // namespace quorvel
