// The pointers to a hit's text: one pass over the file with the exact search (a base known), the
// relative one (no base, or one a header suggests) or both, then the table around each pointer,
// told by entries a stride apart that point at the starts of texts under the same base.
#include "text/textpointers.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "pointers/pointerpass.h"

namespace quorvel {
namespace {

// Entries a table is followed for at most, either way from a pointer.
constexpr std::uint64_t kMaxTableEntries = 4096;

// The value of a pointer of `bytes` bytes to `offset` under `rule`, if one can hold it.
std::optional<std::uint32_t> pointerValue(const BaseRule& rule, std::uint64_t offset,
                                          std::size_t bytes) {
  const std::optional<std::int64_t> base = rule.baseFor(offset, bytes);
  if (!base) return std::nullopt;
  const std::int64_t value = static_cast<std::int64_t>(offset) + *base;
  const auto most = static_cast<std::int64_t>(formatMax(kPointerFormats[2 * (bytes - 2)]));
  if (value < 0 || value > most) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// The values that point at `start` in each width, under `rule`, added as text `id`, with those
// of the texts before and after it where known.
void addTargets(PointerTargets& targets, const BaseRule& rule, std::uint64_t start,
                std::uint32_t id, std::optional<std::uint64_t> before = std::nullopt,
                std::optional<std::uint64_t> after = std::nullopt) {
  for (std::size_t bytes = 2; bytes <= 4; ++bytes) {
    const std::optional<std::uint32_t> value = pointerValue(rule, start, bytes);
    if (!value) continue;
    targets.add(*value, bytes, id, before ? pointerValue(rule, *before, bytes) : std::nullopt,
                after ? pointerValue(rule, *after, bytes) : std::nullopt);
  }
}

// Counts the entries of `format` `stride` bytes apart that point at texts under `base`, from the
// entry `steps` strides from `offset` on, `direction` (+1 or -1) each time. The entries are read
// a few dozen at a time, as most places a value is found at are no table.
std::variant<std::uint64_t, SystemError> followTable(FileWindow& window, TextFinder& finder,
                                                     std::uint64_t offset, PointerFormat format,
                                                     std::size_t stride, std::int64_t base,
                                                     std::uint64_t steps, int direction) {
  constexpr std::uint64_t kChunk = 64;  // entries read at once
  const std::size_t bytes = formatBytes(format);
  std::uint64_t count = 0;
  std::vector<std::uint8_t> entries;
  std::uint64_t from = 0;
  for (std::uint64_t k = steps; count < kMaxTableEntries; ++k, ++count) {
    const std::uint64_t distance = k * stride;
    if (direction < 0 && distance > offset) break;
    const std::uint64_t at = direction > 0 ? offset + distance : offset - distance;
    if (entries.empty() || at < from || at + bytes > from + entries.size()) {
      // The next entries' bytes, copied out: looking at their texts reads elsewhere.
      const std::uint64_t reach = kChunk * stride;
      from = direction > 0 ? at : at - std::min(at, reach);
      auto read = window.read(from, (direction > 0 ? at + reach : at) + bytes);
      if (auto* error = std::get_if<SystemError>(&read)) return std::move(*error);
      const auto span = std::get<std::span<const std::uint8_t>>(read);
      entries.assign(span.begin(), span.end());
      if (at + bytes > from + entries.size()) break;
    }
    const std::int64_t target =
        static_cast<std::int64_t>(readPointer(entries.data() + (at - from), format)) - base;
    if (target < 0 || static_cast<std::uint64_t>(target) >= window.size()) break;
    auto starts = finder.startsText(static_cast<std::uint64_t>(target));
    if (auto* error = std::get_if<SystemError>(&starts)) return std::move(*error);
    if (!std::get<bool>(starts)) break;
  }
  return count;
}

// The table a pointer stands in: for one found by the relative search, the entries around the
// three it matched; for one found by its value, the stride with the most entries around it
// (three at least), the smaller on a tie.
std::variant<std::optional<PointerTable>, SystemError> tableOf(FileWindow& window,
                                                               TextFinder& finder,
                                                               const FoundPointer& pointer) {
  const PointerHit& hit = pointer.hit;
  const std::size_t bytes = formatBytes(hit.format);
  std::optional<PointerTable> best;
  const std::size_t first = hit.stride != 0 ? hit.stride : bytes;
  const std::size_t last = hit.stride != 0 ? hit.stride : kMaxPointerStride;
  for (std::size_t stride = first; stride <= last; ++stride) {
    const std::uint64_t known = hit.stride != 0 ? 3 : 1;
    auto after = followTable(window, finder, hit.offset, hit.format, stride, pointer.base, known, 1);
    if (auto* error = std::get_if<SystemError>(&after)) return std::move(*error);
    auto before = followTable(window, finder, hit.offset, hit.format, stride, pointer.base, 1, -1);
    if (auto* error = std::get_if<SystemError>(&before)) return std::move(*error);
    const std::uint64_t back = std::get<std::uint64_t>(before);
    const std::uint64_t entries = known + back + std::get<std::uint64_t>(after);
    if (entries < 3 || (best && entries <= best->entries)) continue;
    const std::uint64_t start = hit.offset - back * stride;
    best = PointerTable{start, start + (entries - 1) * stride + bytes - 1, entries, stride};
  }
  return best;
}

std::string hexText(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
  return text;
}

std::string numberText(std::uint64_t value) {
  char text[48];
  std::snprintf(text, sizeof text, "0x%llX (%llu)", static_cast<unsigned long long>(value),
                static_cast<unsigned long long>(value));
  return text;
}

}  // namespace

std::variant<PointerReport, SystemError> findPointers(const Search& search,
                                                      const GivenTable* given,
                                                      const PointerSetup& setup,
                                                      FileWindow& window, const Occurrence& hit) {
  PointerReport report;
  TextFinder finder(search, given, window);
  auto text = finder.textOf(hit.offset, hit.bytes.span());
  if (auto* error = std::get_if<SystemError>(&text)) return std::move(*error);
  report.text = std::get<TextSpan>(text);
  const std::uint64_t start = report.text.start;

  auto after = finder.startsAfter(report.text, 2);
  if (auto* error = std::get_if<SystemError>(&after)) return std::move(*error);
  const auto& starts = std::get<std::vector<std::uint64_t>>(after);
  PointerTargets targets;
  if (setup.rule.known()) {
    addTargets(targets, setup.rule, start, 0, finder.startBefore(report.text),
               starts.empty() ? std::nullopt : std::optional<std::uint64_t>(starts[0]));
  }
  targets.finish();
  std::optional<RelativePointers> relative;
  if (setup.rule.kind != BaseRule::Kind::kGiven) {
    if (starts.size() == 2 && starts[1] - starts[0] <= UINT32_MAX && starts[0] - start <= UINT32_MAX) {
      relative = RelativePointers{static_cast<std::uint32_t>(starts[0] - start),
                                  static_cast<std::uint32_t>(starts[1] - starts[0])};
    } else if (!setup.rule.known()) {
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
  const PointerQuery query{relative ? &*relative : nullptr, targets.empty() ? nullptr : &targets};
  auto pass = searchForPointers(window.space(), query, 1);
  if (auto* error = std::get_if<SystemError>(&pass)) return std::move(*error);
  const PointerPassResult& found = std::get<PointerPassResult>(pass);
  report.searched = true;

  std::vector<FoundPointer> all;
  for (const PointerHit& h : found.exact) all.push_back({h, static_cast<std::int64_t>(h.value) - static_cast<std::int64_t>(start), {}});
  for (const PointerHit& h : found.relative) all.push_back({h, static_cast<std::int64_t>(h.value) - static_cast<std::int64_t>(start), {}});
  std::stable_sort(all.begin(), all.end(), [](const FoundPointer& a, const FoundPointer& b) {
    if (a.hit.offset != b.hit.offset) return a.hit.offset < b.hit.offset;
    return a.hit.format < b.hit.format;
  });
  // One found both ways is one pointer: the relative search knows its table best.
  for (const FoundPointer& pointer : all) {
    if (!report.pointers.empty() && report.pointers.back().hit.offset == pointer.hit.offset &&
        report.pointers.back().hit.format == pointer.hit.format) {
      if (pointer.hit.stride != 0) report.pointers.back() = pointer;
      continue;
    }
    report.pointers.push_back(pointer);
  }
  report.total = report.pointers.size() + (found.exactCount - found.exact.size()) +
                 (found.relativeCount - found.relative.size());
  // Those in a table in text order first (found the relative way, or beside a pointer to the
  // text before or after), then the rest, each by offset: a value holds the start by chance too.
  std::stable_sort(report.pointers.begin(), report.pointers.end(),
                   [](const FoundPointer& a, const FoundPointer& b) {
                     auto ordered = [](const FoundPointer& p) {
                       return p.hit.stride != 0 || p.hit.ordered;
                     };
                     return ordered(a) && !ordered(b);
                   });
  if (report.pointers.size() > kMaxReportedPointers) report.pointers.resize(kMaxReportedPointers);
  for (FoundPointer& pointer : report.pointers) {
    auto table = tableOf(window, finder, pointer);
    if (auto* error = std::get_if<SystemError>(&table)) return std::move(*error);
    pointer.table = std::get<std::optional<PointerTable>>(table);
  }
  // Entries whose high bytes are all alike also read in the other byte order, shifted by a byte
  // and one entry along: of two pointers that share bytes, the one in the longer table stays, or
  // on a tie the one that starts first.
  auto entries = [](const FoundPointer& p) { return p.table ? p.table->entries : 1; };
  auto overlap = [](const FoundPointer& a, const FoundPointer& b) {
    return a.hit.offset < b.hit.offset + formatBytes(b.hit.format) &&
           b.hit.offset < a.hit.offset + formatBytes(a.hit.format);
  };
  std::vector<FoundPointer> kept;
  for (std::size_t i = 0; i < report.pointers.size(); ++i) {
    const FoundPointer& p = report.pointers[i];
    bool outdone = false;
    for (std::size_t j = 0; j < report.pointers.size() && !outdone; ++j) {
      const FoundPointer& q = report.pointers[j];
      if (i != j && overlap(p, q) &&
          (entries(q) > entries(p) || (entries(q) == entries(p) && q.hit.offset < p.hit.offset))) {
        outdone = true;
      }
    }
    if (outdone) {
      --report.total;
    } else {
      kept.push_back(p);
    }
  }
  report.pointers = std::move(kept);
  // Those in a table of three or more entries first of all.
  std::stable_sort(report.pointers.begin(), report.pointers.end(),
                   [](const FoundPointer& a, const FoundPointer& b) {
                     return a.table.has_value() && !b.table.has_value();
                   });
  return report;
}

std::string baseLine(const PointerSetup& setup) {
  const std::string description = setup.rule.description();
  return description.empty() ? std::string() : "Base: " + description + "\n";
}

std::string pointerReportText(const PointerReport& report, const PointerSetup& setup,
                              UnitLayout unit) {
  std::string text = baseLine(setup) + textLine(report.text, unit);
  if (!report.searched) return text;
  for (const FoundPointer& pointer : report.pointers) {
    text += "Pointer: " + numberText(pointer.hit.offset) + " to " + numberText(report.text.start) +
            "  " + std::string(formatName(pointer.hit.format)) + "  base " + baseText(pointer.base);
    if (const auto& table = pointer.table) {
      text += "  table " + hexText(table->first) + "-" + hexText(table->last) + ", " +
              std::to_string(table->entries) + " entries every " + std::to_string(table->stride) +
              " bytes";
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

std::optional<SystemError> PointerCounts::count(std::FILE* rom) {
  RomScan scan(rom, makeScanPattern(search_), 0, RomScan::kDefaultChunkSize, setup_.size);
  for (;;) {
    std::uint64_t remaining = 1;
    ScanStep step = scan.next(remaining);
    if (auto* error = std::get_if<SystemError>(&step)) return std::move(*error);
    if (std::holds_alternative<NotFound>(step)) break;
    if (auto error = add(std::get<Occurrence>(step))) return error;
  }
  return finish();
}

std::optional<SystemError> PointerCounts::add(const Occurrence& hit) {
  if (!finder_) finder_.emplace(search_, given_, window_);
  TextFinder& finder = *finder_;
  auto text = finder.textOf(hit.offset, hit.bytes.span());
  if (auto* error = std::get_if<SystemError>(&text)) return std::move(*error);
  const TextSpan& span = std::get<TextSpan>(text);
  const std::uint64_t start = span.start;
  if (runStarts_.empty() || runStarts_.back() != start) {
    runs_.push_back(hit.offset);
    runStarts_.push_back(start);
    if (!beside_.contains(start)) {
      auto after = finder.startsAfter(span, 1);
      if (auto* error = std::get_if<SystemError>(&after)) return std::move(*error);
      const auto& next = std::get<std::vector<std::uint64_t>>(after);
      beside_[start] = {finder.startBefore(span),
                        next.empty() ? std::nullopt : std::optional<std::uint64_t>(next[0])};
    }
  }
  return std::nullopt;
}

std::optional<SystemError> PointerCounts::finish() {
  starts_ = runStarts_;
  std::sort(starts_.begin(), starts_.end());
  starts_.erase(std::unique(starts_.begin(), starts_.end()), starts_.end());
  for (const std::uint64_t start : runStarts_) {
    runTexts_.push_back(static_cast<std::uint32_t>(
        std::lower_bound(starts_.begin(), starts_.end(), start) - starts_.begin()));
  }
  PointerTargets targets;
  for (std::size_t i = 0; i < starts_.size(); ++i) {
    const auto& [before, after] = beside_[starts_[i]];
    addTargets(targets, setup_.rule, starts_[i], static_cast<std::uint32_t>(i), before, after);
  }
  targets.finish();
  counts_.assign(starts_.size(), 0);
  if (targets.empty()) return std::nullopt;
  auto pass = searchForPointers(window_.space(), PointerQuery{nullptr, &targets}, starts_.size());
  if (auto* error = std::get_if<SystemError>(&pass)) return std::move(*error);
  counts_ = std::move(std::get<PointerPassResult>(pass).perTarget);
  return std::nullopt;
}

std::uint64_t PointerCounts::of(std::uint64_t hitOffset) const {
  const auto run = std::upper_bound(runs_.begin(), runs_.end(), hitOffset);
  if (run == runs_.begin()) return 0;
  return counts_[runTexts_[static_cast<std::size_t>(run - runs_.begin()) - 1]];
}

}  // namespace quorvel
