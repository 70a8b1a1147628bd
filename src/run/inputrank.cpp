// The pass of "-rank" over the parts of an input.
#include "run/inputrank.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "rank/scorebatch.h"
#include "report/list.h"
#include "run/ranking.h"
#include "util/orderedparts.h"
#include "util/sliceworkers.h"

namespace quorvel {
namespace {

// The spellings of the request's search: itself alone, or every one a table gives it.
std::span<const Search> spellingsOf(const RankRequest& request) {
  if (request.spellings.empty()) return {&request.search, 1};
  return request.spellings;
}

// The context a scored hit is read with: what the score reads and what a preview shows.
std::size_t contextOf(const RankRequest& request) {
  return std::max(scoreContextBytes(request.search.unit), kPreviewBytes);
}

// The occurrence with at most `context` bytes of its context on either side.
Occurrence trimmed(const Occurrence& occurrence, std::size_t context) {
  Occurrence cut = occurrence;
  const ByteRun& before = occurrence.before;
  const ByteRun& after = occurrence.after;
  cut.before.assign(before.end() - std::min(before.size(), context), before.end());
  cut.after.assign(after.begin(), after.begin() + std::min(after.size(), context));
  return cut;
}

// A hit of a part scored, with what its line shows.
struct ScoredHit {
  Occurrence occurrence;  // with the context a preview shows
  std::int32_t score = 0;
  std::uint8_t spelling = 0;
  HitPlace place;
};

// What a part's scan gives, a batch at a time: hits scored, warnings, and at the end its size or
// the failure to read it.
struct ScoreEvent {
  std::vector<ScoredHit> hits;
  std::vector<Warning> warnings;
  bool end = false;
  std::uint64_t size = 0;
  std::optional<SystemError> failure;
};

class ScoreProducer {
 public:
  static constexpr std::size_t kBatch = 256;

  ScoreProducer(const Input& input, const ScanUnit& unit, const RankRequest& request,
                const ScanSet& set, const std::atomic<bool>& stop, ScanRoom* room)
      : scorer_(std::make_unique<BatchScorer>(spellingsOf(request), 1)),
        scan_(std::make_unique<PartScan>(input, unit, set, contextOf(request),
                                         watchOf(request.progress, &stop), std::nullopt,
                                         unit.stretch.whole() ? room : nullptr)) {}

  bool next(ScoreEvent& event) {
    if (!scan_) return false;
    event.hits.clear();
    event.warnings.clear();
    event.failure.reset();
    event.end = false;
    event.size = 0;
    batch_.clear();
    spellings_.clear();
    std::vector<HitPlace> places;
    while (batch_.size() < kBatch) {
      std::uint64_t remaining = 1;
      PartStep step = scan_->next(remaining);
      if (auto* hit = std::get_if<PartHit>(&step)) {
        batch_.push_back(std::move(hit->occurrence));
        spellings_.push_back(static_cast<std::uint8_t>(hit->spelling));
        places.push_back(hit->place);
        continue;
      }
      if (auto* warning = std::get_if<Warning>(&step)) {
        event.warnings.push_back(std::move(*warning));
        continue;
      }
      if (auto* error = std::get_if<SystemError>(&step)) event.failure = std::move(*error);
      event.end = true;
      event.size = scan_->size();
      scan_.reset();
      break;
    }
    scores_.resize(batch_.size());
    scorer_->score(batch_, spellings_, scores_);
    for (std::size_t i = 0; i < batch_.size(); ++i) {
      event.hits.push_back(
          ScoredHit{trimmed(batch_[i], kPreviewBytes), scores_[i], spellings_[i], places[i]});
    }
    return true;
  }

 private:
  std::unique_ptr<BatchScorer> scorer_;
  std::unique_ptr<PartScan> scan_;
  std::vector<Occurrence> batch_;
  std::vector<std::uint8_t> spellings_;
  std::vector<std::int32_t> scores_;
};

// The hits of a part held back until it has been read whole, so that a part that cannot be read
// to its end is left out; beyond this many they are taken as they come, and a part that fails
// after them keeps those taken.
constexpr std::size_t kHeldBackHits = std::size_t{1} << 16;

}  // namespace

std::size_t InputRankSource::partAt(std::uint64_t position) const {
  // The last part that starts at or before the position: parts of no bytes share the start of
  // the part after them.
  const auto after = std::upper_bound(bases_.begin(), bases_.end(), position);
  return static_cast<std::size_t>(after - bases_.begin()) - 1;
}

std::variant<std::uint64_t, Failure> InputRankSource::scoreEveryHit(const RankRequest& request,
                                                                    const ScanSet& set,
                                                                    const Take& take) {
  const std::vector<ScanUnit> units = scanUnits(input_, stretch_);
  // A ROM file of one stretch has its scores taken on a few threads; the stretches of a larger
  // one, and the parts of a folder or disc image, are scanned on threads of their own.
  if (input_.kind == InputKind::kFile && units.size() == 1) return scoreOnePart(request, set, take);
  return scoreParts(request, set, units, take);
}

std::variant<std::uint64_t, Failure> InputRankSource::scoreOnePart(const RankRequest& request,
                                                                   const ScanSet& set,
                                                                   const Take& take) {
  const std::uint64_t size = input_.fileSize.value_or(0);
  if (size > kMaxRankedOffset) return Failure(SystemError{"Ranking hits", "File too large"});
  sizes_.assign(1, size);
  bases_.assign(1, 0);
  // Each hit is scored through the table its own spelling implies, a batch at a time on a few
  // threads, and taken in file order.
  BatchScorer scorer(spellingsOf(request), sliceThreads());
  PartScan scan(input_, 0, set, contextOf(request), watchOf(request.progress));
  std::vector<Occurrence> batch(BatchScorer::kBatch);
  std::vector<std::uint8_t> spellings(BatchScorer::kBatch);
  std::vector<std::int32_t> scores(BatchScorer::kBatch);
  std::vector<HitPlace> places(BatchScorer::kBatch);
  std::uint64_t number = 0;
  PartHit hit;
  for (bool ended = false; !ended;) {
    std::size_t filled = 0;
    while (filled < batch.size()) {
      std::uint64_t remaining = 1;
      const PartScan::PartState state = scan.next(remaining, hit);
      if (state == PartScan::PartState::kFailed) return Failure(scan.failure());
      if (state == PartScan::PartState::kWarning) {
        reports_.warning(scan.warning());
        continue;
      }
      if (state == PartScan::PartState::kEnd) {
        ended = true;
        break;
      }
      batch[filled] = hit.occurrence;
      spellings[filled] = static_cast<std::uint8_t>(hit.spelling);
      places[filled] = hit.place;
      ++filled;
    }
    scorer.score(std::span(batch).first(filled), std::span(spellings).first(filled),
                 std::span(scores).first(filled));
    for (std::size_t i = 0; i < filled; ++i) {
      const RankedHit hit(batch[i].offset, ++number, scores[i]);
      if (auto error = take(hit, batch[i], spellings[i], places[i])) {
        return Failure(std::move(*error));
      }
    }
  }
  return number;
}

std::variant<std::uint64_t, Failure> InputRankSource::scoreParts(
    const RankRequest& request, const ScanSet& set, const std::vector<ScanUnit>& units,
    const Take& take) {
  const std::size_t parts = input_.parts.size();
  sizes_.assign(parts, 0);
  bases_.assign(parts, 0);
  std::atomic<bool> stop = false;
  ThreadRooms rooms(units.size(), threads_);
  OrderedParts<ScoreProducer, ScoreEvent, 4, 1> run(
      units.size(), threads_, [&](std::size_t unit, std::size_t thread) {
        return ScoreProducer(input_, units[unit], request, set, stop, rooms[thread]);
      });
  // A ROM file that cannot be read ends the ranking; a part of several is left out.
  const bool ends = input_.kind == InputKind::kFile;
  auto ended = [&](Failure failure) {
    stop = true;
    run.stop();
    return failure;
  };
  std::uint64_t number = 0;
  std::uint64_t base = 0;  // the position of the current part's first byte
  std::vector<ScoredHit> held;  // the current part's hits, held back until it ends
  std::uint64_t takenEnd = 0;   // the end of the last hit of the current part taken
  auto takeHeld = [&]() -> std::optional<SystemError> {
    for (const ScoredHit& scored : held) {
      const RankedHit hit(base + scored.place.offset, ++number, scored.score);
      if (auto error = take(hit, scored.occurrence, scored.spelling, scored.place)) return error;
      takenEnd = std::max<std::uint64_t>(takenEnd, scored.place.offset + set.length);
    }
    held.clear();
    return std::nullopt;
  };
  std::size_t unit = 0;
  std::size_t current = SIZE_MAX;  // the part of the units being read
  bool failed = false;             // it could not be read: its hits are left out
  // Ends the part being read: what it held back taken, its bytes placed before the next part's.
  auto endPart = [&]() -> std::optional<SystemError> {
    if (current == SIZE_MAX) return std::nullopt;
    if (!failed) {
      if (auto error = takeHeld()) return error;
    }
    base += sizes_[current];
    held.clear();
    partDone(request.progress);
    return std::nullopt;
  };
  ScoreEvent event;
  while (run.next(unit, event)) {
    const std::size_t part = units[unit].part;
    if (part != current) {
      if (auto error = endPart()) return ended(Failure(std::move(*error)));
      current = part;
      failed = false;
      takenEnd = 0;
      bases_[part] = base;
    }
    if (failed) continue;
    for (const Warning& warning : event.warnings) reports_.warning(warning);
    for (ScoredHit& hit : event.hits) held.push_back(std::move(hit));
    if (event.failure) {
      if (ends) return ended(Failure(std::move(*event.failure)));
      // What was held back of it is left out; the part takes no positions but those of the hits
      // taken before (a part of very many hits).
      reports_.failure(*event.failure);
      failed = true;
      sizes_[part] = takenEnd;
      held.clear();
      continue;
    }
    if (event.end) {
      sizes_[part] = event.size;
      if (base + event.size > kMaxRankedOffset) {
        return ended(Failure(SystemError{"Ranking hits", ends ? "File too large"
                                                              : "Input too large"}));
      }
    }
    if (held.size() >= kHeldBackHits) {
      if (auto error = takeHeld()) return ended(Failure(std::move(*error)));
    }
  }
  if (auto error = endPart()) return ended(Failure(std::move(*error)));
  return number;
}

std::optional<Failure> InputRankSource::occurrenceAt(std::uint64_t position, std::size_t length,
                                                     std::size_t context, Occurrence& out,
                                                     HitPlace& place) {
  const std::size_t part = partAt(position);
  PartHit hit;
  if (auto error = reader_.occurrenceAt(part, sizes_[part], position - bases_[part], length,
                                        context, hit)) {
    return Failure(std::move(*error));
  }
  out = hit.occurrence;
  place = hit.place;
  return std::nullopt;
}

}  // namespace quorvel
