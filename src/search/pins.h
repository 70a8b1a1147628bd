// The codes a given table fixes for a search: each character it gives exactly one code of one
// unit must be found at that code.
#pragma once

#include "search/search.h"
#include "table/giventable.h"

namespace quorvel {

// The characters the table gives one code each, with a key of exactly one unit and a value of
// exactly that character; a character it gives several codes is not pinned.
Pins tablePins(const GivenTable& table, UnitLayout unit);

}  // namespace quorvel
