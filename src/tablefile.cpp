// Writes a table file through a new file beside it that is renamed over the name when complete.
#include "tablefile.h"

#include <cerrno>

#include "platform.h"

namespace quorvel {

bool tableExists(const std::string& name) { return platform::opensForReading(name); }

bool isSameFile(const std::string& romPath, const std::string& tableName) {
  return platform::isSameFile(romPath, tableName);
}

std::variant<PendingTable, SystemError> createTable(const std::string& name) {
  // Refused before a new file exists: a rename cannot put a file over a directory, and that would
  // only show after all was written.
  if (platform::isDirectory(name)) return systemError("Creating table", EISDIR);

  // Tries name.new0 to name.new99; only a name already taken leads to the next number, and another
  // error ends the search at once.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string tempName = name + ".new" + std::to_string(attempt);
    const platform::OpenedFile created = platform::createTextFile(tempName);
    if (const int* code = std::get_if<int>(&created)) {
      if (*code == EEXIST) continue;
      return systemError("Creating table", *code);
    }
    return PendingTable{std::get<std::FILE*>(created), std::move(tempName), name};
  }
  return systemError("Creating table", EEXIST);
}

std::optional<SystemError> finishTable(PendingTable& table, std::string_view content) {
  // Cleared so that a short write that sets no errno leaves 0, reported as EIO below, and not a
  // stale code.
  errno = 0;
  const bool written = std::fwrite(content.data(), 1, content.size(), table.file) == content.size();
  int code = errno;
  const bool closed = std::fclose(table.file) == 0;
  // Closing flushes the buffer, so a full disk may show only here. After a failed write the
  // earlier code stays, as the first cause.
  if (written && !closed) code = errno;
  table.file = nullptr;

  if (written && closed) {
    const int renameError = platform::replaceFile(table.tempName, table.name);
    if (renameError == 0) return std::nullopt;
    platform::removeFile(table.tempName);
    return systemError("Writing table", renameError);
  }
  platform::removeFile(table.tempName);
  return systemError("Writing table", code != 0 ? code : EIO);
}

}  // namespace quorvel
