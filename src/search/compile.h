// Turns what the user asked for into the search: the checks of the string with their reports,
// the cells, and the classes a hit will reveal.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "alphabet.h"
#include "message.h"
#include "search.h"

namespace quorvel {

struct SearchRequest {
  std::string text;                  // the search string as given
  UnitLayout unit;
  std::optional<char> autoCaps;      // the letter under the last leading wildcard, 'A' to 'Z'
  bool phrase = false;               // letters and digits are classes, the rest symbols
  std::vector<CharOrder> alphabets;  // each its own class, checked in this order
  Pins pins;                         // codes a given table fixes
};

// The search for `request`, or the user error that ends the run; the reports that do not stop it
// are added to `notices`, in order, either way. A plain word (no phrase, no alphabet) follows the
// neighbour rule, anything else the class rule (classSearch). Each cell whose character `pins`
// holds must have that code.
std::variant<Search, UserError> compileSearch(const SearchRequest& request, Notices& notices);

// The search of a plain word under the neighbour rule, with no checks: each character a literal
// cell or the wildcard, the class of the first literal and, when the word starts with a wildcard,
// the capitals that `autoCaps` names under the last leading one.
Search wordSearch(std::string_view text, UnitLayout unit = {},
                  std::optional<char> autoCaps = std::nullopt);

}  // namespace quorvel
