// Fuzzes whole runs of the tool in-process: the argument vector, option words and values included,
// the ROM file's contents, and which standard descriptors the run starts without all come from
// the input.
//
// Invariants: no input makes a run crash, hang, leak or trip a sanitizer; every run ends with
// status 0 or 1; and the run leaves nothing in its directory but the ROM, at most its table,
// which holds table lines alone ("XX=c" or "XXXX=c", c one character, and the end code
// "/XX=<END>" of "-dump"), and at most the script of "-dump", which holds the script's lines
// alone (comments, its commands, and a text after the commands that write its pointers), never
// the tool's messages, however many standard descriptors were closed. (A table grown from one
// given with "-tbl" holds that table's lines as they were, whatever they are; only its name is
// checked then.)
//
// Input: one byte whose bits 0, 1 and 2 close descriptors 0, 1 and 2 for the run (they are saved
// and put back around it, and the run opens what is closed as the tool's start does); a 2-byte
// little-endian length N, then N bytes of arguments separated by NUL bytes (the first is the ROM
// path, the second the search string), then the ROM file's contents, written to the ROM path in
// a scratch directory that is the run's working directory. A ROM path, or a value of "-tbl" or
// "-alphabet", with a directory separator or "..", is taken as "rom.smc", so that no run reads
// devices or files outside.
#include <sanitizer/common_interface_defs.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli/run.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

fs::path scratch;
fs::path home;  // where the fuzzer was started; its corpus paths are relative to it

void clearScratch() {
  for (const auto& entry : fs::directory_iterator(scratch)) fs::remove_all(entry.path());
}

// Whether `text` is a table the tool made: lines of two or four upper-case hex digits, '=' and one
// UTF-8 character; and the end code of "-dump", '/' and the digits, "=<END>".
bool isTable(const std::string& text) {
  const auto isHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
  std::size_t lines = 0;
  for (std::size_t at = 0; at < text.size(); ++lines) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) return false;
    std::string line = text.substr(at, end - at);
    if (line.starts_with('/') && line.ends_with("=<END>")) {
      line = line.substr(1, line.size() - 7) + "=.";
    }
    const std::size_t equals = line.find('=');
    if (equals != 2 && equals != 4) return false;
    for (std::size_t i = 0; i < equals; ++i) {
      if (!isHex(line[i])) return false;
    }
    const std::string value = line.substr(equals + 1);
    const unsigned char lead = value.empty() ? 0 : static_cast<unsigned char>(value[0]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (value.size() != length || (lead < 0x20)) return false;
    at = end + 1;
  }
  return lines > 0;
}

// Whether `text` is a script of "-dump": its heading, then comments, the commands it writes, and
// each text right after a command that writes a pointer to it.
bool isScript(const std::string& text) {
  if (!text.starts_with("// Script of ")) return false;
  const std::string commands[] = {"#VAR(", "#ADDTBL(", "#ACTIVETBL(", "#CREATEPTR(", "#ENDIANSWAP(",
                                  "#JMP(", "#WRITE(", "#WLB(", "#WHB(", "#WBB("};
  bool pointed = false;  // the line before wrote a pointer
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) return false;
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const bool command = std::any_of(std::begin(commands), std::end(commands),
                                     [&](const std::string& c) { return line.starts_with(c); });
    if (line.empty() || line.starts_with("//") || command) {
      pointed = line.starts_with("#W");
      continue;
    }
    if (!pointed) return false;
    pointed = false;
  }
  return true;
}

// Aborts unless everything in the scratch directory but the ROM is a table named as one, made by
// the tool unless it grew a given one, or a script of "-dump".
void checkWhatTheRunLeft(const std::string& romName, bool grown) {
  for (const auto& entry : fs::directory_iterator(scratch)) {
    const std::string name = entry.path().filename().string();
    if (name == romName) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (entry.is_regular_file() && name.ends_with(".atlas.txt") && isScript(text)) continue;
    if (!entry.is_regular_file() || !name.ends_with(".tbl") || (!grown && !isTable(text))) {
      std::fprintf(stderr, "the run left %s, which is no table:\n%s\n", name.c_str(), text.c_str());
      std::abort();
    }
  }
}

// Closes the standard descriptors of `mask` (bit i for descriptor i) for as long as it lives, and
// puts them back after. Sanitizer reports go to the saved standard error meanwhile.
class ClosedDescriptors {
 public:
  explicit ClosedDescriptors(unsigned mask) {
    std::fflush(stdout);
    for (int fd = 0; fd <= 2; ++fd) {
      if ((mask & (1u << fd)) == 0) continue;
      // Kept above 2, or a saved copy would stand in for a closed descriptor.
      saved_[fd] = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
      if (saved_[fd] < 0) std::abort();
      ::close(fd);
    }
    if (saved_[2] >= 0) {
      __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(saved_[2])));
    }
  }
  ~ClosedDescriptors() {
    std::fflush(stdout);
    for (int fd = 0; fd <= 2; ++fd) {
      if (saved_[fd] < 0) continue;
      if (::dup2(saved_[fd], fd) != fd) std::abort();
      ::close(saved_[fd]);
    }
    if (saved_[2] >= 0) __sanitizer_set_report_fd(reinterpret_cast<void*>(std::intptr_t{2}));
  }
  ClosedDescriptors(const ClosedDescriptors&) = delete;
  ClosedDescriptors& operator=(const ClosedDescriptors&) = delete;

 private:
  int saved_[3] = {-1, -1, -1};
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/quorvel-fuzz-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) std::abort();
  scratch = pattern;
  home = fs::current_path();
  // The tool's report is of no interest here; its writing is.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  // A small buffer, so that the report reaches descriptor 1 many times a run: were the table
  // there (descriptor 1 closed, and taken by the table), some of it would show in the table.
  static char buffer[32];
  if (std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer) != 0) std::abort();
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(scratch, ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const unsigned closedMask = data[0] & 7u;
  ++data;
  --size;
  const std::size_t argsSize = std::min<std::size_t>(data[0] | (data[1] << 8), size - 2);
  const char* args = reinterpret_cast<const char*>(data + 2);
  const std::string rom(args + argsSize, args + (size - 2));

  std::vector<std::string> words = {"quorvel"};
  for (std::size_t start = 0; start <= argsSize && words.size() < 64;) {
    std::size_t end = start;
    while (end < argsSize && args[end] != '\0') ++end;
    words.emplace_back(args + start, args + end);
    start = end + 1;
  }
  bool grown = false;
  for (std::size_t i = 1; i < words.size(); ++i) {
    const bool path = i == 1 || words[i - 1] == "-tbl" || words[i - 1] == "-alphabet";
    // ".." would be the folder above the scratch directory, searched whole as a folder.
    if (path && (words[i].find_first_of("/\\") != std::string::npos || words[i] == "..")) {
      words[i] = "rom.smc";
    }
    grown |= words[i] == "-tbl";
  }

  fs::current_path(scratch);
  clearScratch();
  if (words.size() > 1 && !words[1].empty() && words[1] != "." && words[1] != ".." &&
      words[1].size() < 200 && words[1].find('\0') == std::string::npos) {
    std::ofstream(words[1], std::ios::binary) << rom;
  }

  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  int status = 0;
  {
    ClosedDescriptors closed(closedMask);
    // As the tool's start does, before anything else.
    if (quorvel::platform::openClosedStandardDescriptors() != 0) std::abort();
    status = quorvel::runQuorvel(static_cast<int>(words.size()), argv.data());
  }
  if (status != 0 && status != 1) std::abort();
  checkWhatTheRunLeft(words.size() > 1 ? words[1] : "", grown);
  fs::current_path(home);
  return 0;
}
