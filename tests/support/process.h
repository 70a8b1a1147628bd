// Runs a program as a child process in a given directory and captures what it prints, for the
// tests that drive the built tool from outside.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::testing {

struct ProcessResult {
  std::string out;  // standard output
  std::string err;  // standard error
  int status = -1;  // exit status, or -1 when the child did not exit normally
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
};

// The user and group that unprivileged runs take on when the tests run as root.
inline constexpr unsigned kNobody = 65534;

// How long a child may run before it is killed (its status is then -1).
inline constexpr std::chrono::seconds kProcessTimeout{300};

// Runs `argv` (argv[0] is the program's path, found as given) with `options`.
ProcessResult runProcess(const std::vector<std::string>& argv, const ProcessOptions& options);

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
