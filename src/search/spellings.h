// The spellings of a search string through a given table: every way to write it with the table's
// entries of two or more characters ("A0=th", "C1=Princess") and single characters, each compiled
// into a search of its own. They are the alternatives of one search, scanned together.
#pragma once

#include <string_view>
#include <vector>

#include "search/compile.h"
#include "search/search.h"
#include "table/giventable.h"
#include "util/message.h"
#include "util/result.h"

namespace quorvel {

// The entries of `table` that may spell part of `text`, the search string as given: entries
// ("HEX=text", not end or line-break codes) whose text has two or more characters and occurs in
// the first 4 * kMaxCells bytes of `text`, and whose key is a whole number of `unit`s, once each.
// A text given more than kMaxSpellings keys keeps kMaxSpellings + 1 of them: any more could only
// take a string past the limit that it already passes.
std::vector<TableWord> tableWords(const GivenTable& table, std::string_view text, UnitLayout unit);

// The searches of every spelling of request.text with request.words, or the user error that ends
// the run; the reports that do not stop it are added to `notices`. The first search is the string
// as written, one character a piece (compileSearch, whose checks and reports are the string's); the
// others follow in order of preference: more single characters first, then the one that first
// differs by a single character, or by a shorter entry, then the table's order. A piece under an
// entry covers whole characters of the string (its bytes under the neighbour rule, its characters
// under the class rule), never a wildcard, and its units must be that entry's key. More than
// kMaxSpellings spellings are an error; those that would have more than kMaxCells units are left
// out, with a warning.
Result<std::vector<Search>, UserError> compileSpellings(const SearchRequest& request,
                                                              Notices& notices);

}  // namespace quorvel
