// Runs the built tool in a fresh temporary directory and compares everything it leaves behind.
#include "cli_case.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "process.h"

namespace quorvel::testing {

namespace fs = std::filesystem;

namespace {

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
    }
  } else if (need == Need::kBackslashPaths) {
    return "on POSIX systems '\\' is a character of file names, not a separator";
  }
  return std::nullopt;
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
  std::map<std::string, std::string> expectedTree = listTree(dir.path());
  for (const auto& [name, text] : c.written) expectedTree[name] = withLineEnds(text, settings);

  std::vector<std::string> argv;
  if (!settings.runner.empty()) argv.push_back(settings.runner);
  argv.push_back(settings.binary);
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  ProcessOptions options;
  options.directory = dir.path();
  options.input = c.input;
  options.fileSizeLimit = c.fileSizeLimit;
  options.stdoutToDevFull = c.stdoutToDevFull;
  const ProcessResult result = runProcess(argv, options);

  std::string out = c.out;
  for (std::size_t at; (at = out.find("{prog}")) != std::string::npos;) {
    out.replace(at, 6, settings.program);
  }
  EXPECT_EQ(result.out, withLineEnds(out, settings));
  EXPECT_EQ(result.err, withLineEnds(c.err, settings));
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(listTree(dir.path()), expectedTree);
}

}  // namespace quorvel::testing
