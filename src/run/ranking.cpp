// The runs of "-rank". An input is read once, a file up to the size it had when the run began, to
// score every hit (inputrank.h); the hits are printed in rank order, their lines put together on
// a few threads. A report keeps only the best up to the one it shows, and reads its bytes again
// by offset. A list keeps every hit, with the bytes its line
// shows while they all fit in memory; beyond that, in sorted runs on a scratch file where more
// than 200 MiB of them would be held, merged as they are printed, each line's bytes read again
// by offset. A pipe is read once, and the best hits kept whole.
#include "run/ranking.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/platform.h"
#include "rank/rankedruns.h"
#include "report/list.h"
#include "report/placelines.h"
#include "run/inputrank.h"
#include "run/rankpreviews.h"
#include "scan/scanset.h"
#include "search/spellings.h"
#include "util/sliceworkers.h"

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

// The spellings of the request's search: itself alone, or every one a table gives it.
std::span<const Search> spellingsOf(const RankRequest& request) {
  if (request.spellings.empty()) return {&request.search, 1};
  return request.spellings;
}

// Reads the hit at `position` again with `context` bytes on either side, its place, and which
// spelling it is: the first that matches there, as the scan found it.
std::optional<Failure> readHit(InputRankSource& source, const RankRequest& request,
                               const ScanSet& set,
                               std::uint64_t position, std::size_t context, Occurrence& out,
                               HitPlace& place, std::size_t& spelling) {
  spelling = 0;
  if (set.patterns.size() > 1) {
    // As much as the longest spelling, or the file's end: the occurrence holds what there is.
    if (auto failed = source.occurrenceAt(position, set.length, 0, out, place)) return failed;
    const auto found = spellingAt(spellingsOf(request), out.bytes.begin(), out.bytes.size());
    if (!found) return Failure(SystemError{"Copying ROM into RAM", "File changed while being read"});
    spelling = *found;
  }
  return source.occurrenceAt(position, set.patterns[spelling].length, context, out, place);
}

// Where a hit whose preview is kept lies, for a list that names the part or the disc's file of
// each line: its part, and the file of the disc and the offset in it.
struct KeptPlace {
  std::uint32_t part = 0;
  const std::string* file = nullptr;
  std::uint64_t fileOffset = 0;
};

// The place of a hit at `position` of the source: from what was kept of it, or its part and
// offset alone where lines name no places.
HitPlace placeOf(const InputRankSource& source, const std::vector<KeptPlace>& places,
                 std::uint64_t number, std::uint64_t position, std::uint64_t base) {
  HitPlace place;
  if (number <= places.size()) {
    const KeptPlace& kept = places[number - 1];
    place.part = kept.part;
    if (kept.file != nullptr) place.file = DiscFilePlace{kept.file, kept.fileOffset};
  } else {
    place.part = source.partAt(position);
  }
  place.offset = position - base;
  return place;
}

// Lists every hit of `runs` in rank order, a batch at a time: the bytes of the hits whose
// previews are not kept are read here in turn, and the lines put together on a few threads, each
// with lines of its own, then written in order. A part of a folder or disc image that can no
// longer be read is told, once, and its lines are left out.
RankOutcome listRanked(const RankRequest& request, InputRankSource& source, const ScanSet& set,
                       std::vector<RankedRuns>& runs, const RankPreviews& previews,
                       const std::vector<KeptPlace>& places, const std::vector<std::uint64_t>& bases,
                       std::uint64_t total, Output& out) {
  constexpr std::size_t kBatch = 4096;  // about half a megabyte of lines
  constexpr std::size_t kShared = 256;  // fewer are put together on the caller's thread alone
  constexpr std::size_t kAhead = 8;     // previews brought into the cache ahead of their line
  // Where bytes are read again here, the reading sets the pace: the lines are put together on
  // this thread alone.
  const bool allKept = previews.kept() == total;
  SliceWorkers workers(allKept ? sliceThreads() : 1);
  std::vector<ListLines> lines;
  for (unsigned k = 0; k < workers.threads(); ++k) {
    lines.emplace_back(spellingsOf(request), request.table);
  }
  std::vector<std::string> texts(workers.threads());
  // A hit of the batch, with its place, and its bytes and spelling where its preview is not kept.
  struct Listed {
    RankedHit hit;
    std::size_t spelling = 0;
    HitPlace place;
    bool left = false;  // its part can no longer be read
  };
  std::vector<Listed> batch(kBatch);
  std::vector<Occurrence> read(allKept ? 0 : kBatch);
  const Input& input = source.input();
  std::vector<bool> unreadable(input.parts.size());
  std::uint64_t leftOut = 0;
  std::uint64_t done = 0;
  for (RankedRuns& tier : runs) {
    for (bool ended = false; !ended;) {
      std::size_t size = 0;
      while (size < kBatch) {
        auto next = tier.next();
        if (auto* failed = std::get_if<SystemError>(&next)) return Failure(std::move(*failed));
        const std::optional<RankedHit>& hit = std::get<std::optional<RankedHit>>(next);
        if (!hit) {
          ended = true;
          break;
        }
        Listed& listed = batch[size];
        listed.hit = *hit;
        listed.left = false;
        const std::size_t part = source.partAt(hit->offset());
        listed.place = placeOf(source, places, hit->number(), hit->offset(), bases[part]);
        if (hit->number() > previews.kept()) {
          if (unreadable[part]) {
            listed.left = true;
          } else if (auto failed = readHit(source, request, set, hit->offset(), kPreviewBytes,
                                           read[size], listed.place, listed.spelling)) {
            if (input.kind == InputKind::kFile) return std::move(*failed);
            source.reports().failure(std::get<SystemError>(*failed));
            unreadable[part] = true;
            listed.left = true;
          }
        }
        leftOut += listed.left;
        ++size;
      }
      const std::size_t slices = size < kShared ? 1 : workers.threads();
      const std::size_t slice = (size + slices - 1) / slices;
      auto bounds = [&](std::size_t k) {
        const std::size_t end = std::min(size, (k + 1) * slice);
        return std::pair(std::min(end, k * slice), end);
      };
      auto putSlice = [&](std::size_t k) {
        const auto [from, end] = bounds(k);
        std::string& text = texts[k];
        text.clear();
        Occurrence kept;
        std::size_t keptSpelling = 0;
        for (std::size_t i = from; i < std::min(end, from + kAhead); ++i) {
          previews.prefetch(batch[i].hit.number());
        }
        for (std::size_t i = from; i < end; ++i) {
          if (i + kAhead < end) previews.prefetch(batch[i + kAhead].hit.number());
          const Listed& listed = batch[i];
          if (listed.left) continue;
          const RankedHit& hit = listed.hit;
          const bool isKept = previews.previewOf(hit.number(), kept, keptSpelling);
          kept.offset = listed.place.offset;
          std::optional<std::uint64_t> pointers;
          if (request.pointers != nullptr) pointers = (*request.pointers)(listed.place);
          text += lines[k].line(hit.number(), isKept ? kept : read[i], hit.score(), pointers,
                                isKept ? keptSpelling : listed.spelling,
                                listedPlace(input, listed.place),
                                listedFileOfDisc(listed.place));
        }
      };
      if (slices == 1) {
        putSlice(0);
      } else {
        workers.run(putSlice);
      }
      for (std::size_t k = 0; k < slices; ++k) {
        out.write(texts[k]);
        done += bounds(k).second - bounds(k).first;
        if (out.failed()) return RankedList{total - leftOut, done - leftOut};
      }
    }
  }
  return RankedList{total - leftOut, total - leftOut};
}

RankOutcome rankSource(const RankRequest& request, InputRankSource& source, Output& out) {
  if (request.progress != nullptr) request.progress->startPass(1);
  const ScanSet set(spellingsOf(request));
  const std::size_t maxHeld =
      request.maxHeld != 0 ? request.maxHeld : kRankedHitsBytes / sizeof(RankedHit);

  // With pointers counted, the hits whose text has pointers (tier 0) rank before the others
  // (tier 1), each tier in the order of the score: the tiers are kept apart from the one pass.
  const std::size_t tiers = request.pointers != nullptr ? 2 : 1;
  auto tierOf = [&](const HitPlace& place) -> std::size_t {
    return request.pointers != nullptr && (*request.pointers)(place) == 0 ? 1 : 0;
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
    auto scored = source.scoreEveryHit(
        request, set,
        [&](const RankedHit& hit, const Occurrence&, std::size_t, const HitPlace& place) {
          const std::size_t tier = tierOf(place);
          ++inTier[tier];
          best[tier].offer(hit);
          return std::optional<SystemError>();
        });
    if (auto* failure = std::get_if<Failure>(&scored)) return std::move(*failure);
    const std::uint64_t total = std::get<std::uint64_t>(scored);
    std::uint64_t nth = *request.nth;
    for (std::size_t tier = 0; tier < tiers; ++tier) {
      if (inTier[tier] < nth) {
        nth -= inTier[tier];
        continue;
      }
      RankedReport chosen{Occurrence{}, best[tier].sorted()[nth - 1], total};
      if (auto failed = readHit(source, request, set, chosen.hit.offset(), 0, chosen.occurrence,
                                chosen.place, chosen.spelling)) {
        return std::move(*failed);
      }
      return chosen;
    }
    return NotFound{};
  }

  // Every hit in rank order: held in memory while they fit, merged from sorted runs beyond; the
  // bytes of the lines kept beside them while all of those fit in kRankedLinesBytes, read again
  // otherwise; and where lines name places, the place of each hit kept likewise.
  std::vector<RankedRuns> runs;
  for (std::size_t tier = 0; tier < tiers; ++tier) runs.emplace_back(maxHeld / tiers);
  const bool keepPlaces = !request.nth && source.namesPlaces();
  const std::size_t previewBytes = sizeof(RankedHit) + RankPreviews::bytesPerHit(set.length) +
                                   (keepPlaces ? sizeof(KeptPlace) : 0);
  const std::uint64_t keptHits =
      std::min<std::uint64_t>(maxHeld, kRankedLinesBytes / previewBytes);
  RankPreviews previews(set.length, keptHits);
  std::vector<KeptPlace> places;
  auto scored = source.scoreEveryHit(
      request, set,
      [&](const RankedHit& hit, const Occurrence& occurrence, std::size_t spelling,
          const HitPlace& place) {
        previews.keep(hit.number(), occurrence, spelling);
        if (keepPlaces && places.size() < keptHits) {
          places.push_back(KeptPlace{static_cast<std::uint32_t>(place.part),
                                     place.file ? place.file->path : nullptr,
                                     place.file ? place.file->offset : 0});
        }
        return runs[tierOf(place)].add(hit);
      });
  if (auto* failure = std::get_if<Failure>(&scored)) return std::move(*failure);
  const std::uint64_t total = std::get<std::uint64_t>(scored);
  if (total == 0 || (request.nth && *request.nth > total)) return NotFound{};
  for (RankedRuns& tier : runs) {
    if (auto error = tier.finish()) return Failure(std::move(*error));
  }
  if (!request.nth) {
    std::vector<std::uint64_t> bases(source.input().parts.size());
    for (std::size_t part = 0; part < bases.size(); ++part) bases[part] = source.baseOf(part);
    return listRanked(request, source, set, runs, previews, places, bases, total, out);
  }
  // The N-th in rank order, read again with its bytes alone.
  std::uint64_t done = 0;
  for (RankedRuns& tier : runs) {
    for (;;) {
      auto next = tier.next();
      if (auto* failed = std::get_if<SystemError>(&next)) return Failure(std::move(*failed));
      const std::optional<RankedHit>& hit = std::get<std::optional<RankedHit>>(next);
      if (!hit) break;
      if (++done < *request.nth) continue;
      RankedReport chosen{Occurrence{}, *hit, total};
      if (auto failed = readHit(source, request, set, hit->offset(), 0, chosen.occurrence,
                                chosen.place, chosen.spelling)) {
        return std::move(*failed);
      }
      return chosen;
    }
  }
  return NotFound{};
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
  scan.watch(watchOf(request.progress));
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

RankOutcome rankHits(const RankRequest& request, const Input& input,
                     const InputReports& reports, unsigned threads, Output& out,
                     std::uint64_t stretch) {
  if (!input.rereadable()) return rankStream(request, input.parts.front().held, out);
  InputRankSource source(input, reports, threads, stretch);
  return rankSource(request, source, out);
}

RankOutcome rankHits(const RankRequest& request, std::FILE* file, Output& out) {
  const Input input = fileInput(file, "");
  const InputReports reports{[](const Warning&) {}, [](const SystemError&) {}};
  return rankHits(request, input, reports, 1, out);
}

}  // namespace quorvel
