// Turns what the user asked for into the search: the checks of the string with their reports,
// the cells, and the classes a hit will reveal.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "search/alphabet.h"
#include "search/search.h"
#include "util/message.h"
#include "util/result.h"

namespace quorvel {

// An entry of a given table that stands for two or more characters ("A0=th", "FC00=[name]"), as
// a spelling of the search string uses it (spellings.h).
struct TableWord {
  std::string text;                  // UTF-8, as the table has it
  std::vector<std::uint32_t> units;  // its key, read as units
};

// A part of a spelling of the search string: `characters` characters of it written by `word`, or
// one character searched as the mode says when `word` is null. Characters are the string's bytes
// under the neighbour rule and its code points under the class rule.
struct Piece {
  std::size_t characters = 1;
  const TableWord* word = nullptr;
};

struct SearchRequest {
  std::string text;                  // the search string as given
  UnitLayout unit;
  std::optional<char> autoCaps;      // the letter under the last leading wildcard, 'A' to 'Z'
  bool phrase = false;               // letters and digits are classes, the rest symbols
  std::vector<CharOrder> alphabets;  // each its own class, checked in this order
  Pins pins;                         // codes a given table fixes
  bool anyOrder = false;             // "-anyorder": every character a symbol (phrase.h)
  std::vector<TableWord> words;      // entries of a given table that may spell part of the string
};

// The search for `request` as it is written, one character a piece (request.words play no part;
// see spellings.h), or the user error that ends the run; the reports that do not stop it are
// added to `notices`, in order, either way. A plain word (no phrase, no alphabet, no "-anyorder")
// follows the neighbour rule, anything else the class rule (classSearch). Each cell whose
// character `pins` holds must have that code.
Result<Search, UserError> compileSearch(const SearchRequest& request, Notices& notices);

// The search of a plain word under the neighbour rule, with no checks: each character a literal
// cell or the wildcard, the class of the first literal and, when the word starts with a wildcard,
// the capitals that `autoCaps` names under the last leading one.
Search wordSearch(std::string_view text, UnitLayout unit = {},
                  std::optional<char> autoCaps = std::nullopt);

// The plain word `text` (at most kMaxSearchLength bytes) spelled as `pieces`, which cover its
// bytes in turn, under the neighbour rule: its single characters as wordSearch makes them, pinned
// where `pins` holds them, and the units of each entry's key as pinned entry cells. The class of
// letters is revealed by the first single character that is not the wildcard.
Search wordSpelling(std::string_view text, std::span<const Piece> pieces, UnitLayout unit,
                    std::optional<char> autoCaps, const Pins& pins);

}  // namespace quorvel
