// The search of the class rule: a phrase as it is written ("-phrase"), whose capitals, small
// letters and digits each keep their own order and whose other characters stand for themselves,
// and words in other character orders ("-alphabet"), such as kana.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "alphabet.h"
#include "failure.h"
#include "search.h"

namespace quorvel {

struct ClassSearchRequest {
  std::u32string text;               // the search string's characters
  UnitLayout unit;
  std::vector<CharOrder> alphabets;  // each its own class, checked in this order
  bool phrase = false;               // Latin letters and digits are classes, the rest symbols
  std::optional<char> autoCaps;      // the letter under the last leading wildcard
  std::map<char32_t, std::uint32_t> pins;  // codes a given table fixes
};

// The cells and classes of `request`, or the user error that ends the run. Warnings and the
// reports that do not stop the run are appended to `messages`.
//  - '*' is a wildcard. A character of an alphabet given is a member of the first that holds it;
//    with `phrase`, then A-Z, a-z and 0-9 are members of their classes and every other character
//    is a symbol. Without it, any other character is an error.
//  - A voiced kana that no alphabet holds is its base kana and its mark (が: か and ゛), and the
//    marks ゛ and ゜ are symbols in every mode.
//  - More than kMaxCells cells are cut, with a warning.
//  - A member or symbol whose character `pins` holds is pinned to that code; a string of pinned
//    characters and wildcards alone is an exact search.
std::variant<Search, UserError> classSearch(const ClassSearchRequest& request,
                                            std::string& messages);

}  // namespace quorvel
