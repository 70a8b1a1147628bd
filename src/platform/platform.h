// What the tool needs from the operating system that differs between POSIX systems and Windows:
// the command line as UTF-8, the standard descriptors, and the few file operations on paths held
// as UTF-8.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "util/result.h"

namespace quorvel::platform {

// The program's arguments as UTF-8 strings, program path first, in the form `main` hands on.
// POSIX systems pass the bytes as they came; on Windows they are read from the wide-character
// command line, and file-name patterns such as *ello are never expanded.
class CommandLine {
 public:
  CommandLine(int argc, char** argv);
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;
  int argc() const { return static_cast<int>(args_.size()); }
  char** argv() { return pointers_.data(); }

 private:
  std::vector<std::string> args_;
  std::vector<char*> pointers_;  // into args_, ending in a null pointer
};

// Opens the null device, for reading and writing, on each of the standard descriptors 0, 1 and 2
// that is closed, so that no file the run opens later takes one of their numbers (the program's
// messages would go into it). Called first thing; 0, or the errno value when it fails. On
// Windows, where the C runtime never gives those numbers to other files, a missing standard
// handle is replaced where it can be and the call never fails.
int openClosedStandardDescriptors();

// While it lives, a console that standard output writes to shows UTF-8, as the tool writes it:
// on Windows the console's output code page is UTF-8 until the object ends; elsewhere, and when
// standard output is no console, nothing changes.
class Utf8Console {
 public:
  Utf8Console();
  ~Utf8Console();
  Utf8Console(const Utf8Console&) = delete;
  Utf8Console& operator=(const Utf8Console&) = delete;

 private:
  [[maybe_unused]] unsigned previous_ = 0;  // the code page to give back, or 0
};

// Which rules make a path into a file: POSIX systems take a name as it is; Windows drops the
// trailing dots and spaces of a name, reads "C:" in front as a drive, and takes names such as
// CON, AUX or NUL (with any extension) as devices.
enum class NameRules { kPosix, kWindows };

// The file name rules of this system.
NameRules nameRules();

// The errno value for why a file operation failed.
struct Errno {
  int code = 0;
};

// A file opened, or the errno value for why it was not: the form openScratchFile still gives, until
// the ranked runs that alone open a scratch file take a Result as the other openings give.
using OpenedFile = std::variant<std::FILE*, int>;

// Closes the file it holds when it ends.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using OwnedFile = std::unique_ptr<std::FILE, FileCloser>;

// Opens `path` for binary reading. A directory gives EISDIR where it does not open at all;
// where it opens, reading it fails instead.
Result<std::FILE*, Errno> openBinaryForReading(const std::string& path);

// A FIFO refused before anything waits for its writer.
struct IsFifo {};
using OpenedWhole = std::variant<std::FILE*, Errno, IsFifo>;

// Opens `path` for binary reading as openBinaryForReading does, for a file to be read whole: a
// FIFO, whose opening would wait until something writes to it, is refused at once.
OpenedWhole openToReadWhole(const std::string& path);

// Whether there is an entry of any kind at `path`: a file, a directory, a link (dangling or not),
// a FIFO, a socket. Nothing is followed or opened, so nothing can block.
bool entryExists(const std::string& path);

// Whether standard output is the regular file at `path` (followed through links): a scan of it
// would read what it writes itself.
bool isStandardOutput(const std::string& path);

// How much of `file` a scan may read: for a regular file, its size from where the stream stands,
// as it is now; none for other files, and for a regular file that gives its size as 0 (such as
// the files of /proc), which are read to their end.
std::optional<std::uint64_t> regularFileSizeLeft(std::FILE* file);

// The size of the regular file `file`, wherever its stream stands; none for other files and for
// a regular file that gives its size as 0.
std::optional<std::uint64_t> regularFileSize(std::FILE* file);

// Whether `path` itself, not what a link there points to, is a directory.
bool isDirectory(const std::string& path);

// Whether `path`, followed through links, is a folder: the first argument may name one.
bool isFolder(const std::string& path);

// An entry of a folder as the folder lists it: links are not followed, so a link is a link
// whatever it points to.
struct FolderEntry {
  enum class Kind : std::uint8_t { kFile, kFolder, kLink, kOther };
  std::string name;  // UTF-8 on every system
  Kind kind = Kind::kOther;  // kFile for regular files only; kOther for FIFOs, devices, sockets
};

// The entries of the folder at `path`, "." and ".." left out, in no particular order; or the
// errno value for why it cannot be listed.
Result<std::vector<FolderEntry>, Errno> listFolder(const std::string& path);

// What tells one folder from another on a system: a folder met again below itself (through a
// bind mount, say) is then not walked twice.
struct FolderIdentity {
  std::uint64_t device = 0;
  std::uint64_t index = 0;
  bool operator==(const FolderIdentity&) const = default;
};

// The identity of the folder at `path`, or none when it cannot be had.
std::optional<FolderIdentity> folderIdentity(const std::string& path);

// The regular file standard output writes to, where it writes to one: a file of a folder that is
// it is not read.
std::optional<FolderIdentity> standardOutputFile();

// A file of a folder read whole at once, when it is small: kRead, its `size` bytes in the room;
// kLarger, a file of more bytes than the room holds (or one this system does not read so), not
// read; kFifo, a FIFO, not opened to wait; kOutput, the file standard output writes to; kNoSize,
// a file that holds bytes but gives its size as 0; kFailed, `error` says why it cannot be read.
struct SmallFile {
  enum class Kind : std::uint8_t { kRead, kLarger, kFifo, kOutput, kNoSize, kFailed };
  Kind kind = Kind::kFailed;
  std::size_t size = 0;
  int error = 0;
};

// Opens the file at `path` without waiting and, where it is a regular file of at most `most`
// bytes other than `output` (standardOutputFile()), reads it whole into `room`: an open, a look
// at it, a read and a close, for the thousands of small files of a game.
SmallFile readSmallFile(const std::string& path, std::uint8_t* room, std::size_t most,
                        const std::optional<FolderIdentity>& output);

// Whether `stream` writes to a terminal (a console on Windows), where a progress line may be
// shown.
bool isTerminal(std::FILE* stream);

// The columns of the terminal (the console's window on Windows) that `stream` writes to, read
// anew at each call as the window may be resized; none when it is no terminal or does not say.
std::optional<std::size_t> terminalColumns(std::FILE* stream);

// Whether `linkPath` is the file at `path`: `path` is followed through links, `linkPath` is not.
bool isSameFile(const std::string& path, const std::string& linkPath);

// Creates `path`, which must not exist yet (EEXIST), and opens it for writing: as text, lines
// ending as the system's text files do, or as bytes when `binary`. Until releaseTemporaryFile,
// the file is removed when a signal ends the run: SIGINT, SIGTERM, SIGHUP, SIGPIPE or SIGXFSZ on
// POSIX systems, whose default action then ends the process as before; Ctrl+C, Ctrl+Break or the
// closing of the console on Windows.
Result<std::FILE*, Errno> createTemporaryFile(const std::string& path, bool binary = false);

// The file made by createTemporaryFile is no longer removed on an interrupt: it has been renamed
// or removed.
void releaseTemporaryFile();

// Gives `file` the permission bits of the regular file at `path`, when there is one there (the
// file it is to replace); 0, or the errno value. Windows keeps no such bits: nothing to do there.
int copyPermissions(std::FILE* file, const std::string& path);

// Moves `from` over `to`, replacing a file there in one step; 0 or the errno value.
int replaceFile(const std::string& from, const std::string& to);

// Opens a new file for writing and reading back, in binary, that no other program finds by its
// name and that goes when it is closed or the run ends, however it ends: the scratch space of a
// run that holds more than memory. In TMPDIR or /tmp on POSIX systems, the user's temporary
// folder on Windows.
OpenedFile openScratchFile();

// Moves the read position of `file` to `offset` from its start; 0 or the errno value.
int seekFile(std::FILE* file, std::uint64_t offset);

// Reads up to `size` bytes at `offset` of `file` into `into`, past its stream's buffer, so that
// several threads may read one file at once (its stream is not to be read meanwhile): the bytes
// read (fewer only at the file's end), or the errno value.
Result<std::size_t, Errno> readFileAt(std::FILE* file, std::uint64_t offset, std::uint8_t* into,
                                      std::size_t size);

// Whether `stream` writes to a Windows console, which shows text written as bytes in its own code
// page; never elsewhere.
bool isConsole(std::FILE* stream);

// Writes the UTF-8 `text` to the console behind `stream` as wide characters, after what the
// stream holds; 0 or the errno value.
int writeConsole(std::FILE* stream, std::string_view text);

// The line end of the system's text files: CR LF on Windows, LF elsewhere.
std::string_view textLineEnd();

// Removes the file at `path` if it can; what is left behind is not an error.
void removeFile(const std::string& path);

}  // namespace quorvel::platform
