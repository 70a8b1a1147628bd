// The lines of a table file, and the writing of one that never leaves a partial file: the lines
// go to a new file beside it, which replaces the name only once it is complete and closed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"
#include "util/unit.h"

namespace quorvel {

// A line of a table file: the character of one code.
struct CodeLine {
  std::uint32_t code = 0;
  char32_t ch = 0;
  bool operator==(const CodeLine&) const = default;
};

// The lines as the table file holds them: the code's bytes in file order as hex digits, '=', the
// character in UTF-8 and `lineEnd`.
std::string tableText(const std::vector<CodeLine>& lines, UnitLayout unit,
                      std::string_view lineEnd = "\n");

// Whether there is an entry of any kind named `name`, as an existing table: a file, a directory,
// a link (to anything or nothing), a FIFO or a socket. It is neither followed nor opened.
bool tableExists(const std::string& name);

// Whether `tableName` is the file at `romPath` itself (the same file, not only the same name).
// A link named like the table is not its target: replacing the link leaves the target alone.
bool isSameFile(const std::string& romPath, const std::string& tableName);

struct PendingTable {
  std::FILE* file = nullptr;  // the new file, open for text writing
  std::string tempName;
  std::string name;
  std::string what = "table";  // what failures call it: "Writing table"
};

// The name of a new table file before it is complete: short, hidden, in the current directory,
// and made of `bits` (".quorvel-" and 8 letters and digits, then ".tmp").
std::string temporaryTableName(std::uint64_t bits);

// Creates the new file for the table `name` under a random temporary name, another one while a
// name is taken; it is removed if a signal ends the run before finishTable. It is written as text,
// its lines ending as the system's text files do, or with `binary` as the bytes given. Failures
// carry the prefix "Creating table", or for another file written the same way (the script of
// "-dump") "Creating " and `what`.
Result<PendingTable> createTable(const std::string& name, bool binary = false,
                                 std::string_view what = "table");

// As createTable, with the bits of each temporary name taken from `nextBits`.
Result<PendingTable> createTable(const std::string& name, bool binary,
                                 const std::function<std::uint64_t()>& nextBits,
                                 std::string_view what = "table");

// A last check once the new file is complete, right before it replaces the name: the failure it
// gives leaves the name as it is.
using BeforeReplacing = std::function<Result<void, Failure>()>;

// Writes `content`, gives the new file the permission bits of the table it replaces, closes it
// and, once `check` passes, moves it over the table's name: the entry there, whatever it is, is
// replaced, never what a link there points to. Failures of the system carry the prefix "Writing
// table" (or "Writing " and the file's `what`); every failure removes the new file, so an earlier table of that name stays as it was.
Result<void, Failure> finishTable(PendingTable& table, std::string_view content,
                                  const BeforeReplacing& check = {});

}  // namespace quorvel
