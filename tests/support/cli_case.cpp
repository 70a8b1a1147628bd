// Runs the built tool in a fresh temporary directory and compares everything it leaves behind.
#include "cli_case.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <sys/stat.h>
#include <unistd.h>

#include "process.h"

namespace quorvel::testing {

namespace fs = std::filesystem;

namespace {

#ifdef QUORVEL_SANITIZED
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

std::string envOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Every file and directory below `root`, by relative path; directories end in '/'.
std::map<std::string, std::string> listTree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).generic_string();
    if (entry.is_symlink()) {
      tree[name] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_fifo()) {
      tree[name] = "<fifo>";
    } else if (entry.is_directory()) {
      tree[name + "/"] = "";
    } else {
      tree[name] = readFile(entry.path());
    }
  }
  return tree;
}

}  // namespace

CliSettings cliSettings() {
  CliSettings settings;
  settings.binary = envOr("QUORVEL_BIN", QUORVEL_DEFAULT_BIN);
  settings.runner = envOr("QUORVEL_RUNNER", "");
  settings.program = envOr("QUORVEL_PROG", settings.binary);
  settings.eol = envOr("QUORVEL_EOL", "lf") == "crlf" ? "\r\n" : "\n";
  settings.windows = envOr("QUORVEL_SYSTEM", "posix") == "windows";
  return settings;
}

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
    }
  } else if (need == Need::kBackslashPaths) {
    return "on POSIX systems '\\' is a character of file names, not a separator";
  } else if (need == Need::kOwnAddressSpace && !settings.runner.empty()) {
    return "an address-space limit would fall on the runner, not on the tool";
  } else if (need == Need::kOwnAddressSpace && kSanitized) {
    return "a sanitized build reserves more address space than the limit";
  }
  return std::nullopt;
}

std::string cliCaseName(const ::testing::TestParamInfo<CliCase>& info) {
  return caseTestName(info.param);
}

void PrintTo(const CliCase& c, std::ostream* out) { *out << c.name; }

std::string caseTestName(const CliCase& c) {
  std::string name = c.name;
  for (char& ch : name) {
    const bool alnum = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
    if (!alnum) ch = '_';
  }
  return name;
}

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
  std::map<std::string, std::string> expectedTree = listTree(dir.path());
  for (const std::string& name : c.unreadable) {
    fs::permissions(fs::path(dir.path()) / name, fs::perms::none);
  }
  const bool unprivileged = c.unprivileged || c.readOnlyDirectory || !c.unreadable.empty();
  if (unprivileged) {
    fs::permissions(dir.path(), c.readOnlyDirectory ? fs::perms(0555) : fs::perms::all);
  }
  for (const auto& [name, text] : c.written) expectedTree[name] = withLineEnds(text, settings);

  std::vector<std::string> argv;
  for (std::size_t start = 0; start < settings.runner.size();) {
    std::size_t end = settings.runner.find(' ', start);
    if (end == std::string::npos) end = settings.runner.size();
    if (end > start) argv.push_back(settings.runner.substr(start, end - start));
    start = end + 1;
  }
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
  const ProcessResult result = runProcess(argv, options);

  std::string out = c.out;
  for (std::size_t at; (at = out.find("{prog}")) != std::string::npos;) {
    out.replace(at, 6, settings.program);
  }
  EXPECT_EQ(result.out, withLineEnds(out, settings));
  EXPECT_EQ(result.err, withLineEnds(c.err, settings));
  EXPECT_EQ(result.status, c.status);
  for (const std::string& name : c.unreadable) {
    fs::permissions(fs::path(dir.path()) / name, fs::perms::owner_read, fs::perm_options::add);
  }
  EXPECT_EQ(listTree(dir.path()), expectedTree);
}

}  // namespace quorvel::testing
