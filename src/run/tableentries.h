// The entries of a pointer table, for "-dump": every entry of the table of the strongest pointer
// to the hit's text read from the file and the place each points at, and what the places say of
// the texts (the end code before each, records of one width).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pointers/filewindow.h"
#include "report/atlasscript.h"
#include "text/textpointers.h"
#include "util/message.h"
#include "util/result.h"
#include "util/unit.h"

namespace quorvel {

// An entry of the table: where the script writes it, and where it points.
struct TableEntry {
  ScriptPointer pointer;
  std::optional<std::uint64_t> target;  // none outside the file, or into the table's own bytes
  std::int64_t offsetting = 0;          // the place less the value
  std::uint32_t bank = 0;               // of a far pointer
};

struct TableEntries {
  std::vector<TableEntry> entries;   // in the table's order
  std::string described;             // "the table 0x1F20-0x1F2F, 8 entries of 16le ..."
  unsigned bits = 16;                // of a value, as the script makes it
  bool bigEndian = false;
  std::vector<std::uint64_t> places;  // the entries point at, in file order, each once
  std::vector<std::uint64_t> taken;   // the bytes of the entries, sorted
  // Records of one width (the places one width apart, or the strongest pointer's table one of
  // records): each is written whole, its padding included.
  bool records = false;
  std::uint64_t width = 0;            // of the records, or 0
  // The unit that stands right before most places, where two or more have one: the end code of
  // the texts before them, or the padding of records.
  std::optional<std::uint32_t> before;
};

// How much of the units of [from, to) read as text, in hundredths (all of none).
using TextShare = std::function<Result<unsigned, Failure>(std::uint64_t from, std::uint64_t to)>;

// The entries of the table of `report`'s strongest pointer, in the file `window` reads under
// `rule`, of texts in `unit`s that read as text as `share` says; the failure where that pointer
// stands in no table.
Result<TableEntries, Failure> tableEntries(FileWindow& window, const BaseRule& rule,
                                           const PointerReport& report, UnitLayout unit,
                                           const TextShare& share);

// The bytes [from, to) of the file, copied: a window's read holds only until its next one.
Result<std::vector<std::uint8_t>> copiedBytes(FileWindow& window, std::uint64_t from,
                                              std::uint64_t to);

// The most frequent distance between neighbouring places (sorted), the smaller on a tie; 0 for
// fewer than two places.
std::uint64_t usualGap(const std::vector<std::uint64_t>& places);

}  // namespace quorvel
