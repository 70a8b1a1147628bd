// The entries of a pointer table read for the script of "-dump": where each stands, where it
// points, and how far the table reaches, checked against how its texts lie.
#include "run/tableentries.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "util/hex.h"

namespace quorvel {
namespace {

// Entries a table is followed for at most beyond the ends the pointer search found, either way.
constexpr std::int64_t kMaxEntriesBeyond = 16;
// Texts apart from the rest, at most, that a table the pointer search found may hold at its ends
// of entries that are none of its own.
constexpr std::size_t kMaxOutliers = 3;
// The share of its units, in hundredths, that read as text in a text an entry beyond the table's
// ends points at: code reads as a letter here and there, text nearly throughout.
constexpr unsigned kTextShare = 60;

// What the base of `pointer` was taken from, as the script's heading says it.
std::string baseSource(const FoundPointer& pointer, const BaseRule& rule) {
  std::string source;
  if (rule.kind == BaseRule::Kind::kGiven) {
    source = "given with -base";
  } else if (pointer.relative) {
    source = "from the texts' starts";
  } else {
    const std::string description = rule.description();
    source = description.substr(0, description.find(':'));
  }
  if (!pointer.mapping.empty()) source += ": " + pointer.mapping;
  return source;
}

// How the entries of a table lie, and how a value turns into a place.
struct Layout {
  ScriptPointer::Form form = ScriptPointer::Form::kWhole;
  std::uint64_t first = 0;   // the first entry's value (a split table's low byte)
  std::uint64_t high = 0;    // kSplit: the first entry's high byte
  std::size_t stride = 0;
  PointerFormat format = PointerFormat::k16le;
  std::int64_t base = 0;
  std::int64_t side = 0;         // kFar: the bank byte's place from the address
  std::uint64_t bankSize = 0;    // kFar
  const BaseRule* rule = nullptr;

  std::size_t bytes() const { return form == ScriptPointer::Form::kWhole ? formatBytes(format) : 2; }
};

// The bank size whose far pointer reads `pointer` as it was found.
std::optional<std::uint64_t> farBankSize(const FoundPointer& pointer, const BaseRule& rule,
                                         std::uint64_t fileSize) {
  const BankByte& bank = *pointer.evidence.bank;
  for (const std::uint64_t size : rule.farBankSizes()) {
    if (rule.farOffset(pointer.hit.value & 0xFFFF, bank.bank, size, fileSize) == pointer.target) {
      return size;
    }
  }
  return std::nullopt;
}

// The layout of the table of `pointer`.
Result<Layout, Failure> layoutOf(const FoundPointer& pointer, const BaseRule& rule,
                                 std::uint64_t fileSize) {
  const TableEvidence& evidence = pointer.evidence;
  Layout layout;
  layout.first = evidence.table->first;
  layout.stride = evidence.table->stride;
  layout.format = pointer.hit.format;
  layout.base = pointer.base;
  layout.rule = &rule;
  if (pointer.high) {
    layout.form = ScriptPointer::Form::kSplit;
    layout.high = evidence.highFirst;
    layout.stride = 1;
  } else if (const auto& bank = evidence.bank) {
    layout.form = ScriptPointer::Form::kFar;
    layout.side = static_cast<std::int64_t>(bank->at) - static_cast<std::int64_t>(pointer.hit.offset);
    const auto size = farBankSize(pointer, rule, fileSize);
    if (!size) return UserError{"The far pointers' banks are of no size the header gives."};
    layout.bankSize = *size;
  }
  return layout;
}

// Entry `index` of the table (counted from its first, before it where below zero); none where its
// bytes lie outside the file.
Result<std::optional<TableEntry>, Failure> entryAt(FileWindow& window, const Layout& layout,
                                                   std::int64_t index) {
  const std::int64_t step = index * static_cast<std::int64_t>(layout.stride);
  const std::int64_t at = static_cast<std::int64_t>(layout.first) + step;
  const std::int64_t size = static_cast<std::int64_t>(window.size());
  auto inFile = [&](std::int64_t place) -> std::optional<std::uint64_t> {
    if (place < 0 || place >= size) return std::nullopt;
    return static_cast<std::uint64_t>(place);
  };
  TableEntry entry;
  entry.pointer.index = static_cast<std::uint64_t>(index);
  entry.pointer.form = layout.form;
  switch (layout.form) {
    case ScriptPointer::Form::kSplit: {
      const std::int64_t high = static_cast<std::int64_t>(layout.high) + step;
      if (at < 0 || high < 0 || at >= size || high >= size) return std::optional<TableEntry>();
      QUORVEL_TRY_TAKE(low, copiedBytes(window, static_cast<std::uint64_t>(at), static_cast<std::uint64_t>(at) + 1));
      QUORVEL_TRY_TAKE(top, copiedBytes(window, static_cast<std::uint64_t>(high), static_cast<std::uint64_t>(high) + 1));
      if (low.empty() || top.empty()) return std::optional<TableEntry>();
      entry.pointer.at = static_cast<std::uint64_t>(at);
      entry.pointer.high = static_cast<std::uint64_t>(high);
      entry.target = inFile((std::int64_t{top[0]} << 8 | low[0]) - layout.base);
      entry.offsetting = -layout.base;
      return std::optional(entry);
    }
    case ScriptPointer::Form::kFar: {
      const std::int64_t from = std::min(at, at + layout.side);
      const std::int64_t to = std::max(at + 2, at + layout.side + 1);
      if (from < 0 || to > size) return std::optional<TableEntry>();
      QUORVEL_TRY_TAKE(held, copiedBytes(window, static_cast<std::uint64_t>(from), static_cast<std::uint64_t>(to)));
      if (held.size() != static_cast<std::size_t>(to - from)) return std::optional<TableEntry>();
      const std::uint32_t value = readPointer(held.data() + (at - from), PointerFormat::k16le);
      entry.bank = held[static_cast<std::size_t>(at + layout.side - from)];
      entry.pointer.at = static_cast<std::uint64_t>(at);
      entry.pointer.high = static_cast<std::uint64_t>(at) + 1;
      entry.pointer.bank = static_cast<std::uint64_t>(at + layout.side);
      entry.target = layout.rule->farOffset(value, entry.bank, layout.bankSize, window.size());
      if (entry.target) {
        entry.offsetting = static_cast<std::int64_t>(*entry.target) - (std::int64_t{entry.bank} << 16 | value);
      }
      return std::optional(entry);
    }
    case ScriptPointer::Form::kWhole: {
      const std::size_t bytes = formatBytes(layout.format);
      if (at < 0 || at + static_cast<std::int64_t>(bytes) > size) return std::optional<TableEntry>();
      QUORVEL_TRY_TAKE(held, copiedBytes(window, static_cast<std::uint64_t>(at), static_cast<std::uint64_t>(at) + bytes));
      if (held.size() != bytes) return std::optional<TableEntry>();
      entry.pointer.at = static_cast<std::uint64_t>(at);
      entry.target = inFile(std::int64_t{readPointer(held.data(), layout.format)} - layout.base);
      entry.offsetting = -layout.base;
      return std::optional(entry);
    }
  }
  return std::optional<TableEntry>();
}

// The bytes the script writes for `entry`.
void entryBytes(const TableEntry& entry, const Layout& layout, std::vector<std::uint64_t>& into) {
  const ScriptPointer& p = entry.pointer;
  if (p.form == ScriptPointer::Form::kWhole) {
    for (std::size_t b = 0; b < formatBytes(layout.format); ++b) into.push_back(p.at + b);
    return;
  }
  into.insert(into.end(), {p.at, p.high});
  if (p.form == ScriptPointer::Form::kFar) into.push_back(p.bank);
}

// The words for the table the entries [0, count) of `layout` make, with `pointer`'s base.
std::string describe(const Layout& layout, std::uint64_t count, const FoundPointer& pointer,
                     const BaseRule& rule) {
  const std::string base = "base " + baseText(pointer.base) + " (" + baseSource(pointer, rule) + ")";
  const std::string entries = std::to_string(count) + (count == 1 ? " entry" : " entries");
  if (layout.form == ScriptPointer::Form::kSplit) {
    return "the tables " + hexNumber(layout.first) + "-" + hexNumber(layout.first + count - 1) +
           " and " + hexNumber(layout.high) + "-" + hexNumber(layout.high + count - 1) +
           " of the low and the high bytes, " + entries + ", " + base;
  }
  const std::uint64_t last = layout.first + (count - 1) * layout.stride + layout.bytes() - 1;
  std::string text = "the table " + hexNumber(layout.first) + "-" + hexNumber(last) + ", " + entries +
                     " of " + std::string(formatName(layout.format)) + " every " +
                     std::to_string(layout.stride) + " bytes, ";
  if (layout.form == ScriptPointer::Form::kFar) {
    return text + "the bank byte " + (layout.side < 0 ? "before" : "after") + " each address (" +
           std::to_string(layout.bankSize >> 10) + " KiB banks, " + baseSource(pointer, rule) + ")";
  }
  return text + base;
}

// Where the text at `from` ends, after the first unit `end` at or after it: none within the
// most a text takes. Read a stretch at a time, as most texts are short.
Result<std::optional<std::uint64_t>, Failure> endAfter(FileWindow& window, std::uint64_t from,
                                                       std::uint32_t end, UnitLayout unit) {
  const std::uint64_t limit = std::min(window.size(), from + kMaxTextUnits * unit.bytes);
  for (std::uint64_t at = from, stretch = 256; at < limit; stretch *= 2) {
    const std::uint64_t to = std::min(limit, at + stretch);
    QUORVEL_TRY_TAKE(bytes, copiedBytes(window, at, to));
    std::size_t k = 0;
    for (; k + unit.bytes <= bytes.size(); k += unit.bytes) {
      if (unitAt(bytes.data() + k, unit) == end) return std::optional(at + k + unit.bytes);
    }
    if (bytes.size() < to - at || k == 0) break;
    at += k;
  }
  return std::optional<std::uint64_t>();
}

// How texts lie back to back: records of one width, or each after the end code of the one before.
struct Joining {
  std::uint64_t width = 0;             // of records, or 0
  std::optional<std::uint32_t> end;    // the end code, without records
  std::uint64_t raw = 0;               // bytes before each text's first letter (a struct's fields)
};

// Where the text at `from` ends as `joining` has it; none where that is not known.
Result<std::optional<std::uint64_t>, Failure> endOf(FileWindow& window, const Joining& joining,
                                                    std::uint64_t from, UnitLayout unit) {
  if (joining.width != 0) return std::optional(from + joining.width);
  if (!joining.end) return std::optional<std::uint64_t>();
  return endAfter(window, from + joining.raw, *joining.end, unit);
}

// Where each text at `places` ends, as `joining` has it.
Result<std::vector<std::optional<std::uint64_t>>, Failure> endsOf(
    FileWindow& window, const Joining& joining, const std::vector<std::uint64_t>& places,
    UnitLayout unit) {
  std::vector<std::optional<std::uint64_t>> ends;
  for (const std::uint64_t place : places) {
    QUORVEL_TRY_TAKE(end, endOf(window, joining, place, unit));
    ends.push_back(end);
  }
  return ends;
}

// Whether each text at `places` (sorted) lies back to back with another of them: it ends where
// the next starts, or starts where the one before ends.
std::vector<bool> joinedOf(const std::vector<std::uint64_t>& places,
                           const std::vector<std::optional<std::uint64_t>>& ends) {
  std::vector<bool> joined(places.size(), false);
  for (std::size_t k = 1; k < places.size(); ++k) {
    if (ends[k - 1] == std::optional(places[k])) joined[k - 1] = joined[k] = true;
  }
  return joined;
}

// Whether a text at `target` lies back to back with those at `places` (sorted): it starts where
// the one before it ends and ends where the one after it starts.
Result<bool, Failure> backToBack(FileWindow& window, const Joining& joining,
                                 const std::vector<std::uint64_t>& places, std::uint64_t target,
                                 UnitLayout unit) {
  if (places.empty()) return false;
  const auto after = std::lower_bound(places.begin(), places.end(), target);
  if (after != places.begin()) {
    QUORVEL_TRY_TAKE(end, endOf(window, joining, *(after - 1), unit));
    if (end != std::optional(target)) return false;
  }
  if (after != places.end()) {
    QUORVEL_TRY_TAKE(end, endOf(window, joining, target, unit));
    if (end != std::optional(*after)) return false;
  }
  return true;
}

// The bytes the script writes for the entries of `out`, which no text may take, and the places
// the entries point at; an entry that points into those bytes points at no text.
void gather(TableEntries& out, const Layout& layout) {
  out.taken.clear();
  out.places.clear();
  for (const TableEntry& entry : out.entries) entryBytes(entry, layout, out.taken);
  std::sort(out.taken.begin(), out.taken.end());
  for (TableEntry& entry : out.entries) {
    if (entry.target && std::binary_search(out.taken.begin(), out.taken.end(), *entry.target)) {
      entry.target.reset();
    }
    if (entry.target) out.places.push_back(*entry.target);
  }
  std::sort(out.places.begin(), out.places.end());
  out.places.erase(std::unique(out.places.begin(), out.places.end()), out.places.end());
}

// The unit right before most of `places`, where two or more have one: the end code of the text
// before each (or what pads records).
Result<std::optional<std::uint32_t>, Failure> unitBefore(FileWindow& window,
                                                        const std::vector<std::uint64_t>& places,
                                                        UnitLayout unit) {
  std::map<std::uint32_t, std::size_t> before;
  for (const std::uint64_t place : places) {
    if (place < unit.bytes) continue;
    QUORVEL_TRY_TAKE(bytes, copiedBytes(window, place - unit.bytes, place));
    if (bytes.size() == unit.bytes) ++before[unitAt(bytes.data(), unit)];
  }
  std::optional<std::uint32_t> found;
  std::size_t most = 1;
  for (const auto& [code, times] : before) {
    if (times > most && 2 * times >= places.size()) {
      found = code;
      most = times;
    }
  }
  return found;
}

// Whether entry `i` of `out`, at an end of the table, is none of the table's: the texts of the
// others lie back to back (as records, or each after the end code of the one before, whichever
// joins the most, and only where that joins nearly all) and its own does not.
Result<bool, Failure> isOutlier(FileWindow& window, const TableEntries& out, std::size_t i,
                                std::uint64_t raw, UnitLayout unit) {
  const std::vector<std::uint64_t>& places = out.places;
  if (places.size() < 4) return false;
  std::vector<bool> joined;
  std::size_t most = 0;
  for (const Joining joining : {Joining{usualGap(places), std::nullopt, 0}, Joining{0, out.before, raw}}) {
    QUORVEL_TRY_TAKE(ends, endsOf(window, joining, places, unit));
    std::vector<bool> these = joinedOf(places, ends);
    const auto count = static_cast<std::size_t>(std::count(these.begin(), these.end(), true));
    if (count > most) {
      most = count;
      joined = std::move(these);
    }
  }
  if (most < 3 || most + kMaxOutliers < places.size() || 4 * most < 3 * places.size()) return false;
  const std::optional<std::uint64_t> target = out.entries[i].target;
  if (!target) return true;
  const auto at = std::lower_bound(places.begin(), places.end(), *target);
  return !joined[static_cast<std::size_t>(at - places.begin())];
}

// Drops the entries at either end of `out` that are none of the table's, counting in `first`
// and `last` the indexes of the ends kept.
Result<void, Failure> trimEnds(FileWindow& window, const Layout& layout, TableEntries& out,
                               std::uint64_t raw, UnitLayout unit, std::int64_t& first,
                               std::int64_t& last) {
  while (out.entries.size() > 3) {
    QUORVEL_TRY_TAKE(front, isOutlier(window, out, 0, raw, unit));
    if (!front) break;
    out.entries.erase(out.entries.begin());
    ++first;
    gather(out, layout);
  }
  while (out.entries.size() > 3) {
    QUORVEL_TRY_TAKE(back, isOutlier(window, out, out.entries.size() - 1, raw, unit));
    if (!back) break;
    out.entries.pop_back();
    --last;
    gather(out, layout);
  }
  return {};
}

// Takes in the entries up to kMaxEntriesBeyond beyond either end of `out` whose texts lie back to
// back with the table's as `joining` has it and read as text as `share` says, counting in
// `first` and `last` the indexes of the ends.
Result<void, Failure> reachBeyond(FileWindow& window, const Layout& layout, TableEntries& out,
                                  const Joining& joining, UnitLayout unit, const TextShare& share,
                                  std::int64_t& first, std::int64_t& last) {
  // In a table in file order an entry beyond an end points beyond the texts at that end. (A far
  // pointer's table is in order where the texts of each bank are; an entry that points at a text
  // an entry before it points at says nothing of the order.)
  std::map<std::int64_t, std::vector<std::uint64_t>> listed;  // by offsetting
  std::set<std::uint64_t> seen;
  for (const TableEntry& entry : out.entries) {
    if (entry.target && seen.insert(*entry.target).second) listed[entry.offsetting].push_back(*entry.target);
  }
  const bool ordered = std::all_of(listed.begin(), listed.end(), [](const auto& group) {
    return std::is_sorted(group.second.begin(), group.second.end());
  });
  // Nor is a text far longer than the table's: code that holds no end code for a while.
  std::uint64_t longest = 0;
  for (const std::uint64_t place : out.places) {
    QUORVEL_TRY_TAKE(end, endOf(window, joining, place, unit));
    if (end) longest = std::max(longest, *end - place);
  }

  for (const int direction : {-1, 1}) {
    for (std::int64_t step = 1; step <= kMaxEntriesBeyond; ++step) {
      const std::int64_t index = direction < 0 ? first - 1 : last + 1;
      QUORVEL_TRY_TAKE(entry, entryAt(window, layout, index));
      if (!entry || !entry->target) break;
      std::vector<std::uint64_t> bytes;
      entryBytes(*entry, layout, bytes);
      const bool overlaps = std::any_of(bytes.begin(), bytes.end(), [&](std::uint64_t at) {
        return std::binary_search(out.taken.begin(), out.taken.end(), at);
      });
      if (overlaps || std::binary_search(out.taken.begin(), out.taken.end(), *entry->target)) break;
      const std::uint64_t target = *entry->target;
      const auto group = listed.find(entry->offsetting);
      if (group == listed.end()) break;
      // In order, the texts of its own group; else all of them.
      const std::vector<std::uint64_t>& own = ordered ? group->second : out.places;
      if (ordered && (direction < 0 ? target >= own.front() : target <= own.back())) break;
      QUORVEL_TRY_TAKE(end, endOf(window, joining, target, unit));
      if (!end || *end - target > 2 * longest) break;
      // Its letters read as text: what stands before them, and its end code, are no letters.
      const std::uint64_t letters = joining.end ? *end - unit.bytes : *end;
      QUORVEL_TRY_TAKE(texty, share(std::min(target + joining.raw, letters), letters));
      if (texty < kTextShare) break;
      // Before the first text it ends where that starts; after the last it starts where that
      // ends; between two, both.
      bool joins = false;
      if (target < own.front()) {
        joins = *end == own.front();
      } else if (target > own.back()) {
        QUORVEL_TRY_TAKE(previous, endOf(window, joining, own.back(), unit));
        joins = previous == std::optional(target);
      } else {
        QUORVEL_TRY_TAKE(between, backToBack(window, joining, out.places, target, unit));
        joins = between;
      }
      if (!joins) break;
      if (direction < 0) {
        out.entries.insert(out.entries.begin(), *entry);
        first = index;
        group->second.insert(group->second.begin(), target);
      } else {
        out.entries.push_back(*entry);
        last = index;
        group->second.push_back(target);
      }
      gather(out, layout);
    }
  }
  return {};
}

}  // namespace

Result<std::vector<std::uint8_t>> copiedBytes(FileWindow& window, std::uint64_t from,
                                          std::uint64_t to) {
  QUORVEL_TRY_TAKE(span, window.read(from, to));
  return std::vector<std::uint8_t>(span.begin(), span.end());
}

std::uint64_t usualGap(const std::vector<std::uint64_t>& places) {
  std::map<std::uint64_t, std::size_t> gaps;
  for (std::size_t k = 1; k < places.size(); ++k) ++gaps[places[k] - places[k - 1]];
  std::uint64_t best = 0;
  std::size_t most = 0;
  for (const auto& [gap, count] : gaps) {
    if (count > most) {
      best = gap;
      most = count;
    }
  }
  return best;
}

Result<TableEntries, Failure> tableEntries(FileWindow& window, const BaseRule& rule,
                                           const PointerReport& report, UnitLayout unit,
                                           const TextShare& share) {
  if (!report.searched || report.pointers.empty() || !report.pointers.front().evidence.table) {
    return UserError{"No table of pointers to the hit's text was found: \"-dump\" has no texts "
                     "to write."};
  }
  const FoundPointer& strongest = report.pointers.front();
  TableEntries out;
  QUORVEL_TRY_TAKE(layout, layoutOf(strongest, rule, window.size()));
  const std::int64_t count = static_cast<std::int64_t>(strongest.evidence.table->entries);
  for (std::int64_t i = 0; i < count; ++i) {
    QUORVEL_TRY_TAKE(entry, entryAt(window, layout, i));
    if (!entry) return UserError{"The pointer table reaches past the end of the file."};
    out.entries.push_back(*entry);
  }
  out.bits = layout.form == ScriptPointer::Form::kSplit ? 16
             : layout.form == ScriptPointer::Form::kFar ? 24
                                                        : static_cast<unsigned>(8 * formatBytes(layout.format));
  out.bigEndian = layout.form == ScriptPointer::Form::kWhole && formatBigEndian(layout.format);
  gather(out, layout);
  if (out.places.empty()) {
    return UserError{"No entry of the table of pointers points at a text: \"-dump\" has no texts "
                     "to write."};
  }
  QUORVEL_TRY_TAKE(before, unitBefore(window, out.places, unit));
  out.before = before;

  const std::uint64_t raw =
      report.text.start > strongest.target ? report.text.start - strongest.target : 0;
  // The pointer search may end a table one entry late or early: where the texts of the others
  // lie back to back, an entry at either end whose text does not is no entry of the table, and
  // an entry beyond either end whose text does is one (the script's first text follows code, not
  // an end code, so that its pointer is no evidence of the table).
  std::int64_t first = 0, last = count - 1;
  QUORVEL_TRY(trimEnds(window, layout, out, raw, unit, first, last));

  // Places one width apart are records, whatever the walk took for an end code in them, unless
  // each text ends right where the next starts (lines that happen to be as long).
  const std::uint64_t gap = usualGap(out.places);
  bool oneWidth = out.places.size() >= 3;
  for (std::size_t k = 1; k < out.places.size() && oneWidth; ++k) {
    oneWidth = out.places[k] - out.places[k - 1] == gap;
  }
  if (oneWidth && out.before) {
    const Joining lines{0, out.before, raw};
    QUORVEL_TRY_TAKE(ends, endsOf(window, lines, out.places, unit));
    const std::vector<bool> joined = joinedOf(out.places, ends);
    oneWidth = !std::all_of(joined.begin(), joined.end(), [](bool one) { return one; });
  }
  out.records = strongest.evidence.kind == StartKind::kRecord || oneWidth;
  out.width = out.records ? gap : 0;
  const Joining joining{out.width, out.records ? std::nullopt : out.before, raw};
  QUORVEL_TRY(reachBeyond(window, layout, out, joining, unit, share, first, last));

  // The entries counted from the first.
  for (TableEntry& entry : out.entries) {
    entry.pointer.index = static_cast<std::uint64_t>(static_cast<std::int64_t>(entry.pointer.index) - first);
  }
  Layout from = layout;
  from.first = static_cast<std::uint64_t>(static_cast<std::int64_t>(layout.first) +
                                          first * static_cast<std::int64_t>(layout.stride));
  from.high = static_cast<std::uint64_t>(static_cast<std::int64_t>(layout.high) + first);
  out.described = describe(from, static_cast<std::uint64_t>(last - first + 1), strongest, rule);
  return out;
}

}  // namespace quorvel
