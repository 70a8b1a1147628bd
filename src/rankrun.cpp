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
#include "maketable.h"
#include "platform.h"
#include "rank.h"
#include "report.h"
#include "romread.h"
#include "romscan.h"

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

// The report of the chosen hit, its place in file order, and its table.
void report(const RankRun& run, const Occurrence& occurrence, const RankedHit& hit,
            std::uint64_t total, Output& out) {
  out.write(reportText(run.search, occurrence.bytes.span(), occurrence.offset));
  out.print("Hit: %llu of %llu in file order, score %d\n",
            static_cast<unsigned long long>(hit.number()), static_cast<unsigned long long>(total),
            static_cast<int>(hit.score()));
  if (run.options.makeTable) {
    makeTable(run.search, occurrence.bytes.span(), run.options.romPath, run.options.overwrite,
              run.given, out);
  }
}

int fail(const SystemError& error) {
  printSystemError(error);
  return 1;
}

// Counts the hits of the file from its start, at the kernels' speed; the file is handed back.
std::variant<std::uint64_t, SystemError> countHits(std::FILE*& file, const ScanPattern& pattern) {
  RomScan scan(std::exchange(file, nullptr), pattern, 0);
  std::uint64_t remaining = UINT64_MAX;
  const ScanStep step = scan.next(remaining);
  file = scan.release();
  std::rewind(file);
  if (const auto* error = std::get_if<SystemError>(&step)) return *error;
  return UINT64_MAX - remaining;
}

int rankFile(const RankRun& run, std::FILE* file, std::uint64_t size, Output& out) {
  // The file goes to each scan and comes back from it.
  struct Closer {
    std::FILE*& file;
    ~Closer() {
      if (file != nullptr) std::fclose(file);
    }
  } closer{file};
  const ScanPattern pattern = makeScanPattern(run.search);
  const auto counted = countHits(file, pattern);
  if (const auto* error = std::get_if<SystemError>(&counted)) return fail(*error);
  const std::uint64_t total = std::get<std::uint64_t>(counted);
  if (total == 0 || (!run.options.listAll && static_cast<std::uint64_t>(run.options.disp) > total)) {
    out.write("String not found!\n");
    return 0;
  }
  if (size > kMaxRankedOffset) {
    return fail(SystemError{"Ranking hits", "File too large"});
  }

  const std::size_t context = std::max(scoreContextBytes(run.search.unit), kPreviewBytes);
  const std::size_t maxHeld = run.maxHeld != 0 ? run.maxHeld : kRankedHitsBytes / sizeof(RankedHit);
  // A list needs every hit; a report only the best up to the one it shows.
  const std::uint64_t needed =
      run.options.listAll ? total : static_cast<std::uint64_t>(run.options.disp);
  const std::size_t capacity = static_cast<std::size_t>(std::min<std::uint64_t>(needed, maxHeld));
  auto itself = [](const RankedHit& hit) -> const RankedHit& { return hit; };
  BestHits<RankedHit, decltype(itself)> best(capacity, itself);
  HitScorer scorer(run.search);
  RomReader reader(file, size);
  ListLines lines(run.search, run.table);
  std::optional<RankedHit> last;  // the last hit printed, before every hit of the next batch
  std::uint64_t done = 0;
  for (bool more = true; more;) {
    best.clear();
    {
      RomScan scan(std::exchange(file, nullptr), pattern, context);
      for (std::uint64_t number = 1;; ++number) {
        std::uint64_t remaining = 1;
        const ScanStep step = scan.next(remaining);
        if (const auto* error = std::get_if<SystemError>(&step)) {
          file = scan.release();
          return fail(*error);
        }
        if (std::holds_alternative<NotFound>(step)) break;
        const Occurrence& occurrence = std::get<Occurrence>(step);
        const RankedHit hit(occurrence.offset, number, scorer.score(occurrence));
        if (!last || last->ranksBefore(hit)) best.offer(hit);
      }
      file = scan.release();
    }
    more = best.full();
    const std::vector<RankedHit>& batch = best.sorted();
    for (const RankedHit& hit : batch) {
      ++done;
      const bool wanted = !run.options.listAll && done == static_cast<std::uint64_t>(run.options.disp);
      if (!run.options.listAll && !wanted) continue;
      Occurrence occurrence;
      const std::size_t around = wanted ? 0 : kPreviewBytes;
      if (const auto error = reader.occurrenceAt(hit.offset(), pattern.length, around, occurrence)) {
        return fail(*error);
      }
      if (wanted) {
        report(run, occurrence, hit, total, out);
        return 0;
      }
      out.write(lines.line(hit.number(), occurrence, hit.score()));
      if (out.failed()) return 1;
    }
    if (batch.empty() || done >= total) more = false;
    if (more) {
      last = batch.back();
      std::rewind(file);
    }
  }
  if (!run.options.listAll) {
    out.write("String not found!\n");
    return 0;
  }
  out.print("Occurrences: %llu\n", static_cast<unsigned long long>(total));
  return 0;
}

int rankStream(const RankRun& run, std::FILE* file, Output& out) {
  struct Held {
    RankedHit hit;
    Occurrence occurrence;
  };
  const std::size_t maxHeld = run.maxHeld != 0 ? run.maxHeld : kPipeHitsBytes / sizeof(Held);
  if (!run.options.listAll && static_cast<std::uint64_t>(run.options.disp) > maxHeld) {
    std::fclose(file);
    out.print("Error: From a pipe \"-rank\" keeps the best %llu hits: \"-disp\" cannot reach "
              "further.\n",
              static_cast<unsigned long long>(maxHeld));
    return 1;
  }
  const std::size_t capacity =
      run.options.listAll ? maxHeld : static_cast<std::size_t>(run.options.disp);
  auto hitOf = [](const Held& held) -> const RankedHit& { return held.hit; };
  BestHits<Held, decltype(hitOf)> best(capacity, hitOf);
  HitScorer scorer(run.search);
  const std::size_t context = std::max(scoreContextBytes(run.search.unit), kPreviewBytes);
  RomScan scan(file, makeScanPattern(run.search), context);
  std::uint64_t total = 0;
  for (;;) {
    std::uint64_t remaining = 1;
    const ScanStep step = scan.next(remaining);
    if (const auto* error = std::get_if<SystemError>(&step)) return fail(*error);
    if (std::holds_alternative<NotFound>(step)) break;
    const Occurrence& occurrence = std::get<Occurrence>(step);
    ++total;
    best.offer({RankedHit(occurrence.offset, total, scorer.score(occurrence)), occurrence});
  }
  const std::vector<Held>& kept = best.sorted();
  if (!run.options.listAll) {
    if (total < static_cast<std::uint64_t>(run.options.disp)) {
      out.write("String not found!\n");
    } else {
      report(run, kept.back().occurrence, kept.back().hit, total, out);
    }
    return 0;
  }
  if (total == 0) {
    out.write("String not found!\n");
    return 0;
  }
  ListLines lines(run.search, run.table);
  for (const Held& held : kept) {
    out.write(lines.line(held.hit.number(), trimmed(held.occurrence, kPreviewBytes),
                         held.hit.score()));
    if (out.failed()) return 1;
  }
  if (total > kept.size()) {
    out.print("Warning: Only the best %llu of the hits read from a pipe are listed.\n",
              static_cast<unsigned long long>(kept.size()));
  }
  out.print("Occurrences: %llu\n", static_cast<unsigned long long>(total));
  return 0;
}

}  // namespace

int rankHits(const RankRun& run, std::FILE* file, Output& out) {
  if (const auto size = platform::regularFileSizeLeft(file)) {
    return rankFile(run, file, *size, out);
  }
  return rankStream(run, file, out);
}

}  // namespace quorvel
