// The pass of "-rank" over the parts of an input.
#include "run/inputrank.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "rank/scorebatch.h"
#include "report/list.h"
#include "report/placelines.h"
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

// What a unit's scan gives, a batch at a time: hits scored, warnings, and at the end its size or
// the failure to read it.
struct ScoreEvent {
  ScoredBatch batch;
  std::vector<Warning> warnings;
  bool end = false;
  std::uint64_t size = 0;
  std::optional<SystemError> failure;
};

// Puts the scored hits of `hits`, their spellings, scores and places, into `batch`: the offset of
// each stands for its position, and its number is the taker's to give; with `lines`, the line of
// each too.
void addScored(ScoredBatch& batch, std::span<const Occurrence> hits,
               std::span<const std::uint8_t> spellings, std::span<const std::int32_t> scores,
               std::span<const HitPlace> places, ListLines* lines, const RankRequest& request,
               const std::string& partName) {
  for (std::size_t i = 0; i < hits.size(); ++i) {
    const HitPlace& place = places[i];
    batch.hits.emplace_back(place.offset, 0, scores[i]);
    ScoredBatch::Place& placed = batch.places.emplace_back();
    placed.part = static_cast<std::uint32_t>(place.part);
    placed.offset = place.offset;
    if (place.file) {
      placed.file = place.file->path;
      placed.fileOffset = place.file->offset;
    }
    placed.stream = place.stream;
    if (lines == nullptr) continue;
    std::optional<std::uint64_t> pointers;
    if (request.pointers != nullptr) pointers = (*request.pointers)(place);
    Occurrence shown = hits[i];
    shown.offset = place.offset;
    const ByteRun& before = hits[i].before;
    const ByteRun& after = hits[i].after;
    shown.before.assign(before.end() - std::min(before.size(), kPreviewBytes), before.end());
    shown.after.assign(after.begin(), after.begin() + std::min(after.size(), kPreviewBytes));
    batch.lines += lines->lineAfterNumber(shown, scores[i], pointers, spellings[i], partName,
                                          listedAfterOffset(place));
    batch.ends.push_back(static_cast<std::uint32_t>(batch.lines.size()));
  }
}

class ScoreProducer {
 public:
  static constexpr std::size_t kBatch = 256;

  ScoreProducer(const Input& input, const ScanUnit& unit, const RankRequest& request,
                const ScanSet& set, const std::atomic<bool>& stop, ScanRoom* room)
      : request_(request),
        scorer_(std::make_unique<BatchScorer>(spellingsOf(request), 1)),
        scan_(std::make_unique<PartScan>(input, unit, set, contextOf(request),
                                         watchOf(request.progress, &stop), std::nullopt,
                                         room)),
        partName_(listedPlace(input, placeInPart(unit.part))),
        batch_(kBatch),
        places_(kBatch),
        spellings_(kBatch),
        scores_(kBatch) {}

  bool next(ScoreEvent& event) {
    if (!scan_) return false;
    event.batch.clear();
    event.warnings.clear();
    event.failure.reset();
    event.end = false;
    event.size = 0;
    std::size_t filled = 0;
    while (filled < kBatch) {
      std::uint64_t remaining = 1;
      const PartScan::PartState state = scan_->next(remaining, hit_);
      if (state == PartScan::PartState::kHit) {
        batch_[filled] = hit_.occurrence;
        places_[filled] = hit_.place;
        spellings_[filled] = static_cast<std::uint8_t>(hit_.spelling);
        ++filled;
        continue;
      }
      if (state == PartScan::PartState::kWarning) {
        event.warnings.push_back(scan_->warning());
        continue;
      }
      if (state == PartScan::PartState::kFailed) event.failure = scan_->failure();
      event.end = true;
      event.size = scan_->size();
      scan_.reset();
      break;
    }
    scorer_->score(std::span(batch_).first(filled), std::span(spellings_).first(filled),
                   std::span(scores_).first(filled));
    // A list's lines are put together here, on the thread that scored the hits.
    if (!request_.nth && !lines_) {
      lines_ = std::make_unique<ListLines>(spellingsOf(request_), request_.table);
    }
    addScored(event.batch, std::span(batch_).first(filled), std::span(spellings_).first(filled),
              std::span(scores_).first(filled), std::span(places_).first(filled), lines_.get(),
              request_, partName_);
    return true;
  }

 private:
  const RankRequest& request_;
  std::unique_ptr<BatchScorer> scorer_;
  std::unique_ptr<PartScan> scan_;
  std::string partName_;
  std::unique_ptr<ListLines> lines_;
  PartHit hit_;
  std::vector<Occurrence> batch_;
  std::vector<HitPlace> places_;
  std::vector<std::uint8_t> spellings_;
  std::vector<std::int32_t> scores_;
};

// The hits of a part held back until it has been read whole, so that a part that cannot be read
// to its end is left out; beyond this many they are taken as they come, and a part that fails
// after them keeps those taken.
constexpr std::size_t kHeldBackHits = std::size_t{1} << 16;

}  // namespace

std::uint64_t InputRankSource::positionOf(const ScoredBatch& batch, std::size_t i,
                                          std::uint64_t base) {
  if (!batch.places[i].stream) return base + batch.hits[i].offset();
  streamHits_.push_back(batch.placeOf(i));
  return kStreamPositions + streamHits_.size() - 1;
}

std::size_t InputRankSource::partAt(std::uint64_t position) const {
  if (position >= kStreamPositions) return streamHits_[position - kStreamPositions].part;
  // The last part that starts at or before the position: parts of no bytes share the start of
  // the part after them.
  const auto after = std::upper_bound(bases_.begin(), bases_.end(), position);
  return static_cast<std::size_t>(after - bases_.begin()) - 1;
}

Result<std::uint64_t, Failure> InputRankSource::scoreEveryHit(const RankRequest& request,
                                                              const ScanSet& set,
                                                              const Take& take) {
  // Stretches of a quarter the size a list takes: a stretch's scored hits are held until the
  // ranking takes them, and dense hits hold much.
  streamHits_.clear();
  const std::uint64_t stretch = request.unpack ? kUnpackStretchBytes : stretch_;
  const std::vector<ScanUnit> units =
      scanUnits(input_, std::max<std::uint64_t>(stretch / 4, 1), request.unpack);
  // A ROM file of one stretch has its scores taken on a few threads; the stretches of a larger
  // one, and the parts of a folder or disc image, are scanned on threads of their own.
  if (input_.kind == InputKind::kFile && units.size() == 1) return scoreOnePart(request, set, take);
  return scoreParts(request, set, units, take);
}

Result<std::uint64_t, Failure> InputRankSource::scoreOnePart(const RankRequest& request,
                                                             const ScanSet& set,
                                                             const Take& take) {
  const std::uint64_t size = input_.fileSize.value_or(0);
  if (size > (request.unpack ? kStreamPositions - 1 : kMaxRankedOffset)) {
    return Failure(SystemError{"Ranking hits", "File too large"});
  }
  sizes_.assign(1, size);
  bases_.assign(1, 0);
  // Each hit is scored through the table its own spelling implies, a batch at a time on a few
  // threads, and taken in file order.
  BatchScorer scorer(spellingsOf(request), sliceThreads());
  PartScan scan(input_, ScanUnit{0, std::nullopt, {}, request.unpack}, set, contextOf(request),
                watchOf(request.progress));
  std::vector<Occurrence> batch(BatchScorer::kBatch);
  std::vector<std::uint8_t> spellings(BatchScorer::kBatch);
  std::vector<std::int32_t> scores(BatchScorer::kBatch);
  std::vector<HitPlace> places(BatchScorer::kBatch);
  std::uint64_t number = 0;
  PartHit hit;
  ScoredBatch scored;
  ListLines lines(spellingsOf(request), request.table);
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
    scored.clear();
    addScored(scored, std::span(batch).first(filled), std::span(spellings).first(filled),
              std::span(scores).first(filled), std::span(places).first(filled),
              request.nth ? nullptr : &lines, request, "");
    for (std::size_t i = 0; i < scored.hits.size(); ++i) {
      RankedHit& hit = scored.hits[i];
      hit = RankedHit(positionOf(scored, i, 0), ++number, hit.score());
    }
    if (filled > 0) QUORVEL_TRY(take(scored));
  }
  return number;
}

Result<std::uint64_t, Failure> InputRankSource::scoreParts(const RankRequest& request,
                                                           const ScanSet& set,
                                                           const std::vector<ScanUnit>& units,
                                                           const Take& take) {
  const std::size_t parts = input_.parts.size();
  sizes_.assign(parts, 0);
  bases_.assign(parts, 0);
  std::atomic<bool> stop = false;
  ThreadRooms rooms(units.size(), threads_);
  OrderedParts<ScoreProducer, ScoreEvent, 64, 1> run(
      units.size(), threads_, [&](std::size_t unit, std::size_t thread) {
        return ScoreProducer(input_, units[unit], request, set, stop,
                             rooms.forUnit(units[unit], thread));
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
  // The current part's batches, held back until it ends.
  std::vector<ScoredBatch> held;
  std::size_t heldHits = 0;
  std::uint64_t takenEnd = 0;   // the end of the last hit of the current part taken
  std::size_t current = SIZE_MAX;  // the part of the units being read
  auto takeHeld = [&]() -> Status {
    for (ScoredBatch& batch : held) {
      for (std::size_t i = 0; i < batch.hits.size(); ++i) {
        RankedHit& hit = batch.hits[i];
        if (!batch.places[i].stream) {
          takenEnd = std::max<std::uint64_t>(takenEnd, hit.offset() + set.length);
        }
        hit = RankedHit(positionOf(batch, i, base), ++number, hit.score());
      }
      QUORVEL_TRY(take(batch));
    }
    held.clear();
    heldHits = 0;
    return {};
  };
  std::size_t unit = 0;
  bool failed = false;             // it could not be read: its hits are left out
  // Ends the part being read: what it held back taken, its bytes placed before the next part's.
  auto endPart = [&]() -> Status {
    if (current == SIZE_MAX) return {};
    if (!failed) QUORVEL_TRY(takeHeld());
    base += sizes_[current];
    held.clear();
    partDone(request.progress);
    return {};
  };
  ScoreEvent event;
  while (run.next(unit, event)) {
    const std::size_t part = units[unit].part;
    if (part != current) {
      if (Status done = endPart(); !done.ok()) return ended(Failure(std::move(done).error()));
      current = part;
      failed = false;
      takenEnd = 0;
      bases_[part] = base;
    }
    if (failed) continue;
    for (const Warning& warning : event.warnings) reports_.warning(warning);
    std::optional<SystemError> failure = std::move(event.failure);
    const bool end = event.end;
    const std::uint64_t size = event.size;
    if (!event.batch.hits.empty()) {
      heldHits += event.batch.hits.size();
      held.push_back(std::move(event.batch));
      event.batch = ScoredBatch{};
    }
    if (failure) {
      if (ends) return ended(Failure(std::move(*failure)));
      // What was held back of it is left out; the part takes no positions but those of the hits
      // taken before (a part of very many hits).
      reports_.failure(*failure);
      failed = true;
      sizes_[part] = takenEnd;
      held.clear();
      heldHits = 0;
      continue;
    }
    if (end) {
      sizes_[part] = size;
      if (base + size > (request.unpack ? kStreamPositions - 1 : kMaxRankedOffset)) {
        return ended(Failure(SystemError{"Ranking hits", ends ? "File too large"
                                                              : "Input too large"}));
      }
    }
    // A ROM file's hits are not held back: its failure ends the ranking whatever was taken.
    if (ends || heldHits >= kHeldBackHits) {
      if (Status taken = takeHeld(); !taken.ok()) return ended(Failure(std::move(taken).error()));
    }
  }
  if (Status done = endPart(); !done.ok()) return ended(Failure(std::move(done).error()));
  return number;
}

Result<void, Failure> InputRankSource::occurrenceAt(std::uint64_t position, std::size_t length,
                                                    std::size_t context, Occurrence& out,
                                                    HitPlace& place) {
  return occurrenceAt(reader_, position, length, context, out, place);
}

Result<void, Failure> InputRankSource::occurrenceAt(PartReader& reader, std::uint64_t position,
                                                    std::size_t length, std::size_t context,
                                                    Occurrence& out, HitPlace& place) const {
  const std::size_t part = partAt(position);
  PartHit hit;
  if (position >= kStreamPositions) {
    QUORVEL_TRY(reader.streamOccurrenceAt(streamHits_[position - kStreamPositions], sizes_[part],
                                          length, context, hit));
  } else {
    QUORVEL_TRY(
        reader.occurrenceAt(part, sizes_[part], position - bases_[part], length, context, hit));
  }
  out = hit.occurrence;
  place = hit.place;
  return {};
}

}  // namespace quorvel
