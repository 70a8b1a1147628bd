// Writes a table file without ever leaving a partial one: the lines go to a new file beside it,
// which replaces the name only once it is complete and closed.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "syserror.h"

namespace quorvel {

// Whether `name` opens for reading, as an existing table does.
bool tableExists(const std::string& name);

// Whether `tableName` is the file at `romPath` itself (the same file, not only the same name).
// A link named like the table is not its target: replacing the link leaves the target alone.
bool isSameFile(const std::string& romPath, const std::string& tableName);

struct PendingTable {
  std::FILE* file = nullptr;  // the new file, open for text writing
  std::string tempName;
  std::string name;
};

// Creates the new file for the table `name`; failures carry the prefix "Creating table".
std::variant<PendingTable, SystemError> createTable(const std::string& name);

// Writes `content`, closes the file and moves it over the table's name; failures carry the prefix
// "Writing table" and remove the new file, so an earlier table of that name stays as it was.
std::optional<SystemError> finishTable(PendingTable& table, std::string_view content);

}  // namespace quorvel
