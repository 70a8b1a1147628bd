// One run of the built tool as a row of a table: the arguments, the files in its working
// directory before, and what it must print, return and leave behind.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace quorvel::testing {

// What a case takes from the system it runs on beyond what every system gives; a case whose
// need the system under test lacks is reported as skipped, with the reason.
enum class Need {
  kDevicePaths,      // paths such as /dev/stdin
  kByteArguments,    // arguments that are bytes, not text (not UTF-8)
  kLongCommandLine,  // a command line longer than Windows allows
  kFileSizeLimit,    // RLIMIT_FSIZE for the tool's own writes
  kBackslashPaths,   // '\' separating directories in the file system
  kPosixFiles,       // FIFOs, symbolic links, permission bits, and runs as another user
  kOwnAddressSpace,  // RLIMIT_AS on the tool itself, with no runner in between
  kSyscallInjection, // strace on the tool itself, to inject faults into its system calls
  kMappedFiles,      // regular files read through a memory mapping
  kPosixNames,       // file names that are only names: no devices, drives or dropped dots
  kWindowsNames,     // Windows file names: devices such as AUX, drive letters, dropped dots
  kClosedDescriptors,  // a run started with standard descriptors closed
};

// Entries that are neither files, directories nor links.
enum class Special {
  kFifo,    // a FIFO that nobody writes to: opening it to read blocks
  kSocket,  // a bound Unix socket, left behind when its socket is closed
};

struct CliCase {
  const char* name;
  std::vector<std::string> args;                 // after the program path
  std::map<std::string, std::string> files;      // present before the run; a name ending in '/' is a directory
  std::string out;                               // expected standard output, lines ending in '\n'
  std::string err;                               // expected standard error
  int status = 0;
  std::map<std::string, std::string> written;    // text files the run creates or replaces
  std::map<std::string, std::string> writtenBytes;  // files it writes byte for byte on every system
  std::optional<std::string> input;              // standard input, through a pipe
  std::optional<long> fileSizeLimit;             // largest file the run may write
  bool stdoutToDevFull = false;
  bool stdoutWithoutReader = false;              // see ProcessOptions
  std::map<std::string, std::string> symlinks;   // links present before the run, name to target
  std::vector<std::string> unreadable;           // files of `files` that nobody may read
  std::string fifo;                              // a FIFO made before the run, fed with `input`
  bool fifoHeldOpen = false;                     // see ProcessOptions
  bool readOnlyDirectory = false;                // the working directory cannot be written
  bool unprivileged = false;                     // run as an ordinary user, even under root
  std::map<std::string, Special> special;        // special entries present before the run
  std::map<std::string, std::string> hardLinks;  // hard links present before the run, to files
  std::map<std::string, unsigned> modes;         // permission bits given to entries before the run
  std::map<std::string, unsigned> modesAfter;    // permission bits entries must have after it
  std::vector<int> closed;                       // standard descriptors the run starts without
  std::string stdoutFile;                        // standard output is appended to this file
  // Called with the working directory once standard output's pipe is full: the tool is then
  // blocked on its output, part-way through the ROM (see ProcessOptions::whenStdoutFull).
  void (*whenStdoutFull)(const std::string& directory) = nullptr;
  bool terminal = false;                         // standard input and output are a terminal
  std::vector<std::string> strace;               // runs the tool under strace with these options
  int signal = 0;                                // the signal that must end the run (status -1)
  std::vector<Need> needs;                       // what the case takes from the system
};

// Cases print as their names in test reports.
void PrintTo(const CliCase& c, std::ostream* out);

// A test name made of the case's name: letters and digits, the rest as '_'.
std::string caseTestName(const CliCase& c);

// One test per row of a table of cases: TEST_P(CliCaseTest, Run) and INSTANTIATE_TEST_SUITE_P
// with cliCaseName in each file of cases.
class CliCaseTest : public ::testing::TestWithParam<CliCase> {};
std::string cliCaseName(const ::testing::TestParamInfo<CliCase>& info);

// Where the tool under test is and how it writes: taken from the environment, so one table of
// cases serves every build.
//   QUORVEL_BIN     the binary (default: the one this build made)
//   QUORVEL_RUNNER  a program to run it with, such as an emulator or valgrind, with its
//                   options separated by blanks (default: none)
//   QUORVEL_PROG    the program path the tool sees in its usage lines (default: QUORVEL_BIN)
//   QUORVEL_EOL     "crlf" when text lines end with CR LF (default: LF)
//   QUORVEL_SYSTEM  "windows" for a Windows build (default: "posix"); says which needs are met
struct CliSettings {
  std::string binary;
  std::string runner;
  std::string program;
  std::string eol;
  bool windows = false;
};
CliSettings cliSettings();

// The words of the runner of `settings` (none without one), then, for toolCommand, its binary:
// the command that runs the tool under test as the rows run it.
std::vector<std::string> runnerWords(const CliSettings& settings);
std::vector<std::string> toolCommand(const CliSettings& settings);

// Text as the tool writes it: every '\n' becomes the platform's line end.
std::string withLineEnds(const std::string& text, const CliSettings& settings);

// Why the system under test cannot run a case with `need`, or none when it can.
std::optional<std::string> unmetNeed(Need need, const CliSettings& settings);

// Skips `c` when the system under test lacks what it needs; otherwise runs it in a fresh
// directory and checks standard output, standard error, the exit status and
// every file left in the directory, byte for byte.
void checkCliCase(const CliCase& c);

}  // namespace quorvel::testing
