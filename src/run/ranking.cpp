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
#include <memory>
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
#include "run/rankedlines.h"
#include "scan/scanset.h"
#include "search/spellings.h"
#include "util/sliceworkers.h"
#include "util/threads.h"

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
Result<void, Failure> readHit(const InputRankSource& source, PartReader& reader,
                              const RankRequest& request, const ScanSet& set,
                              std::uint64_t position, std::size_t context, Occurrence& out,
                              HitPlace& place, std::size_t& spelling) {
  spelling = 0;
  if (set.patterns.size() > 1) {
    // As much as the longest spelling, or the file's end: the occurrence holds what there is.
    QUORVEL_TRY(source.occurrenceAt(reader, position, set.length, 0, out, place));
    const auto found = spellingAt(spellingsOf(request), out.bytes.begin(), out.bytes.size());
    if (!found) return Failure(SystemError{"Copying ROM into RAM", "File changed while being read"});
    spelling = *found;
  }
  return source.occurrenceAt(reader, position, set.patterns[spelling].length, context, out,
                             place);
}

// The same through the source's own reader.
Result<void, Failure> readHit(InputRankSource& source, const RankRequest& request,
                              const ScanSet& set, std::uint64_t position, std::size_t context,
                              Occurrence& out, HitPlace& place, std::size_t& spelling) {
  return readHit(source, source.reader(), request, set, position, context, out, place, spelling);
}

// A hit of a batch of a list in rank order: its place, and, where its line is not kept, what
// reading it again gave: its spelling and the bytes its line shows, packed at `at` of the
// batch's bytes (the sizes of the context before, the hit and the context after, then those).
struct Listed {
  RankedHit hit;
  std::uint32_t part = 0;
  const std::string* file = nullptr;
  std::uint64_t fileOffset = 0;
  std::uint64_t offset = 0;  // in the part's file
  std::uint8_t spelling = 0;
  bool left = false;  // its part can no longer be read
  std::uint8_t reader = 0;  // the thread that read it, whose bytes hold it at `at`
  std::size_t at = 0;
  std::optional<StreamPlace> stream;  // of a hit in a stream's data

  HitPlace place() const {
    HitPlace place = placeInPart(part, offset);
    if (file != nullptr) place.file = DiscFilePlace{file, fileOffset};
    place.stream = stream;
    return place;
  }
};

// Packs the bytes a line shows of `occurrence` at the end of `bytes`.
void pack(const Occurrence& occurrence, std::vector<std::uint8_t>& bytes) {
  const ByteRun& before = occurrence.before;
  const ByteRun& after = occurrence.after;
  const std::size_t beforeSize = std::min(before.size(), kPreviewBytes);
  const std::size_t afterSize = std::min(after.size(), kPreviewBytes);
  bytes.push_back(static_cast<std::uint8_t>(beforeSize));
  bytes.push_back(static_cast<std::uint8_t>(occurrence.bytes.size()));
  bytes.push_back(static_cast<std::uint8_t>(afterSize));
  bytes.insert(bytes.end(), before.end() - beforeSize, before.end());
  bytes.insert(bytes.end(), occurrence.bytes.begin(), occurrence.bytes.end());
  bytes.insert(bytes.end(), after.begin(), after.begin() + afterSize);
}

// The occurrence packed at `at` of `bytes`, at `offset`.
void unpack(const std::vector<std::uint8_t>& bytes, std::size_t at, std::uint64_t offset,
            Occurrence& out) {
  const std::uint8_t* held = bytes.data() + at + 3;
  const std::size_t before = bytes[at];
  const std::size_t length = bytes[at + 1];
  const std::size_t after = bytes[at + 2];
  out.offset = offset;
  out.before.assign(held, held + before);
  out.bytes.assign(held + before, held + before + length);
  out.after.assign(held + before + length, held + before + length + after);
}

// Lists every hit of `runs` in rank order, a batch at a time, its lines put together on every
// core and written in order: the lines kept from the scores where they all are, or else each
// batch's hits read again in the order of their offsets (a sweep through the file, not a read a
// hit) and their lines put together afterwards. A part of a folder or disc image that can no
// longer be read is told, once, and its lines are left out.
RankOutcome listRanked(const RankRequest& request, InputRankSource& source, const ScanSet& set,
                       std::vector<RankedRuns>& runs, const RankedLines& kept,
                       std::size_t maxHeld, std::uint64_t total, Output& out) {
  const bool allKept = kept.kept() == total;
  // Hits read again are held as the bytes their lines show, some hundred bytes a hit, no more of
  // them than the ranking holds.
  const std::size_t batchHits =
      allKept ? std::size_t{1} << 14 : std::clamp<std::size_t>(maxHeld, 1, std::size_t{1} << 19);
  constexpr std::size_t kShared = 256;  // fewer are put together on the caller's thread alone
  constexpr std::size_t kAhead = 8;     // lines brought into the cache ahead of their turn
  SliceWorkers workers(threadsFor(UINT64_MAX));
  std::vector<ListLines> lines;
  for (unsigned k = 0; k < workers.threads(); ++k) {
    lines.emplace_back(spellingsOf(request), request.table);
  }
  std::vector<std::string> texts(workers.threads());
  std::vector<Listed> batch(batchHits);
  std::vector<std::uint32_t> byOffset;
  // What each thread that reads hits again has: its reader, the bytes it read, its failures.
  struct ReadFailure {
    std::uint64_t position;
    std::size_t part;
    Failure failure;
  };
  std::vector<std::unique_ptr<PartReader>> readers;
  for (unsigned k = 0; k < workers.threads(); ++k) {
    readers.push_back(std::make_unique<PartReader>(source.input()));
  }
  std::vector<std::vector<std::uint8_t>> bytes(workers.threads());
  std::vector<std::vector<ReadFailure>> failures(workers.threads());
  const Input& input = source.input();
  std::vector<bool> unreadable(input.parts.size());
  std::uint64_t leftOut = 0;
  std::uint64_t done = 0;
  if (request.progress != nullptr) request.progress->startListing(total);
  for (RankedRuns& tier : runs) {
    for (bool ended = false; !ended;) {
      std::size_t size = 0;
      while (size < batchHits) {
        auto next = tier.next();
        if (!next.ok()) return Failure(std::move(next).error());
        const std::optional<RankedHit>& hit = next.value();
        if (!hit) {
          ended = true;
          break;
        }
        batch[size].hit = *hit;
        batch[size].left = false;
        ++size;
      }
      if (!allKept) {
        // The hits read again in the order of their offsets, a stretch of them on each thread
        // with a reader of its own, each kept as its line shows it.
        byOffset.resize(size);
        for (std::uint32_t i = 0; i < size; ++i) byOffset[i] = i;
        std::sort(byOffset.begin(), byOffset.end(), [&](std::uint32_t a, std::uint32_t b) {
          return batch[a].hit.offset() < batch[b].hit.offset();
        });
        const std::size_t readSlices = size < kShared ? 1 : workers.threads();
        const std::size_t readSlice = (size + readSlices - 1) / readSlices;
        workers.run([&](std::size_t k) {
          std::vector<std::uint8_t>& held = bytes[k];
          held.clear();
          failures[k].clear();
          if (k >= readSlices) return;
          Occurrence read;
          HitPlace place;
          const std::size_t from = std::min(size, k * readSlice);
          const std::size_t end = std::min(size, from + readSlice);
          for (std::size_t j = from; j < end; ++j) {
            Listed& listed = batch[byOffset[j]];
            const std::size_t part = source.partAt(listed.hit.offset());
            std::size_t spelling = 0;
            listed.left = unreadable[part];
            if (!listed.left) {
              auto readAgain = readHit(source, *readers[k], request, set, listed.hit.offset(),
                                       kPreviewBytes, read, place, spelling);
              if (!readAgain.ok()) {
                failures[k].push_back({listed.hit.offset(), part, std::move(readAgain).error()});
                listed.left = true;
              }
            }
            if (listed.left) continue;
            listed.part = static_cast<std::uint32_t>(place.part);
            listed.offset = place.offset;
            listed.file = place.file ? place.file->path : nullptr;
            listed.fileOffset = place.file ? place.file->offset : 0;
            listed.stream = place.stream;
            listed.spelling = static_cast<std::uint8_t>(spelling);
            listed.reader = static_cast<std::uint8_t>(k);
            listed.at = held.size();
            pack(read, held);
          }
        });
        // The failures in the order of the file: a ROM file's ends the list; each part of a folder
        // or disc image that fails is told once, and all of its lines are left out from now on.
        std::vector<ReadFailure> met;
        for (auto& slice : failures) met.insert(met.end(), slice.begin(), slice.end());
        std::sort(met.begin(), met.end(), [](const ReadFailure& a, const ReadFailure& b) {
          return a.position < b.position;
        });
        for (ReadFailure& failure : met) {
          if (input.kind == InputKind::kFile) return std::move(failure.failure);
          if (unreadable[failure.part]) continue;
          source.reports().failure(std::get<SystemError>(failure.failure));
          unreadable[failure.part] = true;
        }
        if (!met.empty()) {
          for (std::size_t i = 0; i < size; ++i) {
            if (unreadable[source.partAt(batch[i].hit.offset())]) batch[i].left = true;
          }
        }
      }
      for (std::size_t i = 0; i < size; ++i) leftOut += batch[i].left;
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
        char number[32];
        Occurrence occurrence;
        if (allKept) {
          for (std::size_t i = from; i < std::min(end, from + kAhead); ++i) {
            kept.prefetch(batch[i].hit.number());
          }
        }
        for (std::size_t i = from; i < end; ++i) {
          const Listed& listed = batch[i];
          if (listed.left) continue;
          const RankedHit& hit = listed.hit;
          if (allKept) {
            if (i + kAhead < end) kept.prefetch(batch[i + kAhead].hit.number());
            text.append(number, ListLines::putLineNumber(number, hit.number()));
            text += kept.lineOf(hit.number());
            continue;
          }
          const HitPlace place = listed.place();
          unpack(bytes[listed.reader], listed.at, listed.offset, occurrence);
          std::optional<std::uint64_t> pointers;
          if (request.pointers != nullptr) pointers = (*request.pointers)(place);
          text += lines[k].line(hit.number(), occurrence, hit.score(), pointers, listed.spelling,
                                listedPlace(input, place), listedAfterOffset(place));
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
      if (request.progress != nullptr) request.progress->listed = done;
    }
  }
  return RankedList{total - leftOut, total - leftOut};
}

RankOutcome rankSource(const RankRequest& request, InputRankSource& source, Output& out) {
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
    auto scored = source.scoreEveryHit(request, set, [&](ScoredBatch& batch) {
      for (std::size_t i = 0; i < batch.hits.size(); ++i) {
        const std::size_t tier = tiers > 1 ? tierOf(batch.placeOf(i)) : 0;
        ++inTier[tier];
        best[tier].offer(batch.hits[i]);
      }
      return Status();
    });
    if (!scored.ok()) return std::move(scored).error();
    const std::uint64_t total = scored.value();
    std::uint64_t nth = *request.nth;
    for (std::size_t tier = 0; tier < tiers; ++tier) {
      if (inTier[tier] < nth) {
        nth -= inTier[tier];
        continue;
      }
      RankedReport chosen{Occurrence{}, best[tier].sorted()[nth - 1], total};
      if (auto read = readHit(source, request, set, chosen.hit.offset(), 0, chosen.occurrence,
                              chosen.place, chosen.spelling);
          !read.ok()) {
        return std::move(read).error();
      }
      return chosen;
    }
    return NotFound{};
  }

  // Every hit in rank order: held in memory while they fit, merged from sorted runs beyond; the
  // lines, put together where the hits were scored, kept beside them while all of those fit in
  // kRankedLinesBytes, the hits read again for their lines otherwise.
  std::vector<RankedRuns> runs;
  for (std::size_t tier = 0; tier < tiers; ++tier) runs.emplace_back(maxHeld / tiers);
  RankedLines kept(request.nth ? 0 : kRankedLinesBytes, maxHeld);
  auto scored = source.scoreEveryHit(request, set, [&](ScoredBatch& batch) -> Status {
    if (batch.hits.empty()) return {};
    if (!request.nth) kept.keep(batch.hits.front().number(), std::move(batch.lines), batch.ends);
    for (std::size_t i = 0; i < batch.hits.size(); ++i) {
      const std::size_t tier = tiers > 1 ? tierOf(batch.placeOf(i)) : 0;
      QUORVEL_TRY(runs[tier].add(batch.hits[i]));
    }
    return {};
  });
  if (!scored.ok()) return std::move(scored).error();
  const std::uint64_t total = scored.value();
  if (total == 0 || (request.nth && *request.nth > total)) return NotFound{};
  for (RankedRuns& tier : runs) {
    if (Status finished = tier.finish(); !finished.ok()) {
      return Failure(std::move(finished).error());
    }
  }
  if (!request.nth) return listRanked(request, source, set, runs, kept, maxHeld, total, out);
  // The N-th in rank order, read again with its bytes alone.
  std::uint64_t done = 0;
  for (RankedRuns& tier : runs) {
    for (;;) {
      auto next = tier.next();
      if (!next.ok()) return Failure(std::move(next).error());
      const std::optional<RankedHit>& hit = next.value();
      if (!hit) break;
      if (++done < *request.nth) continue;
      RankedReport chosen{Occurrence{}, *hit, total};
      if (auto read = readHit(source, request, set, hit->offset(), 0, chosen.occurrence,
                              chosen.place, chosen.spelling);
          !read.ok()) {
        return std::move(read).error();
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
