// The pointers to a hit's text: the values of its candidate starts under every reading of the
// base, looked for in one pass over the file with the relative search (no base, or one a header
// suggests) and the rows of split tables beside them; then the table around each pointer found,
// which orders them and so says where the text starts.
#include "text/textpointers.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "pointers/pointerpass.h"
#include "text/candidatevalues.h"
#include "text/foundpointers.h"
#include "text/textstarts.h"
#include "util/hex.h"

namespace quorvel {
namespace {

// Texts whose pointers are weighed in the counts of a list, beyond those beside a neighbour.
constexpr std::size_t kMaxWeighedTexts = 2048;
// Split pointers paired at most.
constexpr std::size_t kMaxSplitPairs = 4096;

std::string numberText(std::uint64_t value) {
  char text[48];
  std::snprintf(text, sizeof text, "0x%llX (%llu)", static_cast<unsigned long long>(value),
                static_cast<unsigned long long>(value));
  return text;
}

}  // namespace

Result<PointerReport> findPointers(const Search& search, const GivenTable* given,
                                   const PointerSetup& setup, FileWindow& window,
                                   const Occurrence& hit) {
  PointerReport report;
  const BaseRule& rule = setup.rule;
  TextFinder finder(search, given, window);
  QUORVEL_TRY_TAKE(text, finder.textOf(hit.offset, hit.bytes.span()));
  report.text = text;
  const std::uint64_t start = report.text.start;
  report.separator = finder.foundSeparator();
  report.endCode = report.text.stop == TextSpan::Stop::kEndCode ? std::optional(report.text.code)
                                                                  : finder.foundEndCode();

  QUORVEL_TRY_TAKE(starts, finder.startsAfter(report.text, 2));
  StartTests tests(finder, report.text, hit.offset);

  PointerTargets targets;
  SplitTargets split;
  std::vector<RangeReading> readings, splitReadings;
  if (rule.known()) {
    addCandidates(targets, readings, &split, &splitReadings, rule, tests.firstCandidate(),
                  tests.lastCandidate(), search.unit.bytes, 0,
                  neighboursOf(finder, report.text, starts));
  }
  targets.finish();
  std::optional<RelativePointers> relative;
  if (rule.kind != BaseRule::Kind::kGiven) {
    if (starts.size() == 2 && starts[1] - starts[0] <= UINT32_MAX && starts[0] - start <= UINT32_MAX) {
      relative = RelativePointers{static_cast<std::uint32_t>(starts[0] - start),
                                  static_cast<std::uint32_t>(starts[1] - starts[0])};
    } else if (!rule.known()) {
      report.notices.push_back(Warning{
          "The hit's text is not followed by two more that end in its end code: without "
          "\"-base\" no pointers can be searched for."});
      return report;
    }
  }
  if (targets.empty() && !relative) {
    report.notices.push_back(Warning{"The base gives the text's start no address: no pointers "
                                     "can be searched for."});
    return report;
  }
  // Split tables the relative way, where the system keeps them.
  std::optional<SplitRelative> splitRelative;
  if (relative && rule.splitTables()) {
    const auto [highFrom, highTo] = rule.romHighBytes();
    splitRelative = SplitRelative{relative->first, relative->second, highFrom, highTo};
  }
  const PointerQuery query{relative ? &*relative : nullptr, targets.empty() ? nullptr : &targets,
                           rule.formats(), split.empty() ? nullptr : &split,
                           splitRelative ? &*splitRelative : nullptr, rule.romEnd()};
  QUORVEL_TRY_TAKE(found, searchForPointers(window.space(), query, 1));
  report.searched = true;

  // The pointers found, those most likely real first, as only so many are weighed.
  std::vector<FoundPointer> ordered, relatives, splits;
  std::vector<const PointerHit*> others;
  auto foundPointer = [&](const PointerHit& h) {
    const RangeReading& reading = readings[h.target];
    return FoundPointer{h, reading.base, static_cast<std::uint64_t>(static_cast<std::int64_t>(h.value) - reading.base),
                        reading.mapping, {}, {}, false, false};
  };
  for (const PointerHit& h : found.exact) {
    const std::int64_t target = static_cast<std::int64_t>(h.value) - readings[h.target].base;
    if (target < 0 || !tests.isCandidate(static_cast<std::uint64_t>(target))) continue;
    if (h.ordered) {
      ordered.push_back(foundPointer(h));
    } else {
      others.push_back(&h);
    }
  }
  // Of the others, those that point at the walk's start first, then those that point at a
  // place after a code (where a table's texts start), then the rest, each by offset.
  const std::uint64_t walkStart = report.text.start;
  auto rankOf = [&](const PointerHit* h) {
    const auto target = static_cast<std::uint64_t>(static_cast<std::int64_t>(h->value) - readings[h->target].base);
    if (target == walkStart) return 0;
    return tests.shape(target).codeBefore ? 1 : 2;
  };
  std::vector<std::pair<int, const PointerHit*>> ranked;
  for (const PointerHit* h : others) ranked.emplace_back(rankOf(h), h);
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const PointerHit& h : found.relative) {
    const std::int64_t base = static_cast<std::int64_t>(h.value) - static_cast<std::int64_t>(start);
    relatives.push_back({h, base, start, {}, {}, {}, false, true});
  }
  for (const SplitHit& pair : pairSplitHalves(split, found.splitHalves, kMaxSplitPairs)) {
    const RangeReading& reading = splitReadings[pair.range];
    const std::int64_t target = static_cast<std::int64_t>(pair.value) - reading.base;
    if (target < 0 || !tests.isCandidate(static_cast<std::uint64_t>(target))) continue;
    PointerHit h{pair.low, PointerFormat::k16le, 0, pair.value, pair.range, false};
    splits.push_back({h, reading.base, static_cast<std::uint64_t>(target), reading.mapping, {}, pair.high, false, false});
  }
  // Those of the relative way point at the walk's start; their first three entries are the
  // search's, and two more must point at starts of a kind that says something (bytes of text
  // read as high bytes differ by 0 or 1 often enough to make a fourth entry by chance).
  std::vector<FoundPointer> relativeSplits;
  if (splitRelative) {
    for (const SplitHit& pair : pairRelativeHalves(*splitRelative, found.relativeHalves, 64, kMaxSplitPairs)) {
      const std::int64_t base = static_cast<std::int64_t>(pair.value) - static_cast<std::int64_t>(start);
      PointerHit h{pair.low, PointerFormat::k16le, 0, pair.value, 0, false};
      relativeSplits.push_back({h, base, start, mappingOf(rule, start, base), {}, pair.high, false, true});
    }
  }

  std::vector<FoundPointer> all;
  std::size_t weighed = 0;
  const std::size_t budget = weighBudget(setup.size);
  auto weigh = [&](FoundPointer& pointer) -> Status {
    if (weighed >= budget) return {};
    ++weighed;
    QUORVEL_TRY_TAKE(evidence,
                     pointer.high
                         ? splitEvidence(window, tests,
                                         {pointer.hit.offset, *pointer.high, pointer.hit.value, 0},
                                         pointer.base, pointer.target)
                         : tableEvidence(window, tests,
                                         {pointer.hit.offset, pointer.hit.format, pointer.base,
                                          pointer.target, 0},
                                         rule));
    pointer.evidence = std::move(evidence);
    pointer.weighed = true;
    return {};
  };
  for (FoundPointer& pointer : ordered) {
    QUORVEL_TRY(weigh(pointer));
    all.push_back(std::move(pointer));
  }
  for (std::size_t i = 0; i < relatives.size(); ++i) {
    // One found both ways is one pointer, of the mapping the exact search names.
    const FoundPointer& r = relatives[i];
    const bool again = std::any_of(all.begin(), all.end(), [&](const FoundPointer& p) {
      return p.hit.offset == r.hit.offset && p.hit.format == r.hit.format && !p.high;
    });
    if (again) continue;
    QUORVEL_TRY_TAKE(weighedPointer, weighRelative(window, tests, rule, r, i < 64));
    ++weighed;
    all.push_back(std::move(weighedPointer));
  }
  for (FoundPointer& pointer : splits) {
    QUORVEL_TRY(weigh(pointer));
    // A split pointer is one only in rows of three entries or more.
    if (pointer.evidence.table) all.push_back(std::move(pointer));
  }
  for (FoundPointer& pointer : relativeSplits) {
    QUORVEL_TRY(weigh(pointer));
    if (!pointer.weighed || pointer.evidence.specificEntries < 5) continue;
    // A high row of one byte in a longer run of it is padding (FF, 00) that reads as the high
    // bytes of texts in one page.
    const std::uint64_t first = pointer.evidence.highFirst, entries = pointer.evidence.table->entries;
    if (first == 0) continue;
    QUORVEL_TRY_TAKE(row, window.read(first - 1, first + entries + 1));
    const bool oneByte = row.size() == entries + 2 &&
                         std::all_of(row.begin() + 1, row.end() - 1, [&](std::uint8_t b) { return b == row[1]; });
    if (oneByte && (row.front() == row[1] || row.back() == row[1])) continue;
    all.push_back(std::move(pointer));
  }
  // Those not weighed are listed only where they point at the start the text is said to have.
  std::vector<const PointerHit*> unweighed;
  for (const auto& [rank, h] : ranked) {
    if (weighed >= budget) {
      unweighed.push_back(h);
      continue;
    }
    FoundPointer pointer = foundPointer(*h);
    QUORVEL_TRY(weigh(pointer));
    all.push_back(std::move(pointer));
  }
  joinPieces(all);
  for (FoundPointer& pointer : all) {
    QUORVEL_TRY(toLastCandidate(window, tests, pointer));
  }
  std::vector<FoundPointer> kept = apart(std::move(all));
  auto byEvidence = [&](std::vector<FoundPointer>& pointers) {
    std::stable_sort(pointers.begin(), pointers.end(), [&](const FoundPointer& a, const FoundPointer& b) {
      if (strength(a) != strength(b)) return strength(a) > strength(b);
      if ((a.target == walkStart) != (b.target == walkStart)) return a.target == walkStart;
      if (a.target != b.target) return a.target > b.target;
      return a.hit.offset < b.hit.offset;
    });
  };
  byEvidence(kept);
  // The start the text is said to have: the one the strongest pointer beside another names, or
  // the walk's. A pointer alone to another candidate is a value that holds it by chance.
  const std::uint64_t named = !kept.empty() && strength(kept.front()) >= 2 ? kept.front().target : walkStart;
  bool more = false;
  for (const PointerHit* h : unweighed) {
    FoundPointer pointer = foundPointer(*h);
    if (pointer.target != named) continue;
    kept.push_back(std::move(pointer));
    more = true;
  }
  if (more) {
    kept = apart(std::move(kept));
    byEvidence(kept);
  }
  for (FoundPointer& pointer : kept) {
    if (strength(pointer) >= 2 || pointer.target == named) report.pointers.push_back(std::move(pointer));
  }
  // Of the hits not kept, those that hold the value of the start the text is said to have.
  std::uint64_t notKept = found.exactApartNotKept;
  if (!found.notKeptCells.empty()) {
    notKept = 0;
    for (std::uint32_t r = 0; r < targets.ranges().size(); ++r) {
      const PointerTargets::Range& range = targets.ranges()[r];
      const std::int64_t value = static_cast<std::int64_t>(named) + readings[r].base;
      if (value < range.first || value > range.last) continue;
      notKept += found.notKeptAt(r, range.first, static_cast<std::uint32_t>(value));
    }
  }
  report.total = report.pointers.size() + notKept + (found.relativeCount - found.relative.size());
  if (report.pointers.size() > kMaxReportedPointers) report.pointers.resize(kMaxReportedPointers);
  if (!report.pointers.empty()) report.text.start = finder.firstLetter(named, hit.offset);
  return report;
}

std::string baseLine(const PointerSetup& setup) {
  const std::string description = setup.rule.description();
  return description.empty() ? std::string() : "Base: " + description + "\n";
}

std::string pointerReportText(const PointerReport& report, const PointerSetup& setup,
                              UnitLayout unit) {
  return baseLine(setup) + textLine(report.text, unit) + pointerLines(report);
}

std::string pointerLines(const PointerReport& report) {
  std::string text;
  if (!report.searched) return text;
  for (const FoundPointer& pointer : report.pointers) {
    const TableEvidence& evidence = pointer.evidence;
    text += "Pointer: " + numberText(pointer.hit.offset);
    if (pointer.high) text += " and " + numberText(*pointer.high);
    text += " to " + numberText(pointer.target) + "  " +
            (pointer.high ? std::string("split") : std::string(formatName(pointer.hit.format))) +
            "  base " + baseText(pointer.base);
    if (!pointer.mapping.empty()) text += " (" + pointer.mapping + ")";
    if (const auto& table = evidence.table) {
      if (pointer.high) {
        text += "  tables " + hexNumber(table->first) + "-" + hexNumber(table->last) + " and " +
                hexNumber(evidence.highFirst) + "-" +
                hexNumber(evidence.highFirst + table->entries - 1) + ", " +
                std::to_string(table->entries) + " entries";
      } else {
        text += "  table " + hexNumber(table->first) + "-" + hexNumber(table->last) + ", " +
                std::to_string(table->entries) + " entries every " +
                std::to_string(table->stride) + " bytes";
      }
    }
    if (const auto& bank = evidence.bank) {
      text += "  bank byte at " + hexNumber(bank->at) + " (" + std::to_string(bank->bank) + ")";
    }
    if (pointer.target < report.text.start) {
      const std::uint64_t before = report.text.start - pointer.target;
      text += ", " + std::to_string(before) + (before == 1 ? " byte" : " bytes") +
              " before the text";
    }
    text += "\n";
  }
  if (report.pointers.empty()) {
    text += "Pointers: none found.\n";
  } else if (report.total > report.pointers.size()) {
    text += "Pointers: " + std::to_string(report.total) + " in all, the first " +
            std::to_string(report.pointers.size()) + " shown.\n";
  }
  return text;
}

PointerCounts::PointerCounts(const Search& search, const GivenTable* given,
                             const PointerSetup& setup, FileWindow& window)
    : search_(search), given_(given), setup_(setup), window_(window) {}

Status PointerCounts::count(std::FILE* rom) {
  RomScan scan(rom, makeScanPattern(search_), 0, RomScan::kDefaultChunkSize, setup_.size);
  for (;;) {
    std::uint64_t remaining = 1;
    ScanStep step = scan.next(remaining);
    if (auto* error = std::get_if<SystemError>(&step)) return std::move(*error);
    if (std::holds_alternative<NotFound>(step)) break;
    QUORVEL_TRY(add(std::get<Occurrence>(step)));
  }
  return finish();
}

Status PointerCounts::add(const Occurrence& hit) {
  if (!finder_) finder_.emplace(search_, given_, window_);
  TextFinder& finder = *finder_;
  QUORVEL_TRY_TAKE(span, finder.textOf(hit.offset, hit.bytes.span()));
  if (!runStarts_.empty() && runStarts_.back() == span.start) return {};
  runs_.push_back(hit.offset);
  runStarts_.push_back(span.start);
  const auto [place, added] =
      byStart_.emplace(span.start, static_cast<std::uint32_t>(texts_.size()));
  runTexts_.push_back(place->second);
  if (!added) return {};
  QUORVEL_TRY_TAKE(after, finder.startsAfter(span, 2));
  const StartTests tests(finder, span, hit.offset);
  texts_.push_back({hit.offset, hit.bytes, tests.firstCandidate(), tests.lastCandidate(),
                    neighboursOf(finder, span, after)});
  return {};
}

Status PointerCounts::finish() {
  if (!finder_) finder_.emplace(search_, given_, window_);
  TextFinder& finder = *finder_;
  const std::vector<Text>& texts = texts_;
  PointerTargets targets;
  SplitTargets split;
  std::vector<RangeReading> readings, splitReadings;
  std::vector<std::uint32_t> splitTexts;  // the text of each split range
  for (std::size_t i = 0; i < texts.size(); ++i) {
    addCandidates(targets, readings, &split, &splitReadings, setup_.rule, texts[i].first,
                  texts[i].last, search_.unit.bytes, static_cast<std::uint32_t>(i),
                  texts[i].neighbours);
    splitTexts.resize(splitReadings.size(), static_cast<std::uint32_t>(i));
  }
  targets.finish();
  counts_.assign(texts.size(), 0);
  if (targets.empty()) return {};
  QUORVEL_TRY_TAKE(found, searchForPointers(
      window_.space(),
      PointerQuery{nullptr, &targets, kAllFormats, split.empty() ? nullptr : &split, nullptr,
                   setup_.rule.romEnd()},
      texts.size()));
  // The pointers to each text in a table, as their tables say (those an entry of which points at
  // a later start of the text are that start's), as many as are weighed: those beside an entry
  // that holds the value of a neighbour's start first, of every text, then split ones, then the
  // others.
  const std::vector<SplitHit> pairs = pairSplitHalves(split, found.splitHalves, kMaxSplitPairs);
  std::vector<FoundPointer> splitPointers;
  for (const SplitHit& pair : pairs) {
    const RangeReading& reading = splitReadings[pair.range];
    const std::int64_t target = static_cast<std::int64_t>(pair.value) - reading.base;
    if (target < 0) continue;
    const PointerHit h{pair.low, PointerFormat::k16le, 0, pair.value, splitTexts[pair.range], false};
    splitPointers.push_back({h, reading.base, static_cast<std::uint64_t>(target), {}, {}, pair.high, false, false});
  }
  struct Item {
    std::uint32_t text;
    const PointerHit* hit;
    const FoundPointer* split;  // a split pointer's, or none
    int rank;
  };
  std::vector<Item> order;
  for (const PointerHit& hit : found.exact) {
    order.push_back({targets.ranges()[hit.target].id, &hit, nullptr, hit.ordered ? 0 : 2});
  }
  for (const FoundPointer& p : splitPointers) order.push_back({p.hit.target, &p.hit, &p, 1});
  std::stable_sort(order.begin(), order.end(), [](const Item& a, const Item& b) {
    if (a.rank != b.rank) return a.rank < b.rank;
    return a.text < b.text;
  });
  const std::size_t budget = weighBudget(setup_.size);
  auto shares = [](const PointerHit* a, const PointerHit* b) {
    return a->offset < b->offset + formatBytes(b->format) &&
           b->offset < a->offset + formatBytes(a->format);
  };
  std::vector<std::vector<const PointerHit*>> counted(texts.size());
  std::optional<std::uint32_t> walked;  // the text the finder holds
  std::optional<StartTests> tests;
  std::size_t weighed = 0, walks = 0;
  for (const Item& item : order) {
    const std::uint32_t id = item.text;
    const PointerHit* hit = item.hit;
    if (weighed >= budget) break;
    if (walked != id) {
      if (walks >= kMaxWeighedTexts) break;
      ++walks;
      const Text& text = texts[id];
      QUORVEL_TRY_TAKE(span, finder.textOf(text.hitOffset, text.hitBytes.span()));
      tests.emplace(finder, span, text.hitOffset);
      walked = id;
    }
    const FoundPointer* splitPointer = item.split;
    const std::int64_t base = splitPointer != nullptr ? splitPointer->base : readings[hit->target].base;
    const std::int64_t target = static_cast<std::int64_t>(hit->value) - base;
    if (target < 0 || !tests->isCandidate(static_cast<std::uint64_t>(target))) continue;
    std::vector<const PointerHit*>& of = counted[id];
    if (std::any_of(of.begin(), of.end(), [&](const PointerHit* c) { return shares(c, hit); })) {
      continue;
    }
    ++weighed;
    QUORVEL_TRY_TAKE(evidence,
                     splitPointer != nullptr
                         ? splitEvidence(window_, *tests,
                                         {hit->offset, *splitPointer->high, hit->value, 0}, base,
                                         static_cast<std::uint64_t>(target))
                         : tableEvidence(window_, *tests,
                                         {hit->offset, hit->format, base,
                                          static_cast<std::uint64_t>(target), 0},
                                         setup_.rule));
    FoundPointer pointer{*hit, base, static_cast<std::uint64_t>(target), {},
                         std::move(evidence),
                         splitPointer != nullptr ? splitPointer->high : std::nullopt, true, false};
    // In a table: beside one neighbour that points at a start of its kind, the pointer to any of
    // the candidates a little before the walk's start holds one by chance as often as the walk's
    // start in a file of many megabytes.
    if (strength(pointer) < 3) continue;
    QUORVEL_TRY(toLastCandidate(window_, *tests, pointer));
    if (pointer.target != static_cast<std::uint64_t>(target)) continue;
    of.push_back(hit);
  }
  for (std::size_t i = 0; i < texts.size(); ++i) counts_[i] = counted[i].size();
  return {};
}

std::uint64_t PointerCounts::of(std::uint64_t hitOffset) const {
  const auto run = std::upper_bound(runs_.begin(), runs_.end(), hitOffset);
  if (run == runs_.begin()) return 0;
  return counts_[runTexts_[static_cast<std::size_t>(run - runs_.begin()) - 1]];
}

}  // namespace quorvel
