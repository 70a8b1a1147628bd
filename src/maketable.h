// Writes the table file of the reported occurrence into the current directory, with its
// messages: the existence check, "-f", and the report of what became of it.
#pragma once

#include <span>
#include <string>

#include "giventable.h"
#include "output.h"
#include "search.h"

namespace quorvel {

// Writes `<ROM name>.tbl` for the occurrence whose bytes are `hit`: its lines, or with `given`
// that table grown by them. Whatever becomes of the table, the run goes on to its normal end.
void makeTable(const Search& search, std::span<const std::uint8_t> hit, const std::string& romPath,
               bool overwrite, const GivenTable* given, Output& out);

}  // namespace quorvel
