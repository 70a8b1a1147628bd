// Tables around pointers. For each stride, the entries beside the pointer's are read first: only
// a kind of start that one of them points at is followed further, as most places a value is
// found at are no table. A table ends at an entry that points outside the file or at no start of
// the kind, and at one that repeats the value before it (a run of one value is no table).
#include "text/pointertables.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace quorvel {
namespace {

// Entries of a table read from the file a stretch at a time, copied out: looking at the texts
// they point at reads elsewhere through the same window.
class EntryReader {
 public:
  explicit EntryReader(FileWindow& window) : window_(window) {}

  // The bytes [at, at + count), or null where they pass the file's end.
  Result<const std::uint8_t*> read(std::uint64_t at, std::size_t count) {
    if (at + count > window_.size()) return static_cast<const std::uint8_t*>(nullptr);
    if (bytes_.empty() || at < from_ || at + count > from_ + bytes_.size()) {
      constexpr std::uint64_t kStretch = 512;
      from_ = at - std::min(at, kStretch);
      QUORVEL_TRY_TAKE(span, window_.read(from_, at + count + kStretch));
      bytes_.assign(span.begin(), span.end());
      if (at + count > from_ + bytes_.size()) return static_cast<const std::uint8_t*>(nullptr);
    }
    return bytes_.data() + (at - from_);
  }

 private:
  FileWindow& window_;
  std::vector<std::uint8_t> bytes_;
  std::uint64_t from_ = 0;
};

// The widths of records of names, menu rows and the like, in units: a table of pointers to
// places farther apart in steps of one width (a run of rising bytes read as 16-bit values
// steps by 0x202) is no table of records.
constexpr std::uint64_t kRecordUnits[2] = {4, 64};

using Target = Result<std::optional<std::uint64_t>>;
// The target of the entry `steps` entries from the pointer's, forwards (+1) or backwards (-1).
using TargetOf = std::function<Target(std::uint64_t steps, int direction)>;

// A kind of start, and for records the step from one entry's record to the next one's: a table
// of records lists them one after the other, forwards or backwards.
struct Kind {
  StartKind kind;
  std::int64_t step = 0;
  std::uint64_t width() const { return static_cast<std::uint64_t>(step < 0 ? -step : step); }
  // Whether entry `steps` away in `direction` may point at `target`.
  bool inPlace(const StartShape& shape, std::uint64_t steps, int direction, std::uint64_t target) const {
    if (kind != StartKind::kRecord) return true;
    const std::int64_t expected = static_cast<std::int64_t>(shape.at) +
                                  static_cast<std::int64_t>(steps) * direction * step;
    return expected == static_cast<std::int64_t>(target);
  }
};

// The entries of a table followed one way from the pointer's: how far they reach, and how many
// of them point at a start of the kind.
struct Run {
  std::uint64_t extent = 0;
  std::uint64_t accepted = 0;
};

// Follows the entries from the pointer's on in `direction` while they point at starts of `kind`.
// One entry that does not is passed over where the two after it do: a table in another order
// than its texts lists the first text of a script (after code, no end code) among the others,
// and some tables hold a dummy entry.
Result<Run> follow(StartTests& starts, const StartShape& shape, const Kind& kind,
                   const TargetOf& targetOf, int direction, std::uint64_t own) {
  Run run;
  std::uint64_t previous = own;
  // Whether entry `steps` points at a start of the kind, not at the one the entry before points
  // at (a run of one value is no table); its target in `at`.
  auto passes = [&](std::uint64_t steps, std::uint64_t before,
                    std::uint64_t& at) -> Result<bool> {
    QUORVEL_TRY_TAKE(found, targetOf(steps, direction));
    if (!found || *found == before || !kind.inPlace(shape, steps, direction, *found)) return false;
    at = *found;
    return starts.same(shape, kind.kind, *found, kind.width());
  };
  for (std::uint64_t steps = 1; run.extent < kMaxTableEntries;) {
    std::uint64_t at = 0;
    QUORVEL_TRY_TAKE(here, passes(steps, previous, at));
    if (here) {
      run.extent = steps++;
      ++run.accepted;
      previous = at;
      continue;
    }
    if (kind.kind == StartKind::kRecord) break;  // a table of records lists them in order
    std::uint64_t first = 0, second = 0;
    QUORVEL_TRY_TAKE(next, passes(steps + 1, ~std::uint64_t{0}, first));
    if (!next) break;
    QUORVEL_TRY_TAKE(after, passes(steps + 2, first, second));
    if (!after) break;
    run.extent = steps + 2;
    run.accepted += 2;
    previous = second;
    steps += 3;
  }
  return run;
}

struct Best {
  std::uint64_t entries = 1;  // that point at starts of the kind
  std::uint64_t span = 1;     // of the table, with the entries passed over
  std::uint64_t back = 0;     // entries before the pointer's
  std::size_t stride = 0;
  StartKind kind = StartKind::kTextStart;
  std::uint64_t specificEntries = 1;
  StartKind specificKind = StartKind::kTextStart;
};

// Keeps in `best` what `here`, the entries a stride of `stride` found, holds more of: entries of
// the kind with the most (and the table they make), entries of the specific kinds.
void keepStride(Best& best, const Best& here, std::size_t stride) {
  if (here.specificEntries > best.specificEntries) {
    best.specificEntries = here.specificEntries;
    best.specificKind = here.specificKind;
  }
  if (here.entries > best.entries) {
    best.entries = here.entries;
    best.span = here.span;
    best.back = here.back;
    best.stride = stride;
    best.kind = here.kind;
  }
}

// The counts of `best` in `evidence`.
void takeCounts(TableEvidence& evidence, const Best& best) {
  evidence.entries = best.entries;
  evidence.kind = best.kind;
  evidence.specificEntries = best.specificEntries;
  evidence.specificKind = best.specificKind;
}

// The table of `best` around the entry at `offset`, its entries `stride` apart and `bytes` long.
PointerTable tableOf(const Best& best, std::uint64_t offset, std::size_t stride, std::size_t bytes) {
  const std::uint64_t start = offset - best.back * stride;
  return PointerTable{start, start + (best.span - 1) * stride + bytes - 1, best.span, stride};
}

// The kind of start with the most entries around the pointer's, of those the entries beside it
// point at: (entries, entries before it).
// `ownTextStart`: whether the pointer's own start is a text's start (kTextStart), which the
// other kinds hold of it by their making; a value beside a real table that points into a text
// would otherwise take the table's entries for its own.
Result<Best> bestKind(StartTests& starts, const StartShape& shape, const TargetOf& targetOf,
                      bool records, bool ownTextStart) {
  Best best;
  Target beside[2] = {targetOf(1, 1), targetOf(1, -1)};
  std::optional<std::uint64_t> near[2];
  for (int i = 0; i < 2; ++i) {
    QUORVEL_TRY(beside[i]);
    near[i] = beside[i].value();
    if (!near[i] || *near[i] == shape.at) {
      near[i].reset();
      continue;
    }
    QUORVEL_TRY_TAKE(may, starts.mayStart(shape, *near[i]));
    if (!may) near[i].reset();
  }
  if (!near[0] && !near[1]) return best;
  std::vector<Kind> kinds;
  if (shape.codeBefore) kinds.push_back({StartKind::kSameCode});
  if (shape.afterEnd) kinds.push_back({StartKind::kAfterEnd});
  if (ownTextStart) kinds.push_back({StartKind::kTextStart});
  // Records of the width from the pointer's start to a neighbour's, the entry after pointing at
  // the record after (or before) by that width.
  for (int i = 0; i < 2; ++i) {
    if (!records || !near[i]) continue;
    const std::int64_t step = (static_cast<std::int64_t>(*near[i]) - static_cast<std::int64_t>(shape.at)) *
                              (i == 0 ? 1 : -1);
    const std::uint64_t apart = static_cast<std::uint64_t>(step < 0 ? -step : step);
    if (apart >= kRecordUnits[0] * starts.width() && apart <= kRecordUnits[1] * starts.width()) {
      kinds.push_back({StartKind::kRecord, step});
    }
  }
  for (const Kind& kind : kinds) {
    bool any = false;
    for (int i = 0; i < 2; ++i) {
      const auto& at = near[i];
      if (!at || !kind.inPlace(shape, 1, i == 0 ? 1 : -1, *at)) continue;
      QUORVEL_TRY_TAKE(same, starts.same(shape, kind.kind, *at, kind.width()));
      any = any || same;
    }
    if (!any) continue;
    QUORVEL_TRY_TAKE(on, follow(starts, shape, kind, targetOf, 1, shape.at));
    QUORVEL_TRY_TAKE(back, follow(starts, shape, kind, targetOf, -1, shape.at));
    const std::uint64_t entries = 1 + back.accepted + on.accepted;
    if (entries > best.entries) {
      best.entries = entries;
      best.span = 1 + back.extent + on.extent;
      best.back = back.extent;
      best.kind = kind.kind;
    }
    if (kind.kind != StartKind::kTextStart && entries > best.specificEntries) {
      best.specificEntries = entries;
      best.specificKind = kind.kind;
    }
  }
  return best;
}

// The offset `steps` strides from `offset`, if the file has it.
std::optional<std::uint64_t> stepFrom(std::uint64_t offset, std::uint64_t steps,
                                      std::size_t stride, int direction) {
  const std::uint64_t distance = steps * stride;
  if (direction < 0) {
    if (distance > offset) return std::nullopt;
    return offset - distance;
  }
  return offset + distance;
}

std::optional<std::uint64_t> targetIn(std::int64_t value, std::int64_t base, std::uint64_t size) {
  const std::int64_t target = value - base;
  if (target < 0 || static_cast<std::uint64_t>(target) >= size) return std::nullopt;
  return static_cast<std::uint64_t>(target);
}

}  // namespace

Result<TableEvidence> tableEvidence(FileWindow& window, StartTests& starts,
                                    const StoredPointer& pointer, const BaseRule& rule) {
  TableEvidence evidence;
  const std::size_t bytes = formatBytes(pointer.format);
  const StartShape shape = starts.shape(pointer.target);
  QUORVEL_TRY_TAKE(ownIsStart, starts.same(shape, StartKind::kTextStart, shape.at));
  EntryReader reader(window);
  const std::size_t first = pointer.stride != 0 ? pointer.stride : bytes;
  const std::size_t last = pointer.stride != 0 ? pointer.stride : kMaxPointerStride;
  Best best;
  for (std::size_t stride = first; stride <= last; ++stride) {
    const TargetOf targetOf = [&](std::uint64_t steps, int direction) -> Target {
      const std::optional<std::uint64_t> at = stepFrom(pointer.offset, steps, stride, direction);
      if (!at) return std::optional<std::uint64_t>();
      QUORVEL_TRY_TAKE(entry, reader.read(*at, bytes));
      if (entry == nullptr) return std::optional<std::uint64_t>();
      return targetIn(readPointer(entry, pointer.format), pointer.base, window.size());
    };
    QUORVEL_TRY_TAKE(here, bestKind(starts, shape, targetOf, true, ownIsStart));
    keepStride(best, here, stride);
  }
  takeCounts(evidence, best);
  if (best.entries >= 3) evidence.table = tableOf(best, pointer.offset, best.stride, bytes);
  if (pointer.format != PointerFormat::k16le) return evidence;

  // Far pointers: a bank byte right before or after each 16-bit address, naming the bank of the
  // text it points at; the table's entries point into any bank.
  for (const std::uint64_t bankSize : rule.farBankSizes()) {
    const std::optional<std::uint32_t> ownBank = rule.bankOf(pointer.target, bankSize);
    if (!ownBank) continue;
    for (const int beside : {-1, 2}) {
      if (beside < 0 && pointer.offset == 0) continue;
      const std::uint64_t bankAt = pointer.offset + static_cast<std::uint64_t>(beside);
      QUORVEL_TRY_TAKE(ownByte, reader.read(bankAt, 1));
      if (ownByte == nullptr || *ownByte != *ownBank) continue;
      Best far;
      for (std::size_t stride = std::max<std::size_t>(first, 3); stride <= last; ++stride) {
        const TargetOf targetOf = [&](std::uint64_t steps, int direction) -> Target {
          const std::optional<std::uint64_t> at = stepFrom(pointer.offset, steps, stride, direction);
          if (!at || (beside < 0 && *at == 0)) return std::optional<std::uint64_t>();
          const std::uint64_t from = beside < 0 ? *at - 1 : *at;
          QUORVEL_TRY_TAKE(entry, reader.read(from, 3));
          if (entry == nullptr) return std::optional<std::uint64_t>();
          const std::uint8_t* address = beside < 0 ? entry + 1 : entry;
          const std::uint8_t bank = beside < 0 ? entry[0] : entry[2];
          return rule.farOffset(readPointer(address, PointerFormat::k16le), bank, bankSize,
                                window.size());
        };
        QUORVEL_TRY_TAKE(here, bestKind(starts, shape, targetOf, false, ownIsStart));
        keepStride(far, here, stride);
      }
      if (far.entries >= 3 && far.entries >= evidence.entries) {
        takeCounts(evidence, far);
        evidence.table = tableOf(far, pointer.offset, far.stride, bytes);
        evidence.bank = BankByte{bankAt, *ownBank};
      }
    }
  }
  return evidence;
}

Result<TableEvidence> splitEvidence(FileWindow& window, StartTests& starts, const SplitHit& hit,
                                    std::int64_t base, std::uint64_t target) {
  TableEvidence evidence;
  const StartShape shape = starts.shape(target);
  QUORVEL_TRY_TAKE(ownStart, starts.same(shape, StartKind::kTextStart, shape.at));
  EntryReader lows(window), highs(window);
  const TargetOf targetOf = [&](std::uint64_t steps, int direction) -> Target {
    const std::optional<std::uint64_t> low = stepFrom(hit.low, steps, 1, direction);
    const std::optional<std::uint64_t> high = stepFrom(hit.high, steps, 1, direction);
    // The rows end where they would run into each other.
    if (!low || !high || *low == hit.high || *high == hit.low) return std::optional<std::uint64_t>();
    QUORVEL_TRY_TAKE(l, lows.read(*low, 1));
    QUORVEL_TRY_TAKE(h, highs.read(*high, 1));
    if (l == nullptr || h == nullptr) return std::optional<std::uint64_t>();
    return targetIn(std::int64_t{*h} << 8 | *l, base, window.size());
  };
  QUORVEL_TRY_TAKE(best, bestKind(starts, shape, targetOf, true, ownStart));
  takeCounts(evidence, best);
  if (best.entries >= 3) {
    evidence.table = tableOf(best, hit.low, 1, 1);
    evidence.highFirst = hit.high - best.back;
  }
  return evidence;
}

}  // namespace quorvel
