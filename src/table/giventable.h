// A table the user brings with "-tbl": read with its warning, read through for previews, and
// grown by what a hit reveals.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "message.h"
#include "tablefile.h"
#include "tableread.h"
#include "unit.h"

namespace quorvel {

// The largest table "-tbl" reads.
inline constexpr std::size_t kMaxGivenTableBytes = std::size_t{16} << 20;

struct GivenTable {
  std::string bytes;   // the file as read
  ParsedTable parsed;
};

// Reads the table at `path`. Lines that are none of the table's forms are passed over with one
// warning, added to `notices`.
std::variant<GivenTable, Failure> loadGivenTable(const std::string& path, Notices& notices);

// The code of an entry whose key is exactly one unit, or none.
std::optional<std::uint32_t> unitCode(const TableLine& line, UnitLayout unit);

// The one character `text` holds, or none.
std::optional<char32_t> singleCharacter(std::string_view text);

// Reads runs of bytes through the table: at each place the longest key that matches.
class TableReader {
 public:
  explicit TableReader(const GivenTable& table);

  // The entry whose key is the longest one that `bytes` starts with, or null.
  const TableLine* match(const std::uint8_t* bytes, std::size_t size) const;

  // What a preview shows for `line`: its text, or <END> and <LINE> for end and line-break codes
  // without one.
  static std::string_view shown(const TableLine& line);

  // The longest that shown() gives for any line of the table.
  std::size_t longestShown() const { return longestShown_; }

 private:
  std::size_t longestShown_ = 6;
  // The entries by the first byte of their keys, the longest keys first.
  std::vector<const TableLine*> byFirstByte_[256];
};

struct GrownTable {
  std::string text;                // the table file's lines
  std::size_t disagreements = 0;   // deduced lines the given table contradicts
};

// The given table's lines unchanged and in their order, then the deduced `lines` for the codes
// and characters it does not have, by code. A deduced line whose code the table gives another
// character, or whose character it gives another code, is left out and counted.
GrownTable growTable(const GivenTable& table, const std::vector<CodeLine>& lines, UnitLayout unit);

}  // namespace quorvel
