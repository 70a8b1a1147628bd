// What the tool needs from the operating system that differs between POSIX systems and Windows:
// the command line as UTF-8, and the few file operations on paths held as UTF-8.
#pragma once

#include <cstdio>
#include <string>
#include <variant>
#include <vector>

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

// A file opened, or the errno value for why it was not.
using OpenedFile = std::variant<std::FILE*, int>;

// Opens `path` for binary reading. A directory gives EISDIR where it does not open at all;
// where it opens, reading it fails instead.
OpenedFile openBinaryForReading(const std::string& path);

// Whether `path` opens for reading as a text file does; a directory counts where it opens.
bool opensForReading(const std::string& path);

// Whether `path` itself, not what a link there points to, is a directory.
bool isDirectory(const std::string& path);

// Whether `linkPath` is the file at `path`: `path` is followed through links, `linkPath` is not.
bool isSameFile(const std::string& path, const std::string& linkPath);

// Creates `path`, which must not exist yet, and opens it for text writing: lines end as the
// system's text files do.
OpenedFile createTextFile(const std::string& path);

// Moves `from` over `to`, replacing a file there in one step; 0 or the errno value.
int replaceFile(const std::string& from, const std::string& to);

// Removes the file at `path` if it can; what is left behind is not an error.
void removeFile(const std::string& path);

// The text this tool prints for the errno value `code`.
std::string errorText(int code);

}  // namespace quorvel::platform
