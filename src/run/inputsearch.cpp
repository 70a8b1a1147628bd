// The n-th hit and the list of an input, its parts read on several threads.
//
// For the n-th hit each part is scanned for up to n hits of its own, which tells how many it
// holds (counted at the kernels' speed) and, for the first part, gives the hit itself; the parts
// before the one that holds it are summed in order, and that part is read once more for its hit
// where it was not the first. Warnings and failures carry the number of the part's hits before
// them, so that only those a search of one part after another meets are told.
#include "run/inputsearch.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <optional>

#include "report/list.h"
#include "report/placelines.h"
#include "util/orderedparts.h"

namespace quorvel {
namespace {

// Whether a failure to read the input ends its search: that of the ROM file given, the one part
// of its input. A part of a folder or disc image is told, and the others read on.
bool endsTheSearch(const Input& input) { return input.kind == InputKind::kFile; }

struct CountEvent {
  enum class Kind : std::uint8_t { kWarning, kFailure, kEnd };
  Kind kind = Kind::kEnd;
  std::uint64_t passed = 0;     // hits of the part before it
  std::optional<PartHit> hit;   // at the end: the part's n-th hit, when it holds n
  Warning warning;
  SystemError failure;
};

// Counts the hits of a part up to `n`.
class CountProducer {
 public:
  CountProducer(const InputSearch& search, const ScanUnit& unit, std::uint64_t n,
                const std::atomic<bool>& stop, ScanRoom* room)
      : scan_(std::make_unique<PartScan>(search.input, unit, search.set, 0,
                                         watchOf(search.progress, &stop), std::nullopt,
                                         room)),
        n_(n),
        remaining_(n) {}

  bool next(CountEvent& event) {
    if (!scan_) return false;
    PartStep step = scan_->next(remaining_);
    event = CountEvent{};
    event.passed = n_ - remaining_;
    if (auto* warning = std::get_if<Warning>(&step)) {
      event.kind = CountEvent::Kind::kWarning;
      event.warning = std::move(*warning);
      return true;
    }
    if (auto* error = std::get_if<SystemError>(&step)) {
      event.kind = CountEvent::Kind::kFailure;
      event.failure = std::move(*error);
    } else if (auto* hit = std::get_if<PartHit>(&step)) {
      event.hit = std::move(*hit);
    }
    scan_.reset();
    return true;
  }

 private:
  std::unique_ptr<PartScan> scan_;
  std::uint64_t n_;
  std::uint64_t remaining_;
};

// The `n`-th hit of unit `unit`, read again; none (the failure told) when it is no longer there.
std::optional<PartHit> hitAgain(const InputSearch& search, const ScanUnit& unit, std::uint64_t n) {
  PartScan scan(search.input, unit, search.set, 0);
  std::uint64_t remaining = n;
  for (;;) {
    PartStep step = scan.next(remaining);
    if (auto* hit = std::get_if<PartHit>(&step)) return std::move(*hit);
    if (auto* error = std::get_if<SystemError>(&step)) {
      search.reports.failure(*error);
      return std::nullopt;
    }
    if (std::holds_alternative<NotFound>(step)) return std::nullopt;
  }
}

// The lines of a batch of hits, each without its number, which only the writer of the list
// knows: lines are put together on the threads that scan.
struct LineBatch {
  std::string text;
  std::vector<std::uint32_t> ends;  // of each line in `text`
};

// A batch of lines, a warning, or the failure that ends a unit.
using ListEvent = std::variant<LineBatch, Warning, SystemError>;

// Every hit of a unit, put together as lines of the list a batch at a time.
class ListProducer {
 public:
  static constexpr std::size_t kLines = 256;

  ListProducer(const InputSearch& search, const ScanUnit& unit, const std::atomic<bool>& stop,
               ScanRoom* room, const TableDecoder* table, const PointersOf& pointers)
      : scan_(std::make_unique<PartScan>(search.input, unit, search.set, kPreviewBytes,
                                         watchOf(search.progress, &stop), std::nullopt,
                                         room)),
        lines_(std::make_unique<ListLines>(search.spellings, table)),
        place_(listedPlace(search.input, placeInPart(unit.part))),
        pointers_(pointers) {}

  bool next(ListEvent& event) {
    if (pending_) {
      event = std::move(*pending_);
      pending_.reset();
      return true;
    }
    if (!scan_) return false;
    if (!std::holds_alternative<LineBatch>(event)) event.emplace<LineBatch>();
    LineBatch& batch = std::get<LineBatch>(event);
    batch.text.clear();
    batch.ends.clear();
    while (batch.ends.size() < kLines) {
      std::uint64_t remaining = 1;
      const PartScan::PartState state = scan_->next(remaining, hit_);
      if (state == PartScan::PartState::kHit) {
        std::optional<std::uint64_t> counted;
        if (pointers_) counted = pointers_(hit_.place);
        batch.text += lines_->lineAfterNumber(hit_.occurrence, std::nullopt, counted,
                                              hit_.spelling, place_, listedAfterOffset(hit_.place));
        batch.ends.push_back(static_cast<std::uint32_t>(batch.text.size()));
        continue;
      }
      // A warning or a failure comes after the lines before it.
      if (state == PartScan::PartState::kWarning) {
        pending_ = ListEvent(scan_->warning());
      } else if (state == PartScan::PartState::kFailed) {
        pending_ = ListEvent(scan_->failure());
        scan_.reset();
      } else {
        scan_.reset();
      }
      if (batch.ends.empty()) {
        if (!pending_) return false;
        event = std::move(*pending_);
        pending_.reset();
      }
      return true;
    }
    return true;
  }

 private:
  std::unique_ptr<PartScan> scan_;
  std::unique_ptr<ListLines> lines_;
  std::string place_;  // the name of the unit's part, where the input names parts
  const PointersOf& pointers_;
  PartHit hit_;
  std::optional<ListEvent> pending_;
};

}  // namespace

std::variant<PartHit, NotFound, SystemError> findNthHit(const InputSearch& search,
                                                        std::uint64_t n) {
  std::atomic<bool> stop = false;
  const std::vector<ScanUnit> units = scanUnits(search.input, search.stretch, search.unpack);
  ThreadRooms rooms(units.size(), search.threads);
  OrderedParts<CountProducer, CountEvent> run(
      units.size(), search.threads, [&](std::size_t unit, std::size_t thread) {
        return CountProducer(search, units[unit], n, stop, rooms.forUnit(units[unit], thread));
      });
  // A part is done once its last unit is.
  auto unitDone = [&](std::size_t unit) {
    if (unit + 1 == units.size() || units[unit + 1].part != units[unit].part) {
      partDone(search.progress);
    }
  };
  auto ended = [&] {
    stop = true;
    run.stop();
  };
  auto found = [&](std::optional<PartHit>&& hit) -> std::variant<PartHit, NotFound, SystemError> {
    ended();
    if (hit) return std::move(*hit);
    return NotFound{};
  };
  std::uint64_t before = 0;  // hits of the units before
  std::size_t unit = 0;
  CountEvent event;
  while (run.next(unit, event)) {
    const std::uint64_t needed = n - before;
    switch (event.kind) {
      case CountEvent::Kind::kWarning:
        if (event.passed < needed) search.reports.warning(event.warning);
        break;
      case CountEvent::Kind::kFailure:
        if (event.passed >= needed) return found(hitAgain(search, units[unit], needed));
        if (endsTheSearch(search.input)) {
          ended();
          return std::move(event.failure);
        }
        search.reports.failure(event.failure);
        before += event.passed;
        unitDone(unit);
        break;
      case CountEvent::Kind::kEnd:
        if (event.passed >= needed) {
          if (needed == n && event.hit) return found(std::move(event.hit));
          return found(hitAgain(search, units[unit], needed));
        }
        before += event.passed;
        unitDone(unit);
        break;
    }
  }
  return NotFound{};
}

Result<std::uint64_t> listInputHits(const InputSearch& search, const TableDecoder* table,
                                    Output& out, const PointersOf& pointers) {
  std::atomic<bool> stop = false;
  const std::vector<ScanUnit> units = scanUnits(search.input, search.stretch, search.unpack);
  ThreadRooms rooms(units.size(), search.threads);
  OrderedParts<ListProducer, ListEvent, 256, 1> run(
      units.size(), search.threads, [&](std::size_t unit, std::size_t thread) {
        return ListProducer(search, units[unit], stop, rooms.forUnit(units[unit], thread), table,
                            pointers);
      });
  auto ended = [&] {
    stop = true;
    run.stop();
  };
  std::uint64_t count = 0;
  std::size_t unit = 0;
  std::size_t lastPart = SIZE_MAX;
  std::string written;  // the lines of a batch with their numbers
  ListEvent event;
  while (!out.failed() && run.next(unit, event)) {
    const std::size_t part = units[unit].part;
    if (part != lastPart) {
      for (std::size_t done = lastPart + 1; done < part; ++done) partDone(search.progress);
      if (lastPart != SIZE_MAX) partDone(search.progress);
      lastPart = part;
    }
    if (const auto* batch = std::get_if<LineBatch>(&event)) {
      written.resize(batch->text.size() + batch->ends.size() * 24);
      char* at = written.data();
      std::uint32_t from = 0;
      for (const std::uint32_t end : batch->ends) {
        at = ListLines::putLineNumber(at, ++count);
        std::memcpy(at, batch->text.data() + from, end - from);
        at += end - from;
        from = end;
      }
      out.write(std::string_view(written.data(), static_cast<std::size_t>(at - written.data())));
    } else if (const auto* warning = std::get_if<Warning>(&event)) {
      search.reports.warning(*warning);
    } else if (endsTheSearch(search.input)) {
      ended();
      return std::get<SystemError>(std::move(event));
    } else {
      search.reports.failure(std::get<SystemError>(event));
    }
  }
  ended();
  return count;
}

}  // namespace quorvel
