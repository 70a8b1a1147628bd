// Runs the built tool in a fresh temporary directory and compares everything it leaves behind.
#include "support/cli_case.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "support/process.h"

namespace quorvel::testing {

namespace fs = std::filesystem;

namespace {

#ifdef QUORVEL_SANITIZED
// unmetNeed reads this to skip address-space cases in builds that define QUORVEL_SANITIZED.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// A variable that is set but empty counts as unset, so an empty QUORVEL_BIN still yields the
// default binary.
std::string envOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

// Binary mode keeps CR and LF as they are on disk, so line ends take part in the comparison. A
// file that cannot be opened reads as an empty string, not as an error; checkCliCase therefore
// restores read permission before it lists the tree again.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Parent directories are made on demand, so a case can name "a/b" without listing "a/" first.
void writeFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Every file and directory below `root`, by relative path; directories end in '/'.
std::map<std::string, std::string> listTree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).generic_string();
    // Links are tested first because the other queries follow a link and would describe its
    // target. FIFOs must be caught before the final branch: opening one for reading waits for a
    // writer.
    if (entry.is_symlink()) {
      tree[name] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_fifo()) {
      tree[name] = "<fifo>";
    } else if (entry.is_socket()) {
      tree[name] = "<socket>";
    } else if (entry.is_directory()) {
      tree[name + "/"] = "";
    } else {
      tree[name] = readFile(entry.path());
    }
  }
  return tree;
}

// The text of terminal output: carriage returns and control sequences (ESC [ ... letter, and
// ESC ] ... BEL) taken out.
std::string shownOnTerminal(const std::string& output) {
  std::string text;
  for (std::size_t i = 0; i < output.size(); ++i) {
    if (output[i] == '\r') continue;
    if (output[i] == '\x1B' && i + 1 < output.size() && output[i + 1] == '[') {
      // Steps past ESC and '[' together, since '[' itself lies in the range '@' to '~' and would
      // end the scan at once. The scan stops on the final letter and the loop's ++i passes it: in
      // "\x1B[2Jok" i goes from 0 to 2, stops at 'J' on 3, and "ok" is kept. A sequence cut off by
      // the end of the output drops the rest.
      i += 2;
      while (i < output.size() && !((output[i] >= '@' && output[i] <= '~'))) ++i;
      continue;
    }
    if (output[i] == '\x1B' && i + 1 < output.size() && output[i + 1] == ']') {
      while (i < output.size() && output[i] != '\a') ++i;
      continue;
    }
    text += output[i];
  }
  return text;
}

// Leaves a Unix socket's entry at `path`: bound, then closed.
void makeSocket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Strictly less, so that at least one byte of the zeroed sun_path remains after the copy as the
  // terminator, which copy() does not write.
  ASSERT_LT(path.size(), sizeof address.sun_path);
  path.copy(address.sun_path, path.size());
  EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
}

// The permission bits of `path` itself, not of what a link there points to.
unsigned modeOf(const std::string& path) {
  struct stat status {};
  // No value masked with 07777 can equal ~0u, so a missing path fails the comparison with any
  // expected permission bits.
  if (::lstat(path.c_str(), &status) != 0) return ~0u;
  return status.st_mode & 07777;
}

}  // namespace

CliSettings cliSettings() {
  CliSettings settings;
  settings.binary = envOr("QUORVEL_BIN", QUORVEL_DEFAULT_BIN);
  settings.runner = envOr("QUORVEL_RUNNER", "");
  // Falls back to the binary, so settings.binary has to be set before this line. The value
  // replaces "{prog}" in expected output.
  settings.program = envOr("QUORVEL_PROG", settings.binary);
  settings.eol = envOr("QUORVEL_EOL", "lf") == "crlf" ? "\r\n" : "\n";
  settings.windows = envOr("QUORVEL_SYSTEM", "posix") == "windows";
  return settings;
}

// Returns why a case with this need cannot run under these settings, or nullopt when it can. The
// Windows switch returns for each need it lists, so the second switch is in effect the POSIX one;
// there, needs without a case of their own count as met.
std::optional<std::string> unmetNeed(Need need, const CliSettings& settings) {
  if (settings.windows) {
    switch (need) {
      case Need::kDevicePaths:
        return "Windows has no /dev/stdin";
      case Need::kByteArguments:
        return "a Windows command line is UTF-16 text: bytes that are not UTF-8 cannot be passed";
      case Need::kLongCommandLine:
        return "a Windows command line holds at most 32767 characters";
      case Need::kFileSizeLimit:
        return "RLIMIT_FSIZE does not limit a Windows program's writes";
      case Need::kBackslashPaths:
        return std::nullopt;
      case Need::kPosixFiles:
        return "FIFOs, links, permission bits and other users are POSIX file system matters";
      case Need::kOwnAddressSpace:
        return "RLIMIT_AS does not limit a Windows program";
      case Need::kSyscallInjection:
        return "strace injects faults into a Linux process, not into a Windows program";
      case Need::kMappedFiles:
        return "the Windows build reads files through a buffer; it maps none";
      case Need::kPosixNames:
        return "Windows gives such names a meaning of their own";
      case Need::kWindowsNames:
        return std::nullopt;
      case Need::kClosedDescriptors:
        return "Wine puts files of its own on the descriptors it starts without, before the "
               "program runs";
    }
  }
  switch (need) {
    case Need::kBackslashPaths:
      return "on POSIX systems '\\' is a character of file names, not a separator";
    case Need::kWindowsNames:
      return "on POSIX systems device, drive and dot rules of Windows names do not apply";
    case Need::kSyscallInjection:
      // strace is put in front of the whole command, runner included, so it would trace the runner
      // too.
      if (!settings.runner.empty()) {
        return "under QUORVEL_RUNNER the faults would be injected into the runner as well";
      }
      return std::nullopt;
    case Need::kClosedDescriptors:
      if (!settings.runner.empty()) {
        return "QUORVEL_RUNNER starts first, and may put descriptors of its own where the tool's "
               "are closed";
      }
      return std::nullopt;
    case Need::kOwnAddressSpace:
      if (!settings.runner.empty()) {
        return "an address-space limit would fall on the runner, not on the tool";
      }
      if (kSanitized) return "a sanitized build reserves more address space than the limit";
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

std::string cliCaseName(const ::testing::TestParamInfo<CliCase>& info) {
  return caseTestName(info.param);
}

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of a dump of the object's bytes.
void PrintTo(const CliCase& c, std::ostream* out) { *out << c.name; }

// GoogleTest accepts only ASCII letters, digits and underscores in parameterized test names, and
// they must be unique within a suite. Other bytes become one underscore each, so "a-b" and "a b"
// both give "a_b": case names must differ in more than punctuation.
std::string caseTestName(const CliCase& c) {
  std::string name = c.name;
  for (char& ch : name) {
    const bool alnum = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
    if (!alnum) ch = '_';
  }
  return name;
}

std::vector<std::string> runnerWords(const CliSettings& settings) {
  std::vector<std::string> argv;
  for (std::size_t start = 0; start < settings.runner.size();) {
    std::size_t end = settings.runner.find(' ', start);
    if (end == std::string::npos) end = settings.runner.size();
    if (end > start) argv.push_back(settings.runner.substr(start, end - start));
    start = end + 1;
  }
  return argv;
}

std::vector<std::string> toolCommand(const CliSettings& settings) {
  std::vector<std::string> argv = runnerWords(settings);
  argv.push_back(settings.binary);
  return argv;
}

// Expects text with bare LF. With CRLF settings "a\nb\n" becomes "a\r\nb\r\n", and a CR already
// before an LF would be doubled.
std::string withLineEnds(const std::string& text, const CliSettings& settings) {
  std::string converted;
  for (char c : text) {
    if (c == '\n') {
      converted += settings.eol;
    } else {
      converted += c;
    }
  }
  return converted;
}

void checkCliCase(const CliCase& c) {
  SCOPED_TRACE(c.name);
  const CliSettings settings = cliSettings();
  for (Need need : c.needs) {
    if (const auto reason = unmetNeed(need, settings)) GTEST_SKIP() << c.name << ": " << *reason;
  }
  TempDir dir;
  for (const auto& [name, bytes] : c.files) {
    if (name.ends_with('/')) {
      fs::create_directories(fs::path(dir.path()) / name);
    } else {
      writeFile(fs::path(dir.path()) / name, bytes);
    }
  }
  for (const auto& [name, target] : c.symlinks) {
    fs::create_symlink(target, fs::path(dir.path()) / name);
  }
  if (!c.fifo.empty()) {
    ASSERT_EQ(::mkfifo((dir.path() + "/" + c.fifo).c_str(), 0600), 0);
  }
  for (const auto& [name, kind] : c.special) {
    const std::string path = dir.path() + "/" + name;
    if (kind == Special::kFifo) {
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    } else {
      makeSocket(path);
    }
  }
  for (const auto& [name, target] : c.hardLinks) {
    fs::create_hard_link(fs::path(dir.path()) / target, fs::path(dir.path()) / name);
  }
  std::map<std::string, std::string> expectedTree = listTree(dir.path());
  for (const std::string& name : c.unreadable) {
    fs::permissions(fs::path(dir.path()) / name, fs::perms::none);
  }
  for (const auto& [name, mode] : c.modes) {
    fs::permissions(fs::path(dir.path()) / name, fs::perms(mode));
  }
  const bool unprivileged = c.unprivileged || c.readOnlyDirectory || !c.unreadable.empty();
  if (unprivileged) {
    fs::permissions(dir.path(), c.readOnlyDirectory ? fs::perms(0555) : fs::perms::all);
  }
  for (const auto& [name, text] : c.written) expectedTree[name] = withLineEnds(text, settings);
  for (const auto& [name, bytes] : c.writtenBytes) expectedTree[name] = bytes;

  std::vector<std::string> argv = runnerWords(settings);
  // A run as another user needs a binary that user can reach: the build tree may lie in a
  // directory only its owner may enter.
  std::optional<TempDir> binaryDir;
  std::string binary = settings.binary;
  if (unprivileged && ::geteuid() == 0) {
    binaryDir.emplace();
    fs::permissions(binaryDir->path(), fs::perms(0755));
    binary = binaryDir->path() + "/" + fs::path(settings.binary).filename().string();
    fs::copy_file(settings.binary, binary);
    fs::permissions(binary, fs::perms(0755));
  }
  if (!c.strace.empty()) {
    // Every message of strace's own kept off standard error, that of a path named with "-P"
    // (relative to the directory of the case) included; and no leak check at the end of a
    // sanitized build, which cannot work under ptrace.
    const std::string asan = envOr("ASAN_OPTIONS", "");
    argv.insert(argv.begin(),
                {"/usr/bin/strace", "--quiet=all", "-o", "/dev/null", "-E",
                 "ASAN_OPTIONS=" + asan + (asan.empty() ? "" : ":") + "detect_leaks=0"});
    argv.insert(argv.begin() + 6, c.strace.begin(), c.strace.end());
  }
  argv.push_back(binary);
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  ProcessOptions options;
  options.directory = dir.path();
  options.input = c.input;
  options.fifo = c.fifo.empty() ? "" : dir.path() + "/" + c.fifo;
  options.unprivileged = unprivileged;
  options.fileSizeLimit = c.fileSizeLimit;
  options.stdoutToDevFull = c.stdoutToDevFull;
  options.stdoutWithoutReader = c.stdoutWithoutReader;
  options.fifoHeldOpen = c.fifoHeldOpen;
  options.closedDescriptors = c.closed;
  options.terminal = c.terminal;
  if (!c.stdoutFile.empty()) options.stdoutFile = dir.path() + "/" + c.stdoutFile;
  if (c.whenStdoutFull != nullptr) {
    options.whenStdoutFull = [&c, &dir] { c.whenStdoutFull(dir.path()); };
  }
  const ProcessResult result = runProcess(argv, options);
  EXPECT_FALSE(result.killedAsHung) << "the run did not end and was killed";

  std::string out = c.out;
  for (std::size_t at; (at = out.find("{prog}")) != std::string::npos;) {
    out.replace(at, 6, settings.program);
  }
  if (c.terminal) {
    // What the terminal shows: without the CR it puts before each LF (a console under Wine puts
    // one more), nor the escape sequences with which a console moves its cursor.
    EXPECT_EQ(shownOnTerminal(result.out), out);
  } else {
    EXPECT_EQ(result.out, withLineEnds(out, settings));
  }
  EXPECT_EQ(result.err, withLineEnds(c.err, settings));
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.signal, c.signal);
  for (const auto& [name, mode] : c.modesAfter) {
    EXPECT_EQ(modeOf(dir.path() + "/" + name), mode) << "permission bits of " << name;
  }
  for (const std::string& name : c.unreadable) {
    fs::permissions(fs::path(dir.path()) / name, fs::perms::owner_read, fs::perm_options::add);
  }
  for (const auto& [name, mode] : c.modesAfter) {
    std::error_code ec;
    fs::permissions(fs::path(dir.path()) / name, fs::perms::owner_read, fs::perm_options::add, ec);
  }
  EXPECT_EQ(listTree(dir.path()), expectedTree);
}

}  // namespace quorvel::testing
