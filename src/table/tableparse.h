// Reads the common .tbl form of a character table: "HEX=text" entries, "/HEX" end codes and
// "*HEX" line breaks, one a line, in UTF-8 with LF, CR LF or CR line ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace quorvel {

enum class TableLineKind { kEntry, kEnd, kLineBreak };

struct TableLine {
  TableLineKind kind;
  std::vector<std::uint8_t> key;  // bytes in file order, one or more
  std::string text;               // the value as written (UTF-8); may be empty
  bool hasText;                   // false for "/HEX" and "*HEX" without "="
  std::size_t lineNumber;         // 1-based
};

struct ParsedTable {
  std::vector<TableLine> lines;      // in file order
  std::size_t skipped = 0;           // lines that are none of the forms, blank lines not counted
  std::size_t firstSkippedLine = 0;  // 1-based, 0 when none
};

// Bytes that are not UTF-8, on line `lineNumber` (1-based): each caller words the error its way.
struct NotUtf8 {
  std::size_t lineNumber = 0;
};

// Reads the table `bytes`. The forms:
//   HEX=text    an entry: HEX is an even number (two or more) of hex digits in either case, the
//               key's bytes in file order; text is everything after the first '=', kept exactly
//               ('=' and spaces included) and possibly empty
//   /HEX=text   an end code, with its text or without it ("/HEX")
//   *HEX=text   a line break code, the same way ("*HEX")
// A leading byte-order mark is left out; a line ends at LF, at CR LF or at a lone CR. Blank
// lines (nothing, or only spaces and tabs) are passed over; every other line that is none of the
// forms is skipped and counted. Bytes that are not UTF-8 anywhere in the file are an error naming
// the line they are on.
Result<ParsedTable, NotUtf8> parseTable(std::string_view bytes);

// The first line end of `text` as it is written ("\n", "\r\n" or "\r"), empty when it has none.
std::string_view firstLineEnd(std::string_view text);

}  // namespace quorvel
