// Fuzzes whole runs of the tool in-process: the argument vector, option words and values included,
// and the ROM file's contents all come from the input.
//
// Invariant: no input makes a run crash, hang, leak or trip a sanitizer, and every run ends with
// status 0 or 1.
//
// Input: a 2-byte little-endian length N, then N bytes of arguments separated by NUL bytes (the
// first is the ROM path, the second the search string), then the ROM file's contents, written to
// the ROM path in a scratch directory that is the run's working directory. A ROM path with a
// directory separator is taken as "rom.smc", so that no run reads devices or files outside.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run.h"

namespace fs = std::filesystem;

namespace {

fs::path scratch;
fs::path home;  // where the fuzzer was started; its corpus paths are relative to it

void clearScratch() {
  for (const auto& entry : fs::directory_iterator(scratch)) fs::remove_all(entry.path());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/quorvel-fuzz-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) std::abort();
  scratch = pattern;
  home = fs::current_path();
  // The tool's report is of no interest here; its writing is.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(scratch, ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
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
  if (words.size() > 1 && words[1].find_first_of("/\\") != std::string::npos) words[1] = "rom.smc";

  fs::current_path(scratch);
  clearScratch();
  if (words.size() > 1 && !words[1].empty() && words[1] != "." && words[1] != ".." &&
      words[1].size() < 200 && words[1].find('\0') == std::string::npos) {
    std::ofstream(words[1], std::ios::binary) << rom;
  }

  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int status = quorvel::runQuorvel(static_cast<int>(words.size()), argv.data());
  if (status != 0 && status != 1) std::abort();
  fs::current_path(home);
  return 0;
}
