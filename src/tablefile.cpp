// Writes a table file through a new file beside it that is renamed over the name when complete.
#include "tablefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace quorvel {

namespace fs = std::filesystem;

bool tableExists(const std::string& name) {
  std::FILE* file = std::fopen(name.c_str(), "r");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

bool isSameFile(const std::string& romPath, const std::string& tableName) {
  struct stat rom {};
  struct stat table {};
  if (::stat(romPath.c_str(), &rom) != 0 || ::lstat(tableName.c_str(), &table) != 0) return false;
  return rom.st_dev == table.st_dev && rom.st_ino == table.st_ino;
}

std::variant<PendingTable, SystemError> createTable(const std::string& name) {
  std::error_code ec;
  if (fs::is_directory(fs::symlink_status(name, ec))) return systemError("Creating table", EISDIR);

  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string tempName = name + ".new" + std::to_string(attempt);
    const int fd = ::open(tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return systemError("Creating table", errno);
    }
    std::FILE* file = ::fdopen(fd, "w");
    if (file == nullptr) {
      const int code = errno;
      ::close(fd);
      fs::remove(tempName, ec);
      return systemError("Creating table", code);
    }
    return PendingTable{file, std::move(tempName), name};
  }
  return systemError("Creating table", EEXIST);
}

std::optional<SystemError> finishTable(PendingTable& table, std::string_view content) {
  errno = 0;
  const bool written = std::fwrite(content.data(), 1, content.size(), table.file) == content.size();
  int code = errno;
  const bool closed = std::fclose(table.file) == 0;
  if (written && !closed) code = errno;
  table.file = nullptr;

  std::error_code ec;
  if (written && closed) {
    fs::rename(table.tempName, table.name, ec);
    if (!ec) return std::nullopt;
    const std::error_code renameError = ec;
    fs::remove(table.tempName, ec);
    return SystemError{"Writing table", renameError.message()};
  }
  fs::remove(table.tempName, ec);
  return systemError("Writing table", code != 0 ? code : EIO);
}

}  // namespace quorvel
