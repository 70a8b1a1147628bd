// The checks of a search string that words and phrases share: its length, and a wildcard in
// front for AutoCaps; and what "-anyorder" needs of it.
#pragma once

#include <cstddef>
#include <vector>

#include "search/search.h"
#include "util/message.h"
#include "util/result.h"

namespace quorvel {

// For a string of `cells` units: fewer than two is an error that ends the run; up to four warns
// that the search is not selective.
Result<void, UserError> checkLength(std::size_t cells, Notices& notices);

// The report of an AutoCaps letter given for a string that does not start with a wildcard; the
// run goes on without the capitals.
UserError noAutoCapsWildcard();

// What "-anyorder" needs of the cells of a string, every character a symbol, or else it would
// match almost anything: at least 4 characters other than the wildcard, one of them twice.
Result<void, UserError> checkAnyOrder(const std::vector<Cell>& cells);

}  // namespace quorvel
