// The checks of a search string that words and phrases share: its length, and a wildcard in
// front for AutoCaps.
#pragma once

#include <cstddef>
#include <optional>

#include "message.h"

namespace quorvel {

// For a string of `cells` units: fewer than two is an error that ends the run; up to four warns
// that the search is not selective.
std::optional<UserError> checkLength(std::size_t cells, Notices& notices);

// The report of an AutoCaps letter given for a string that does not start with a wildcard; the
// run goes on without the capitals.
UserError noAutoCapsWildcard();

}  // namespace quorvel
