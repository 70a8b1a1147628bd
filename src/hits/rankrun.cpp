// The runs of "-rank". A file is read once, up to the size it had when the run began, to score
// every hit; the hits are printed in rank order. A report keeps only the best up to the one it
// shows, and reads its bytes again by offset. A list keeps every hit, with the bytes its line
// shows while they all fit in memory; beyond that, in sorted runs on a scratch file where more
// than 200 MiB of them would be held, merged as they are printed, each line's bytes read again
// by offset. A pipe is read once, and the best hits kept whole.
#include "rankrun.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "list.h"
#include "platform.h"
#include "rankpreviews.h"
#include "rankruns.h"
#include "romread.h"
#include "scanset.h"
#include "spellings.h"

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

// The hits of `runs` in rank order, read a few ahead of the one printed so that their previews
// are on their way into the cache by the time it comes to them.
class ReadAhead {
 public:
  ReadAhead(RankedRuns& runs, const RankPreviews& previews) : runs_(runs), previews_(previews) {}

  std::variant<std::optional<RankedHit>, SystemError> next() {
    while (count_ < kAhead && !ended_) {
      auto next = runs_.next();
      if (std::holds_alternative<SystemError>(next)) return next;
      const std::optional<RankedHit>& hit = std::get<std::optional<RankedHit>>(next);
      if (!hit) {
        ended_ = true;
        break;
      }
      previews_.prefetch(hit->number());
      ring_[(at_ + count_++) % kAhead] = *hit;
    }
    if (count_ == 0) return std::optional<RankedHit>();
    const RankedHit hit = ring_[at_];
    at_ = (at_ + 1) % kAhead;
    --count_;
    return std::optional<RankedHit>(hit);
  }

 private:
  static constexpr std::size_t kAhead = 8;

  RankedRuns& runs_;
  const RankPreviews& previews_;
  std::array<RankedHit, kAhead> ring_;
  std::size_t at_ = 0, count_ = 0;
  bool ended_ = false;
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

// Where a regular file is read from each time: its size then must still be there.
struct RankedFile {
  std::FILE* file;
  std::uint64_t size;  // when the run opened it: every pass reads this much, no more
};

// The spellings of the request's search: itself alone, or every one a table gives it.
std::span<const Search> spellingsOf(const RankRequest& request) {
  if (request.spellings.empty()) return {&request.search, 1};
  return request.spellings;
}

// Reads the hit at `offset` again with `context` bytes on either side, and which spelling it is:
// the first that matches there, as the scan found it.
std::optional<SystemError> readHit(RomReader& reader, const RankRequest& request,
                                   const ScanSet& set, const RankedFile& rom, std::uint64_t offset,
                                   std::size_t context, Occurrence& out, std::size_t& spelling) {
  spelling = 0;
  if (set.patterns.size() > 1) {
    const std::uint64_t left = rom.size - offset;
    const auto fits = static_cast<std::size_t>(std::min<std::uint64_t>(set.length, left));
    if (auto failed = reader.occurrenceAt(offset, fits, 0, out)) return failed;
    const auto found = spellingAt(spellingsOf(request), out.bytes.begin(), out.bytes.size());
    if (!found) return SystemError{"Copying ROM into RAM", "File changed while being read"};
    spelling = *found;
  }
  return reader.occurrenceAt(offset, set.patterns[spelling].length, context, out);
}

// Scans the file and hands every hit, scored through the table its own spelling implies, its
// occurrence and its spelling to `take`: the number of hits, or the failure to read the file or
// the one `take` gives.
template <class Take>
std::variant<std::uint64_t, SystemError> scoreEveryHit(const RankRequest& request,
                                                       const RankedFile& rom, const ScanSet& set,
                                                       Take take) {
  std::vector<HitScorer> scorers;
  for (const Search& spelling : spellingsOf(request)) scorers.emplace_back(spelling);
  const std::size_t context = std::max(scoreContextBytes(request.search.unit), kPreviewBytes);
  RomScan scan(rom.file, set, context, RomScan::kDefaultChunkSize, rom.size);
  for (std::uint64_t number = 1;; ++number) {
    std::uint64_t remaining = 1;
    ScanStep step = scan.next(remaining);
    if (auto* error = std::get_if<SystemError>(&step)) return std::move(*error);
    if (std::holds_alternative<NotFound>(step)) return number - 1;
    const Occurrence& occurrence = std::get<Occurrence>(step);
    const std::size_t spelling = scan.spelling();
    const RankedHit hit(occurrence.offset, number, scorers[spelling].score(occurrence));
    if (auto error = take(hit, occurrence, spelling)) return std::move(*error);
  }
}

RankOutcome rankFile(const RankRequest& request, const RankedFile& rom, Output& out) {
  if (rom.size > kMaxRankedOffset) return Failure(SystemError{"Ranking hits", "File too large"});
  const ScanSet set(spellingsOf(request));
  const std::size_t maxHeld =
      request.maxHeld != 0 ? request.maxHeld : kRankedHitsBytes / sizeof(RankedHit);
  RomReader reader(rom.file, rom.size);

  // With pointers counted, the hits whose text has pointers (tier 0) rank before the others
  // (tier 1), each tier in the order of the score: the tiers are kept apart from the one pass.
  const std::size_t tiers = request.pointers != nullptr ? 2 : 1;
  auto tierOf = [&](const RankedHit& hit) -> std::size_t {
    return request.pointers != nullptr && request.pointers->of(hit.offset()) == 0 ? 1 : 0;
  };

  // The N-th best within what memory holds: the best N of each tier kept on the way; it is the
  // N-th of the first tier when that has N, and otherwise further down the second.
  if (request.nth && *request.nth <= maxHeld) {
    auto itself = [](const RankedHit& hit) -> const RankedHit& { return hit; };
    using Best = BestHits<RankedHit, decltype(itself)>;
    std::vector<Best> best;
    for (std::size_t tier = 0; tier < tiers; ++tier) {
      best.emplace_back(static_cast<std::size_t>(*request.nth), itself);
    }
    std::array<std::uint64_t, 2> inTier{};
    auto scored = scoreEveryHit(request, rom, set,
                                [&](const RankedHit& hit, const Occurrence&, std::size_t) {
          const std::size_t tier = tierOf(hit);
          ++inTier[tier];
          best[tier].offer(hit);
          return std::optional<SystemError>();
        });
    if (auto* error = std::get_if<SystemError>(&scored)) return Failure(std::move(*error));
    const std::uint64_t total = std::get<std::uint64_t>(scored);
    std::uint64_t nth = *request.nth;
    for (std::size_t tier = 0; tier < tiers; ++tier) {
      if (inTier[tier] < nth) {
        nth -= inTier[tier];
        continue;
      }
      RankedReport chosen{Occurrence{}, best[tier].sorted()[nth - 1], total};
      if (auto failed = readHit(reader, request, set, rom, chosen.hit.offset(), 0,
                                chosen.occurrence, chosen.spelling)) {
        return Failure(std::move(*failed));
      }
      return chosen;
    }
    return NotFound{};
  }

  // Every hit in rank order: held in memory while they fit, merged from sorted runs beyond; the
  // bytes of the lines kept beside them while all of those fit in the same room, read again
  // otherwise.
  std::vector<RankedRuns> runs;
  for (std::size_t tier = 0; tier < tiers; ++tier) runs.emplace_back(maxHeld / tiers);
  const std::size_t previewBytes = sizeof(RankedHit) + RankPreviews::bytesPerHit(set.length);
  RankPreviews previews(set.length,
                        std::min<std::uint64_t>(maxHeld, kRankedLinesBytes / previewBytes));
  auto scored = scoreEveryHit(
      request, rom, set,
      [&](const RankedHit& hit, const Occurrence& occurrence, std::size_t spelling) {
        previews.keep(hit.number(), occurrence, spelling);
        return runs[tierOf(hit)].add(hit);
      });
  if (auto* error = std::get_if<SystemError>(&scored)) return Failure(std::move(*error));
  const std::uint64_t total = std::get<std::uint64_t>(scored);
  if (total == 0 || (request.nth && *request.nth > total)) return NotFound{};
  for (RankedRuns& tier : runs) {
    if (auto error = tier.finish()) return Failure(std::move(*error));
  }
  ListLines lines(spellingsOf(request), request.table);
  Occurrence occurrence;
  std::size_t spelling = 0;
  std::uint64_t done = 0;
  for (RankedRuns& tier : runs) {
    ReadAhead ranked(tier, previews);
    for (;;) {
      auto next = ranked.next();
      if (auto* failed = std::get_if<SystemError>(&next)) return Failure(std::move(*failed));
      const std::optional<RankedHit>& hit = std::get<std::optional<RankedHit>>(next);
      if (!hit) break;
      ++done;
      const bool wanted = request.nth == done;
      if (request.nth && !wanted) continue;
      const std::size_t around = wanted ? 0 : kPreviewBytes;
      if (wanted || !previews.previewOf(hit->number(), occurrence, spelling)) {
        if (auto failed = readHit(reader, request, set, rom, hit->offset(), around, occurrence,
                                  spelling)) {
          return Failure(std::move(*failed));
        }
      }
      occurrence.offset = hit->offset();
      if (wanted) return RankedReport{occurrence, *hit, total, spelling};
      std::optional<std::uint64_t> pointers;
      if (request.pointers != nullptr) pointers = request.pointers->of(hit->offset());
      out.write(lines.line(hit->number(), occurrence, hit->score(), pointers, spelling));
      if (out.failed()) return RankedList{total, done};
    }
  }
  if (request.nth) return NotFound{};
  return RankedList{total, total};
}

RankOutcome rankStream(const RankRequest& request, std::FILE* file, Output& out) {
  // The spelling fits in the room a RankedHit leaves before an Occurrence: a hit held costs what
  // it did before spellings, and as many are held.
  struct Held {
    RankedHit hit;
    std::uint32_t spelling;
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
  std::vector<HitScorer> scorers;
  for (const Search& spelling : spellingsOf(request)) scorers.emplace_back(spelling);
  const std::size_t context = std::max(scoreContextBytes(request.search.unit), kPreviewBytes);
  RomScan scan(file, ScanSet(spellingsOf(request)), context);
  std::uint64_t total = 0;
  for (;;) {
    std::uint64_t remaining = 1;
    ScanStep step = scan.next(remaining);
    if (auto* error = std::get_if<SystemError>(&step)) return Failure(std::move(*error));
    if (std::holds_alternative<NotFound>(step)) break;
    const Occurrence& occurrence = std::get<Occurrence>(step);
    ++total;
    const std::size_t spelling = scan.spelling();
    best.offer({RankedHit(occurrence.offset, total, scorers[spelling].score(occurrence)),
                static_cast<std::uint32_t>(spelling), occurrence});
  }
  if (total == 0 || (request.nth && total < *request.nth)) return NotFound{};
  const std::vector<Held>& kept = best.sorted();
  if (request.nth) {
    return RankedReport{kept.back().occurrence, kept.back().hit, total, kept.back().spelling};
  }
  ListLines lines(spellingsOf(request), request.table);
  std::uint64_t listed = 0;
  for (const Held& held : kept) {
    out.write(lines.line(held.hit.number(), trimmed(held.occurrence, kPreviewBytes),
                         held.hit.score(), std::nullopt, held.spelling));
    if (out.failed()) break;
    ++listed;
  }
  return RankedList{total, listed};
}

}  // namespace

RankOutcome rankHits(const RankRequest& request, std::FILE* file, Output& out) {
  if (const auto size = platform::regularFileSizeLeft(file)) {
    return rankFile(request, RankedFile{file, *size}, out);
  }
  return rankStream(request, file, out);
}

}  // namespace quorvel
