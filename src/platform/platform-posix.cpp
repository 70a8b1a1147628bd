// The POSIX side of the platform unit: arguments are bytes as they came, files go through the C
// library and the POSIX calls, paths are passed on unchanged.
#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform.h"

namespace quorvel::platform {

// Implements the platform calls with POSIX functions, mostly returning errno values on failure.
// The path checks differ in whether they follow a link: stat does, lstat looks at the entry
// itself. Code that cleans up after a failure saves errno first, since close may change it.
// openClosedStandardDescriptors has to run before other files are opened, or one of them could
// land on descriptor 0, 1 or 2.
CommandLine::CommandLine(int argc, char** argv) : args_(argv, argv + argc) {
  for (std::string& arg : args_) pointers_.push_back(arg.data());
  pointers_.push_back(nullptr);
}

int openClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    // Only EBADF means the descriptor is closed; errno is read only after fcntl has failed.
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is `fd` itself: those below it are open by now.
    const int opened = ::open("/dev/null", O_RDWR);
    if (opened < 0) return errno;
    if (opened != fd) {
      const bool moved = ::dup2(opened, fd) == fd;
      const int code = errno;
      ::close(opened);
      if (!moved) return code;
    }
  }
  return 0;
}

NameRules nameRules() { return NameRules::kPosix; }

Result<std::FILE*, Errno> openBinaryForReading(const std::string& path) {
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return Errno{errno != 0 ? errno : ENOENT};
  return file;
}

OpenedWhole openToReadWhole(const std::string& path) {
  // Opened without waiting, looked at, and only then made to wait on reads as usual.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Errno{errno};
  struct stat status {};
  if (::fstat(fd, &status) != 0 || S_ISFIFO(status.st_mode)) {
    const int code = errno;
    ::close(fd);
    if (S_ISFIFO(status.st_mode)) return IsFifo{};
    return Errno{code};
  }
  const int flags = ::fcntl(fd, F_GETFL);
  std::FILE* file = flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0
                        ? nullptr
                        : ::fdopen(fd, "rb");
  if (file == nullptr) {
    const int code = errno;
    ::close(fd);
    return Errno{code};
  }
  return file;
}

bool entryExists(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

bool isStandardOutput(const std::string& path) {
  struct stat output {};
  struct stat file {};
  // A terminal, pipe or device gives false, even when path names the same one.
  if (::fstat(STDOUT_FILENO, &output) != 0 || !S_ISREG(output.st_mode)) return false;
  if (::stat(path.c_str(), &file) != 0) return false;
  return file.st_dev == output.st_dev && file.st_ino == output.st_ino;
}

std::optional<std::uint64_t> regularFileSizeLeft(std::FILE* file) {
  const int fd = ::fileno(file);
  struct stat status {};
  // A size of zero counts as unknown, since some special file systems report it for files that do
  // have content.
  if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0) {
    return std::nullopt;
  }
  const off_t position = ::ftello(file);
  // With 1000 bytes and position 200 the result is 800; at the very end it is 0, not nullopt.
  if (position < 0 || position > status.st_size) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size - position);
}

std::optional<std::uint64_t> regularFileSize(std::FILE* file) {
  const int fd = ::fileno(file);
  struct stat status {};
  if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(status.st_size);
}

bool isDirectory(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Unlike isDirectory, this follows links, so a link to a folder counts.
bool isFolder(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

Result<std::vector<FolderEntry>, Errno> listFolder(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Errno{errno};
  DIR* folder = ::fdopendir(fd);
  if (folder == nullptr) {
    const int code = errno;
    ::close(fd);
    return Errno{code};
  }
  std::vector<FolderEntry> entries;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(folder);
    if (entry == nullptr) break;
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN) {
      // Some file systems leave the type to a look at the entry itself, not what it points to.
      struct stat status {};
      if (::fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
        type = S_ISREG(status.st_mode)   ? DT_REG
               : S_ISDIR(status.st_mode) ? DT_DIR
               : S_ISLNK(status.st_mode) ? DT_LNK
                                         : DT_UNKNOWN;
      }
    }
    using Kind = FolderEntry::Kind;
    const Kind kind = type == DT_REG   ? Kind::kFile
                      : type == DT_DIR ? Kind::kFolder
                      : type == DT_LNK ? Kind::kLink
                                       : Kind::kOther;
    entries.push_back(FolderEntry{std::string(name), kind});
  }
  const int code = errno;
  ::closedir(folder);
  if (code != 0) return Errno{code};
  return entries;
}

std::optional<FolderIdentity> folderIdentity(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return FolderIdentity{static_cast<std::uint64_t>(status.st_dev),
                        static_cast<std::uint64_t>(status.st_ino)};
}

std::optional<FolderIdentity> standardOutputFile() {
  struct stat output {};
  if (::fstat(STDOUT_FILENO, &output) != 0 || !S_ISREG(output.st_mode)) return std::nullopt;
  return FolderIdentity{static_cast<std::uint64_t>(output.st_dev),
                        static_cast<std::uint64_t>(output.st_ino)};
}

SmallFile readSmallFile(const std::string& path, std::uint8_t* room, std::size_t most,
                        const std::optional<FolderIdentity>& output) {
  using Kind = SmallFile::Kind;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {Kind::kFailed, 0, errno};
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat status {};
  if (::fstat(fd, &status) != 0) return {Kind::kFailed, 0, errno};
  if (S_ISFIFO(status.st_mode)) return {Kind::kFifo, 0, 0};
  if (!S_ISREG(status.st_mode) || static_cast<std::uint64_t>(status.st_size) > most) {
    return {Kind::kLarger, 0, 0};
  }
  if (output && output->device == static_cast<std::uint64_t>(status.st_dev) &&
      output->index == static_cast<std::uint64_t>(status.st_ino)) {
    return {Kind::kOutput, 0, 0};
  }
  const auto size = static_cast<std::size_t>(status.st_size);
  if (size == 0) {
    // Empty, or a file of /proc that gives its size as 0 and holds bytes all the same.
    std::uint8_t probe;
    const ssize_t got = ::read(fd, &probe, 1);
    if (got < 0) return {Kind::kFailed, 0, errno};
    return {got == 0 ? Kind::kRead : Kind::kNoSize, 0, 0};
  }
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, room + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {Kind::kFailed, 0, errno};
    if (n == 0) break;  // it shrank: what it holds is read
    got += static_cast<std::size_t>(n);
  }
  return {Kind::kRead, got, 0};
}

bool isTerminal(std::FILE* stream) {
  const int fd = ::fileno(stream);
  return fd >= 0 && ::isatty(fd) == 1;
}

std::optional<std::size_t> terminalColumns(std::FILE* stream) {
  const int fd = ::fileno(stream);
  winsize size{};
  if (fd < 0 || ::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return std::nullopt;
  return size.ws_col;
}

bool isSameFile(const std::string& path, const std::string& linkPath) {
  struct stat file {};
  struct stat link {};
  if (::stat(path.c_str(), &file) != 0 || ::lstat(linkPath.c_str(), &link) != 0) return false;
  return file.st_dev == link.st_dev && file.st_ino == link.st_ino;
}

int copyPermissions(std::FILE* file, const std::string& path) {
  struct stat old {};
  // With no regular file at path there is nothing to copy, which counts as success; a symbolic
  // link is not followed.
  if (::lstat(path.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return 0;
  // The mask keeps only the read, write and execute bits: 04755 becomes 0755, without set-user-ID.
  return ::fchmod(::fileno(file), old.st_mode & 0777) == 0 ? 0 : errno;
}

int replaceFile(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

Utf8Console::Utf8Console() = default;
Utf8Console::~Utf8Console() = default;

int seekFile(std::FILE* file, std::uint64_t offset) {
  return ::fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 ? 0 : errno;
}

Result<std::size_t, Errno> readFileAt(std::FILE* file, std::uint64_t offset, std::uint8_t* into,
                                      std::size_t size) {
  const int fd = ::fileno(file);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd, into + got, size - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Errno{errno};
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

void removeFile(const std::string& path) { ::unlink(path.c_str()); }

std::string_view textLineEnd() { return "\n"; }

bool isConsole(std::FILE*) { return false; }

// Never called: no stream is a console here.
int writeConsole(std::FILE*, std::string_view) { return EIO; }

}  // namespace quorvel::platform
