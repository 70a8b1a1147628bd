// The search of the class rule: a phrase as it is written ("-phrase"), whose capitals, small
// letters and digits each keep their own order and whose other characters stand for themselves,
// and words in other character orders ("-alphabet"), such as kana.
#pragma once

#include <string>
#include <variant>

#include "compile.h"
#include "message.h"
#include "search.h"

namespace quorvel {

// The cells and classes of `request` under the class rule, or the user error that ends the run;
// the reports that do not stop it are added to `notices`.
//  - The string must be UTF-8.
//  - '*' is a wildcard. A character of an alphabet given is a member of the first that holds it;
//    with `phrase`, then A-Z, a-z and 0-9 are members of their classes and every other character
//    is a symbol. Without it, any other character is an error.
//  - A voiced kana that no alphabet holds is its base kana and its mark (が: か and ゛), and the
//    marks ゛ and ゜ are symbols in every mode.
//  - More than kMaxCells cells are cut, with a warning.
//  - A member or symbol whose character `pins` holds is pinned to that code; a string of pinned
//    characters and wildcards alone is an exact search.
std::variant<Search, UserError> classSearch(const SearchRequest& request, Notices& notices);

}  // namespace quorvel
