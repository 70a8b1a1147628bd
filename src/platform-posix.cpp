// The POSIX side of the platform unit: arguments are bytes as they came, files go through the C
// library and the POSIX calls, paths are passed on unchanged.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform.h"

namespace quorvel::platform {

// Does the command-line and file work through C library and POSIX calls, handing back failures as
// errno values where the caller gets a reason. CommandLine finishes filling args_ before it takes
// pointers into it, since a later reallocation could leave pointers_ dangling. A file made by
// createTextFile can be moved into place with replaceFile or dropped with removeFile.
CommandLine::CommandLine(int argc, char** argv) : args_(argv, argv + argc) {
  for (std::string& arg : args_) pointers_.push_back(arg.data());
  pointers_.push_back(nullptr);
}

OpenedFile openBinaryForReading(const std::string& path) {
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return errno != 0 ? errno : ENOENT;
  return file;
}

bool opensForReading(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

bool isDirectory(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool isSameFile(const std::string& path, const std::string& linkPath) {
  struct stat file {};
  struct stat link {};
  // A hard link to the same file gives true; a symbolic link gives false, as lstat reports the
  // link's own inode.
  if (::stat(path.c_str(), &file) != 0 || ::lstat(linkPath.c_str(), &link) != 0) return false;
  return file.st_dev == link.st_dev && file.st_ino == link.st_ino;
}

OpenedFile createTextFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd < 0) return errno;
  std::FILE* file = ::fdopen(fd, "w");
  if (file == nullptr) {
    // Saved first, because close and unlink may overwrite errno.
    const int code = errno;
    ::close(fd);
    ::unlink(path.c_str());
    return code;
  }
  return file;
}

int replaceFile(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

void removeFile(const std::string& path) { ::unlink(path.c_str()); }

std::string errorText(int code) { return std::strerror(code); }

}  // namespace quorvel::platform
