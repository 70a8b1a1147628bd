// A small inserter of exactly the subset of the Atlas script language that "-dump" writes, the
// oracle of its round trip: "#VAR", "#ADDTBL", "#ACTIVETBL", "#CREATEPTR" of "LINEAR" pointers,
// "#ENDIANSWAP", "#JMP", "#WRITE", "#WLB", "#WHB", "#WBB", comments, and text lines encoded
// through the table (at each place a <$XX> as its byte, or else the entry of the longest text
// there, the first of two alike) from where the last "#JMP" put the text, no further than its
// last byte. Anything else is an error, so that a script outside the subset fails the tests. The
// tables are read here too, in the common .tbl form, apart from the tool's own reader.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::testing {

struct Insertion {
  std::string error;          // empty when the script went in
  std::vector<bool> written;  // for each byte of the ROM, whether the script wrote it
};

// Inserts `script` into `rom`, reading the tables it names with `readFile` (by the name as the
// script gives it; none where there is no such file).
Insertion insertScript(std::string_view script, std::string& rom,
                       const std::function<std::optional<std::string>(const std::string&)>& readFile);

// The round trip of a dump: `rom` with the bytes `wiped` marks (its texts and pointers) set to a
// filler (two in turn, so that a byte left alone shows whatever its value), the script inserted
// into it, must be `rom` again. `failure` is empty when it is; `outside` counts the bytes the
// script writes that `wiped` does not mark (with the values they had: entries of a table that
// are none of its own, say).
struct RoundTrip {
  std::string failure;
  std::size_t outside = 0;
};
RoundTrip roundTrip(const std::string& rom, const std::vector<bool>& wiped, std::string_view script,
                    const std::function<std::optional<std::string>(const std::string&)>& readFile);

}  // namespace quorvel::testing
