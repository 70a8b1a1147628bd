// The search of the class rule: a phrase as it is written ("-phrase"), whose capitals, small
// letters and digits each keep their own order and whose other characters stand for themselves,
// words in other character orders ("-alphabet"), such as kana, and strings whose every character
// is one code of its own in any order ("-anyorder").
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "search/compile.h"
#include "search/search.h"
#include "util/message.h"
#include "util/result.h"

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
//  - With `anyOrder` every character but '*' is a symbol as it is (no kana is split), and the
//    string must pass checkAnyOrder.
Result<Search, UserError> classSearch(const SearchRequest& request, Notices& notices);

// How many characters of `text` (the request's string, decoded) classSearch searches: those whose
// cells all fit in kMaxCells.
std::size_t classCharactersSearched(const SearchRequest& request, std::u32string_view text);

// The search of `text` spelled as `pieces`, which cover its characters in turn, under the class
// rule as classSearch makes it, each table entry's key as pinned entry cells; none when it would
// have more than kMaxCells cells or a character belongs nowhere. Nothing is checked or reported:
// the string as written was (classSearch).
std::optional<Search> classSpelling(const SearchRequest& request, std::u32string_view text,
                                    std::span<const Piece> pieces);

}  // namespace quorvel
