// Runs a program as a child process in a given directory and captures what it prints, for the
// tests that drive the built tool from outside.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::testing {

struct ProcessResult {
  std::string out;  // standard output
  std::string err;  // standard error
  int status = -1;  // exit status, or -1 when the child did not exit normally
  int signal = 0;   // the signal that ended the child, or 0
  bool killedAsHung = false;  // the child ran past ProcessOptions::hangLimitSeconds and was killed
};

struct ProcessOptions {
  std::string directory;                       // working directory of the child
  std::optional<std::string> input;            // fed through a pipe on standard input
  std::string fifo;                            // when set, `input` goes into this FIFO instead
  std::optional<long> fileSizeLimit;           // RLIMIT_FSIZE in bytes, SIGXFSZ ignored
  bool stdoutToDevFull = false;                // standard output goes to /dev/full
  bool stdoutWithoutReader = false;            // standard output is a pipe nobody reads, SIGPIPE
                                               // ignored: every write to it fails with EPIPE
  bool fifoHeldOpen = false;                   // the FIFO's writer keeps it open after `input`,
                                               // until the child has ended
  std::optional<long> addressSpaceLimit;       // RLIMIT_AS in bytes
  bool unprivileged = false;                   // run as nobody when the tests run as root
  std::vector<int> closedDescriptors;          // standard descriptors the child starts without
  std::string stdoutFile;                      // when set, standard output is appended to this file
  // When set, standard output is not read until the pipe that holds it is full (the child is
  // then blocked writing), or the child closed it; this is called once then, and the output is
  // read on as usual. A second process can thus change the child's files at a known point.
  std::function<void()> whenStdoutFull;
  // Standard input and output are a pseudo-terminal, as in a terminal window; standard output is
  // what the terminal shows, line ends and the escape sequences of a console included.
  bool terminal = false;
  // A run that takes longer is taken to hang: it is killed, and the result says so.
  int hangLimitSeconds = 600;
};

// The user and group that unprivileged runs take on when the tests run as root.
inline constexpr unsigned kNobody = 65534;

// Runs `argv` (argv[0] is the program's path, found as given) with `options`.
ProcessResult runProcess(const std::vector<std::string>& argv, const ProcessOptions& options);

// The smallest address space (RLIMIT_AS, to 16 KiB) in which `binary` prints its help, run in
// `directory`: what the program itself takes, whatever the size of the C library.
long addressSpaceToStart(const std::string& binary, const std::string& directory);

// A fresh directory under the system's temporary directory, removed with all it holds.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace quorvel::testing
