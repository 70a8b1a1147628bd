// The texts a pointer table's entries point at, read for the script of "-dump".
#include "run/tabletexts.h"

#include <algorithm>
#include <map>
#include <vector>

#include "util/hex.h"

namespace quorvel {

Result<TableTexts, Failure> tableTexts(FileWindow& window, const TableEntries& entries,
                                       const PointerReport& report, const ScriptTable& table,
                                       std::size_t width) {
  const FoundPointer& strongest = report.pointers.front();
  TableTexts out;
  AtlasScript& script = out.script;
  script.bigEndian = entries.bigEndian;
  const std::vector<std::uint64_t>& taken = entries.taken;
  const std::vector<std::uint64_t>& places = entries.places;

  // The rules of the values: one for each offsetting the entries need (a far pointer's for each
  // bank).
  std::map<std::int64_t, std::size_t> rules;
  std::vector<ScriptPointer> pointers;
  std::size_t leftOut = 0;
  for (const TableEntry& entry : entries.entries) {
    if (!entry.target) {
      script.notes.push_back("POINTER #" + std::to_string(entry.pointer.index) + " @ $" +
                             hexNumber(entry.pointer.at).substr(2) +
                             " points at no text the script can write: left out");
      ++leftOut;
      continue;
    }
    const auto [rule, added] = rules.emplace(entry.offsetting, rules.size());
    if (added) {
      PointerRule made{entry.offsetting, entries.bits, {}};
      if (entry.pointer.form == ScriptPointer::Form::kFar) {
        made.note = "the texts of bank " + std::to_string(entry.bank);
      }
      script.rules.push_back(made);
    }
    pointers.push_back(entry.pointer);
    pointers.back().rule = rule->second;
  }
  if (script.rules.size() == 1) script.rules.front().note.clear();
  if (leftOut > 0) {
    out.notices.push_back(Warning{std::to_string(leftOut) +
                                  (leftOut == 1 ? " entry of the table points" : " entries of the table point") +
                                  " at no text the script can write (outside the file, or into "
                                  "the table): the script leaves " +
                                  (leftOut == 1 ? "it" : "them") + " out."});
  }

  // The texts, in file order. The bytes the strongest pointer names before its text's first
  // letter (a speaker's, a struct's fields) stand before every text alike.
  const std::uint64_t raw =
      report.text.start > strongest.target ? report.text.start - strongest.target : 0;
  const bool records = entries.records || !table.endsTexts();
  const std::uint64_t gap = entries.width != 0 ? entries.width : usualGap(places);
  const std::uint64_t most = raw + kMaxTextUnits * width;
  std::map<std::uint64_t, std::size_t> textAt;
  for (std::size_t k = 0; k < places.size(); ++k) {
    const std::uint64_t at = places[k];
    std::uint64_t limit = std::min(window.size(), at + most);
    if (k + 1 < places.size()) limit = std::min(limit, places[k + 1]);
    const auto next = std::upper_bound(taken.begin(), taken.end(), at);
    if (next != taken.end()) limit = std::min(limit, *next);
    if (records && k + 1 == places.size()) {
      // The last record is as wide as the others; the walk's end tells a lone one's.
      const std::uint64_t size = gap != 0                ? gap
                                 : report.text.end > at ? report.text.end - at
                                                        : limit - at;
      limit = std::min(limit, at + size);
    }
    QUORVEL_TRY_TAKE(bytes, copiedBytes(window, at, limit));
    const std::span<const std::uint8_t> all(bytes);
    // A text the next follows right after an end code runs whole to it.
    const bool whole = records || (k + 1 < places.size() && limit == places[k + 1] &&
                                   table.endsWithEnd(all, raw));
    const std::uint64_t length = whole ? all.size() : table.textLength(all, raw);
    if (length == 0) continue;
    const auto text = all.first(length);
    textAt[at] = script.texts.size();
    script.texts.push_back({at, length, table.line(text, std::min<std::uint64_t>(raw, length)), {}});
  }
  for (std::size_t i = 0, p = 0; i < entries.entries.size(); ++i) {
    const TableEntry& entry = entries.entries[i];
    if (!entry.target) continue;
    const ScriptPointer& pointer = pointers[p++];
    const auto found = textAt.find(*entry.target);
    if (found == textAt.end()) continue;
    script.texts[found->second].pointers.push_back(pointer);
    ++out.pointers;
  }
  return out;
}

}  // namespace quorvel
