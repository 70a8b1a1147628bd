// The runs of "-rank". A file is read twice, each time up to the size it had when the run began:
// once to count its hits at the kernels' speed, then to score every hit; the hits are printed in
// rank order with their bytes read again by offset. A report keeps only the best up to the one it
// shows; a list keeps every hit, in sorted runs on a scratch file where more than 200 MiB of them
// would be held, merged as they are printed. A pipe is read once, and the best hits kept whole.
#include "rankrun.h"

#include <algorithm>
#include <cerrno>
#include <utility>
#include <variant>
#include <vector>

#include "list.h"
#include "platform.h"
#include "rankruns.h"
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

  // The hits kept, best first.
  const std::vector<Held>& sorted() {
    std::sort(held_.begin(), held_.end(),
              [this](const Held& a, const Held& b) { return hitOf_(a).ranksBefore(hitOf_(b)); });
    return held_;
  }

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

// The watch of a scan that counts what it reads for a progress line.
ScanWatch watchOf(const RankRequest& request) {
  return ScanWatch{nullptr, request.progress != nullptr ? &request.progress->bytesRead : nullptr};
}

// A regular file read each time up to the size it had when the run opened it: that size must
// still be there.
class FileRankSource : public RankSource {
 public:
  FileRankSource(std::FILE* file, std::uint64_t size)
      : file_(file), size_(size), reader_(file, size) {}

  std::variant<std::uint64_t, Failure> countHits(const RankRequest& request,
                                                 const ScanPattern& pattern) override {
    if (size_ > kMaxRankedOffset) return Failure(SystemError{"Ranking hits", "File too large"});
    std::uint64_t remaining = UINT64_MAX;
    RomScan scan(file_, pattern, 0, RomScan::kDefaultChunkSize, size_);
    scan.watch(watchOf(request));
    ScanStep step = scan.next(remaining);
    if (auto* error = std::get_if<SystemError>(&step)) return Failure(std::move(*error));
    return UINT64_MAX - remaining;
  }

  std::optional<Failure> scoreEveryHit(const RankRequest& request, const ScanPattern& pattern,
                                       const Take& take) override {
    if (auto error = rewound()) return Failure(std::move(*error));
    HitScorer scorer(request.search);
    const std::size_t context = std::max(scoreContextBytes(request.search.unit), kPreviewBytes);
    RomScan scan(file_, pattern, context, RomScan::kDefaultChunkSize, size_);
    scan.watch(watchOf(request));
    for (std::uint64_t number = 1;; ++number) {
      std::uint64_t remaining = 1;
      ScanStep step = scan.next(remaining);
      if (auto* error = std::get_if<SystemError>(&step)) return Failure(std::move(*error));
      if (std::holds_alternative<NotFound>(step)) return std::nullopt;
      const Occurrence& occurrence = std::get<Occurrence>(step);
      if (auto error = take(RankedHit(occurrence.offset, number, scorer.score(occurrence)))) {
        return Failure(std::move(*error));
      }
    }
  }

  std::optional<Failure> occurrenceAt(std::uint64_t position, std::size_t length,
                                      std::size_t context, Occurrence& out, HitPlace&) override {
    if (auto error = reader_.occurrenceAt(position, length, context, out)) {
      return Failure(std::move(*error));
    }
    return std::nullopt;
  }

  std::string listedPlace(const HitPlace&) const override { return {}; }

 private:
  // Rewinds the file for the next pass; the failure when it holds less than at first.
  std::optional<SystemError> rewound() {
    std::rewind(file_);
    const std::optional<std::uint64_t> left = platform::regularFileSizeLeft(file_);
    if (left.value_or(0) < size_) {
      return SystemError{"Copying ROM into RAM", "File shrank while being read"};
    }
    return std::nullopt;
  }

  std::FILE* file_;
  std::uint64_t size_;  // when the run opened it: every pass reads this much, no more
  RomReader reader_;
};

RankOutcome rankSource(const RankRequest& request, RankSource& source, Output& out) {
  unsigned pass = 1;
  auto nextPass = [&] {
    if (request.progress != nullptr) request.progress->startPass(pass);
    ++pass;
  };
  const ScanPattern pattern = makeScanPattern(request.search);
  nextPass();
  auto counted = source.countHits(request, pattern);
  if (auto* failure = std::get_if<Failure>(&counted)) return std::move(*failure);
  const std::uint64_t total = std::get<std::uint64_t>(counted);
  if (total == 0 || (request.nth && *request.nth > total)) return NotFound{};
  const std::size_t maxHeld =
      request.maxHeld != 0 ? request.maxHeld : kRankedHitsBytes / sizeof(RankedHit);

  // The N-th best within what memory holds: the best N kept on the way.
  if (request.nth && *request.nth <= maxHeld) {
    auto itself = [](const RankedHit& hit) -> const RankedHit& { return hit; };
    BestHits<RankedHit, decltype(itself)> best(static_cast<std::size_t>(*request.nth), itself);
    nextPass();
    auto failure = source.scoreEveryHit(request, pattern, [&](const RankedHit& hit) {
      best.offer(hit);
      return std::optional<SystemError>();
    });
    if (failure) return std::move(*failure);
    const std::vector<RankedHit>& kept = best.sorted();
    if (kept.size() < *request.nth) return NotFound{};  // the input changed between the passes
    RankedReport chosen{Occurrence{}, kept.back(), total, {}};
    if (auto failed = source.occurrenceAt(chosen.hit.offset(), pattern.length, 0,
                                          chosen.occurrence, chosen.place)) {
      return std::move(*failed);
    }
    return chosen;
  }

  // Every hit in rank order: held in memory while they fit, merged from sorted runs beyond.
  RankedRuns runs(static_cast<std::size_t>(std::min<std::uint64_t>(total, maxHeld)));
  nextPass();
  auto failure =
      source.scoreEveryHit(request, pattern, [&](const RankedHit& hit) { return runs.add(hit); });
  if (!failure) {
    if (auto error = runs.finish()) failure = Failure(std::move(*error));
  }
  if (failure) return std::move(*failure);
  ListLines lines(request.search, request.table);
  Occurrence occurrence;
  HitPlace place;
  for (std::uint64_t done = 1;; ++done) {
    auto next = runs.next();
    if (auto* failed = std::get_if<SystemError>(&next)) return Failure(std::move(*failed));
    const std::optional<RankedHit>& hit = std::get<std::optional<RankedHit>>(next);
    if (!hit) break;
    const bool wanted = request.nth == done;
    if (request.nth && !wanted) continue;
    const std::size_t around = wanted ? 0 : kPreviewBytes;
    if (auto failed =
            source.occurrenceAt(hit->offset(), pattern.length, around, occurrence, place)) {
      return std::move(*failed);
    }
    if (wanted) return RankedReport{occurrence, *hit, total, place};
    out.write(lines.line(hit->number(), occurrence, hit->score(), source.listedPlace(place)));
    if (out.failed()) return RankedList{total, done};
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
  scan.watch(watchOf(request));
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
    FileRankSource source(file, *size);
    return rankSource(request, source, out);
  }
  return rankStream(request, file, out);
}

RankOutcome rankHits(const RankRequest& request, RankSource& source, Output& out) {
  return rankSource(request, source, out);
}

}  // namespace quorvel
