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
#include "scanset.h"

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

// Where a regular file is read from each time: its size then must still be there.
struct RankedFile {
  std::FILE* file;
  std::uint64_t size;  // when the run opened it: every pass reads this much, no more
};

// Rewinds the file for the next pass; the failure when it holds less than at first.
std::optional<SystemError> rewound(const RankedFile& rom) {
  std::rewind(rom.file);
  const std::optional<std::uint64_t> left = platform::regularFileSizeLeft(rom.file);
  if (left.value_or(0) < rom.size) {
    return SystemError{"Copying ROM into RAM", "File shrank while being read"};
  }
  return std::nullopt;
}

// The spellings of the request's search: itself alone, or every one a table gives it.
std::span<const Search> spellingsOf(const RankRequest& request) {
  if (request.spellings.empty()) return {&request.search, 1};
  return request.spellings;
}

ScanSet scanSetOf(const RankRequest& request) { return ScanSet(spellingsOf(request)); }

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

// Counts the hits of the file at the kernels' speed.
std::variant<std::uint64_t, SystemError> countHits(const RankedFile& rom, const ScanSet& pattern) {
  std::uint64_t remaining = UINT64_MAX;
  ScanStep step =
      RomScan(rom.file, pattern, 0, RomScan::kDefaultChunkSize, rom.size).next(remaining);
  if (auto* error = std::get_if<SystemError>(&step)) return std::move(*error);
  return UINT64_MAX - remaining;
}

// Scans the file once more and hands every hit, scored, to `take`: the failure to read it, or
// the one `take` gives.
template <class Take>
std::optional<SystemError> scoreEveryHit(const RankRequest& request, const RankedFile& rom,
                                         const ScanSet& pattern, Take take) {
  if (auto error = rewound(rom)) return error;
  // Each hit is scored through the table its own spelling implies.
  std::vector<HitScorer> scorers;
  for (const Search& spelling : spellingsOf(request)) scorers.emplace_back(spelling);
  const std::size_t context = std::max(scoreContextBytes(request.search.unit), kPreviewBytes);
  RomScan scan(rom.file, pattern, context, RomScan::kDefaultChunkSize, rom.size);
  for (std::uint64_t number = 1;; ++number) {
    std::uint64_t remaining = 1;
    ScanStep step = scan.next(remaining);
    if (auto* error = std::get_if<SystemError>(&step)) return std::move(*error);
    if (std::holds_alternative<NotFound>(step)) return std::nullopt;
    const Occurrence& occurrence = std::get<Occurrence>(step);
    const std::int32_t score = scorers[scan.spelling()].score(occurrence);
    if (auto error = take(RankedHit(occurrence.offset, number, score))) {
      return error;
    }
  }
}

RankOutcome rankFile(const RankRequest& request, const RankedFile& rom, Output& out) {
  if (rom.size > kMaxRankedOffset) return Failure(SystemError{"Ranking hits", "File too large"});
  const ScanSet pattern = scanSetOf(request);
  auto counted = countHits(rom, pattern);
  if (auto* error = std::get_if<SystemError>(&counted)) return Failure(std::move(*error));
  const std::uint64_t total = std::get<std::uint64_t>(counted);
  if (total == 0 || (request.nth && *request.nth > total)) return NotFound{};
  const std::size_t maxHeld =
      request.maxHeld != 0 ? request.maxHeld : kRankedHitsBytes / sizeof(RankedHit);
  RomReader reader(rom.file, rom.size);

  // The N-th best within what memory holds: the best N kept on the way.
  if (request.nth && *request.nth <= maxHeld) {
    auto itself = [](const RankedHit& hit) -> const RankedHit& { return hit; };
    BestHits<RankedHit, decltype(itself)> best(static_cast<std::size_t>(*request.nth), itself);
    auto error = scoreEveryHit(request, rom, pattern, [&](const RankedHit& hit) {
      best.offer(hit);
      return std::optional<SystemError>();
    });
    if (error) return Failure(std::move(*error));
    const std::vector<RankedHit>& kept = best.sorted();
    if (kept.size() < *request.nth) return NotFound{};  // the file changed between the passes
    RankedReport chosen{Occurrence{}, kept.back(), total};
    if (auto failed = readHit(reader, request, pattern, rom, chosen.hit.offset(), 0,
                              chosen.occurrence, chosen.spelling)) {
      return Failure(std::move(*failed));
    }
    return chosen;
  }

  // Every hit in rank order: held in memory while they fit, merged from sorted runs beyond.
  RankedRuns runs(static_cast<std::size_t>(std::min<std::uint64_t>(total, maxHeld)));
  auto error =
      scoreEveryHit(request, rom, pattern, [&](const RankedHit& hit) { return runs.add(hit); });
  if (!error) error = runs.finish();
  if (error) return Failure(std::move(*error));
  ListLines lines(spellingsOf(request), request.table);
  Occurrence occurrence;
  std::size_t spelling = 0;
  for (std::uint64_t done = 1;; ++done) {
    auto next = runs.next();
    if (auto* failed = std::get_if<SystemError>(&next)) return Failure(std::move(*failed));
    const std::optional<RankedHit>& hit = std::get<std::optional<RankedHit>>(next);
    if (!hit) break;
    const bool wanted = request.nth == done;
    if (request.nth && !wanted) continue;
    const std::size_t around = wanted ? 0 : kPreviewBytes;
    if (auto failed =
            readHit(reader, request, pattern, rom, hit->offset(), around, occurrence, spelling)) {
      return Failure(std::move(*failed));
    }
    if (wanted) return RankedReport{occurrence, *hit, total, spelling};
    out.write(lines.line(hit->number(), occurrence, hit->score(), spelling));
    if (out.failed()) return RankedList{total, done};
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
  RomScan scan(file, scanSetOf(request), context);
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
                         held.hit.score(), held.spelling));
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
