// The table file of the reported occurrence, written into the current directory: the existence
// check, "-f", the lines the hit implies or the given table grown by them, and what became of it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "search/search.h"
#include "table/giventable.h"
#include "util/message.h"

namespace quorvel {

struct TableRequest {
  std::string romPath;             // the table is named after it
  bool overwrite = false;          // "-f": an existing table may be replaced
  const GivenTable* given = nullptr;  // "-tbl": the table to grow, or null
};

// What became of the table, for the run to print in this order: the notices, then "Creating
// table... " when the new file was made, then the failure, or "Done!" when there is none.
struct TableOutcome {
  Notices notices;
  bool created = false;
  std::optional<Failure> failure;
  int status = 0;  // 1 when the failure must end the run as one: a table changed meanwhile
};

// Writes `<ROM name>.tbl` for the occurrence whose bytes are `hit`: its lines, or the given table
// grown by them. Whatever becomes of the table, the run goes on to its normal end.
TableOutcome makeTable(const Search& search, std::span<const std::uint8_t> hit,
                       const TableRequest& request);

}  // namespace quorvel
