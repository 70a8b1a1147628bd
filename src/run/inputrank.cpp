// The passes of "-rank" over the parts of an input.
#include "run/inputrank.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "rank/rank.h"
#include "report/list.h"
#include "report/placelines.h"
#include "util/orderedparts.h"

namespace quorvel {
namespace {

struct CountEvent {
  enum class Kind : std::uint8_t { kWarning, kFailure, kEnd };
  Kind kind = Kind::kEnd;
  std::uint64_t hits = 0;  // at the end: the part's hits
  std::uint64_t size = 0;  // at the end: its size when it was opened
  Warning warning;
  SystemError failure;
};

class CountProducer {
 public:
  CountProducer(const Input& input, std::size_t part, const ScanPattern& pattern,
                const ScanWatch& watch, ScanRoom* room)
      : scan_(std::make_unique<PartScan>(input, part, pattern, 0, watch, std::nullopt, room)) {}

  bool next(CountEvent& event) {
    if (!scan_) return false;
    std::uint64_t remaining = UINT64_MAX;
    PartStep step = scan_->next(remaining);
    event = CountEvent{};
    hits_ += UINT64_MAX - remaining;
    if (auto* warning = std::get_if<Warning>(&step)) {
      event.kind = CountEvent::Kind::kWarning;
      event.warning = std::move(*warning);
      return true;
    }
    if (auto* error = std::get_if<SystemError>(&step)) {
      event.kind = CountEvent::Kind::kFailure;
      event.failure = std::move(*error);
    }
    event.hits = hits_;
    event.size = scan_->size();
    scan_.reset();
    return true;
  }

 private:
  std::unique_ptr<PartScan> scan_;
  std::uint64_t hits_ = 0;
};

// A part's hits scored, a batch at a time, with their positions; or the failure to read it.
struct ScoreEvent {
  std::vector<RankedHit> hits;  // numbered within the part, from 1
  std::optional<SystemError> failure;
};

class ScoreProducer {
 public:
  static constexpr std::size_t kBatch = 1024;

  ScoreProducer(const Input& input, std::size_t part, const RankRequest& request,
                const ScanPattern& pattern, std::uint64_t size, std::uint64_t base,
                const std::atomic<bool>& stop, ScanRoom* room)
      : scorer_(std::make_unique<HitScorer>(request.search)), base_(base) {
    const std::size_t context = std::max(scoreContextBytes(request.search.unit), kPreviewBytes);
    scan_ = std::make_unique<PartScan>(input, part, pattern, context,
                                       watchOf(request.progress, &stop), size, room);
  }

  bool next(ScoreEvent& event) {
    if (!scan_) return false;
    event.hits.clear();
    event.failure.reset();
    while (event.hits.size() < kBatch) {
      std::uint64_t remaining = 1;
      PartStep step = scan_->next(remaining);
      if (auto* hit = std::get_if<PartHit>(&step)) {
        event.hits.emplace_back(base_ + hit->place.offset, ++number_,
                                scorer_->score(hit->occurrence));
        continue;
      }
      if (std::holds_alternative<Warning>(step)) continue;  // told when the hits were counted
      if (auto* error = std::get_if<SystemError>(&step)) event.failure = std::move(*error);
      scan_.reset();
      break;
    }
    return !event.hits.empty() || event.failure.has_value();
  }

 private:
  std::unique_ptr<HitScorer> scorer_;
  std::unique_ptr<PartScan> scan_;
  std::uint64_t base_;
  std::uint64_t number_ = 0;
};

// Gives nothing: a part that could not be read when the hits were counted.
struct NoScores {
  bool next(ScoreEvent&) { return false; }
};

}  // namespace

std::optional<Failure> InputRankSource::prepare(const RankRequest& request, const ScanSet& set) {
  const ScanPattern& pattern = set.patterns.front();
  const std::size_t parts = input_.parts.size();
  sizes_.assign(parts, 0);
  failed_.assign(parts, false);
  bases_.assign(parts, 0);
  std::atomic<bool> stop = false;
  ThreadRooms rooms(parts, threads_);
  OrderedParts<CountProducer, CountEvent> run(
      parts, threads_, [&](std::size_t part, std::size_t thread) {
        return CountProducer(input_, part, pattern, watchOf(request.progress, &stop),
                             rooms[thread]);
      });
  std::size_t part = 0;
  CountEvent event;
  while (run.next(part, event)) {
    if (event.kind == CountEvent::Kind::kWarning) {
      reports_.warning(event.warning);
      continue;
    }
    if (event.kind == CountEvent::Kind::kFailure) {
      reports_.failure(event.failure);
      failed_[part] = true;
    } else {
      sizes_[part] = event.size;
    }
    partDone(request.progress);
  }
  std::uint64_t base = 0;
  for (std::size_t i = 0; i < parts; ++i) {
    bases_[i] = base;
    base += sizes_[i];
  }
  // The hits of a part that could not be read whole are not ranked: it is left out from now on.
  if (base > kMaxRankedOffset) return Failure(SystemError{"Ranking hits", "Input too large"});
  return std::nullopt;
}

std::variant<std::uint64_t, Failure> InputRankSource::scoreEveryHit(const RankRequest& request,
                                                                    const ScanSet& set,
                                                                    const Take& take) {
  const ScanPattern& pattern = set.patterns.front();
  struct Scores {
    std::variant<NoScores, ScoreProducer> producer;
    bool next(ScoreEvent& event) {
      return std::visit([&](auto& p) { return p.next(event); }, producer);
    }
  };
  std::atomic<bool> stop = false;
  ThreadRooms rooms(input_.parts.size(), threads_);
  OrderedParts<Scores, ScoreEvent> run(
      input_.parts.size(), threads_, [&](std::size_t part, std::size_t thread) {
        if (failed_[part]) return Scores{NoScores{}};
        return Scores{ScoreProducer(input_, part, request, pattern, sizes_[part], bases_[part],
                                    stop, rooms[thread])};
      });
  auto ended = [&](Failure failure) {
    stop = true;
    run.stop();
    return failure;
  };
  std::uint64_t number = 0;
  std::size_t part = 0;
  std::size_t lastPart = 0;
  ScoreEvent event;
  while (run.next(part, event)) {
    for (; lastPart < part; ++lastPart) partDone(request.progress);
    for (const RankedHit& hit : event.hits) {
      if (auto error = take(RankedHit(hit.offset(), ++number, hit.score()), nullptr, 0)) {
        return ended(Failure(std::move(*error)));
      }
    }
    if (event.failure) return ended(Failure(std::move(*event.failure)));
  }
  return number;
}

std::optional<Failure> InputRankSource::occurrenceAt(std::uint64_t position, std::size_t length,
                                                     std::size_t context, Occurrence& out,
                                                     HitPlace& place) {
  // The last part that starts at or before the position: parts of no bytes share the start of
  // the part after them.
  const auto after = std::upper_bound(bases_.begin(), bases_.end(), position);
  const auto part = static_cast<std::size_t>(after - bases_.begin()) - 1;
  PartHit hit;
  if (auto error = reader_.occurrenceAt(part, sizes_[part], position - bases_[part], length,
                                        context, hit)) {
    return Failure(std::move(*error));
  }
  out = hit.occurrence;
  place = hit.place;
  return std::nullopt;
}

std::string InputRankSource::listedPlace(const HitPlace& place) const {
  return quorvel::listedPlace(input_, place);
}

}  // namespace quorvel
