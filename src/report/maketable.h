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
#include "util/result.h"

namespace quorvel {

struct TableRequest {
  std::string romPath;             // the table is named after it
  bool overwrite = false;          // "-f": an existing table may be replaced
  const GivenTable* given = nullptr;  // "-tbl": the table to grow, or null
};

// For "-dump": the code between words and the end code that the walk of the hit's text revealed,
// added to the lines the hit implies: "XX= " where no line has the code or the blank,
// "/XX=<END>" at the end where the table has no end code.
struct RevealedCodes {
  std::optional<std::uint32_t> separator;
  std::optional<std::uint32_t> endCode;
};

// What became of the table, for the run to print in this order: the notices, then "Creating
// table... " when the new file was made, then the failure, or "Done!" when there is none.
struct TableOutcome {
  Notices notices;
  bool created = false;
  std::optional<Failure> failure;
  int status = 0;  // 1 when the failure must end the run as one: a table changed meanwhile
};

// A table ready to be written: its name and its text.
struct PreparedTable {
  std::string name;
  std::string text;
};

// The name and the text of `<ROM name>.tbl` for the occurrence whose bytes are `hit`: its lines,
// or the given table grown by them (and by `revealed`), with what was met making it added to
// `notices`; the failure
// where there is no table to write, or one of that name that may not be replaced.
Result<PreparedTable, Failure> prepareTable(const Search& search, std::span<const std::uint8_t> hit,
                                            const TableRequest& request, Notices& notices,
                                            const RevealedCodes& revealed = {});

// Writes the table `prepared`, never leaving a partial file.
TableOutcome writeTable(const PreparedTable& prepared, const TableRequest& request);

// Writes `<ROM name>.tbl` for the occurrence whose bytes are `hit`: its lines, or the given table
// grown by them. Whatever becomes of the table, the run goes on to its normal end.
TableOutcome makeTable(const Search& search, std::span<const std::uint8_t> hit,
                       const TableRequest& request);

}  // namespace quorvel
