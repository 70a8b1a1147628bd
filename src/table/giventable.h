// A table the user brings with "-tbl": read with its warning, read through for previews, and
// grown by what a hit reveals.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "table/tablefile.h"
#include "table/tableparse.h"
#include "util/message.h"
#include "util/result.h"
#include "util/unit.h"

namespace quorvel {

// The largest table "-tbl" reads.
inline constexpr std::size_t kMaxGivenTableBytes = std::size_t{16} << 20;

struct GivenTable {
  std::string path;
  std::string bytes;   // the file as read
  ParsedTable parsed;
};

// Reads the table at `path`. Lines that are none of the table's forms are passed over with one
// warning, added to `notices`.
Result<GivenTable, Failure> loadGivenTable(const std::string& path, Notices& notices);

// Whether the file at the table's path still holds what was read from it: a table grown in place
// must not lose what was written to it meanwhile.
bool stillAsRead(const GivenTable& table);

// The code of an entry whose key is exactly one unit, or none.
std::optional<std::uint32_t> unitCode(const TableLine& line, UnitLayout unit);

// The one character `text` holds, or none.
std::optional<char32_t> singleCharacter(std::string_view text);

struct GrownTable {
  std::string text;                // the table file's lines
  std::size_t disagreements = 0;   // deduced lines the given table contradicts
};

// The given table as it was read, byte for byte, then the deduced `lines` for the codes and
// characters it does not have, by code, each ending as the table's first line does
// (`defaultLineEnd` when none does), after a line end for its last line if that has none. A
// deduced line whose code the table gives another character, or whose character it gives another
// code, is left out and counted.
GrownTable growTable(const GivenTable& table, const std::vector<CodeLine>& lines, UnitLayout unit,
                     std::string_view defaultLineEnd);

}  // namespace quorvel
