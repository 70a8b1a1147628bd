// The pointers found to a text, weighed: the evidence of each (its table), which of those that
// share bytes stays, the pieces of one table joined, the entry of a table that names the hit's
// text, and the place a pointer of the relative search names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pointers/filewindow.h"
#include "pointers/pointerscan.h"
#include "pointers/systembase.h"
#include "text/pointertables.h"
#include "text/textstarts.h"
#include "util/message.h"
#include "util/result.h"

namespace quorvel {

struct FoundPointer {
  PointerHit hit;            // where its value is stored, and how (of a split one, its low byte)
  std::int64_t base = 0;
  std::uint64_t target = 0;  // the place it points at
  std::string mapping;       // the header's name for the mapping that reads it, if it has one
  TableEvidence evidence;
  std::optional<std::uint64_t> high;  // a split pointer's high byte
  bool weighed = false;      // whether its table was looked for
  bool relative = false;     // found the relative way, its base derived from the texts' starts
};

// Pointers whose table is looked for at most, in a report and in the counts of a list (a few
// microseconds each): in a ROM, and in a file of many megabytes (where a 16-bit value holds
// some start by chance thousands of times, and those beside a pointer to a start of their kind
// come first).
std::size_t weighBudget(std::uint64_t fileSize);

// The evidence of a pointer: the entries of its table, where three or more point at starts of
// a kind that says something of them (after one code, as far after an end code, records), or
// six or more at places that only look like starts; 2 beside a pointer to the start before or
// after its own; 1 alone. (A value's neighbours point at what looks like a start by chance often
// enough in a file full of text and tile numbers, which read as letters in a row.)
std::uint64_t strength(const FoundPointer& p);

// Of pointers that share bytes, the stronger alone, a pointer in a table claiming the bytes of all
// its entries: the one with more evidence, then one whose base a header gives, then of two
// readings of a split table's low row the nearer high row, then the one aligned to its width,
// then low byte first, then the one that points nearer the hit, then the first.
std::vector<FoundPointer> apart(std::vector<FoundPointer> pointers);

// Gives the pointers in pieces of one table, no more than two entries apart, the table.
void joinPieces(std::vector<FoundPointer>& pointers);

// Moves `pointer` to the entry of its table that points at the last candidate of `starts`.
Status toLastCandidate(FileWindow& window, const StartTests& starts, FoundPointer& pointer);

// The relative search's hit `pointer`, weighed at the place around the walk's start it names
// best (`shifts`: tried at every unit up to 16 either way).
Result<FoundPointer> weighRelative(FileWindow& window, StartTests& starts, const BaseRule& rule,
                                   FoundPointer pointer, bool shifts);

}  // namespace quorvel
