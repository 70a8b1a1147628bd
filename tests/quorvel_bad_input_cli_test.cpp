// Runs the built tool from outside on inputs meant to break it: unreadable files, pipes that end
// early, huge and malformed arguments, links and directories where the table goes. Each must get
// its report and exit status and leave nothing behind that should not be there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/cli_case.h"
#include "support/cli_rom.h"
#include "support/process.h"

namespace quorvel::testing {
namespace {

using namespace std::string_literals;

const std::string kDone = "Creating table... Done!\n";
const std::string kTable = tableBlock('a', 0x20);

const CliCase kUnreadableRomCases[] = {
    {.name = "file without read permission",
     .args = {"locked.smc", "*ello"},
     .files = {{"locked.smc", kGame}},
     .out = kBanner,
     .err = "locked.smc: Permission denied\n",
     .status = 1,
     .unreadable = {"locked.smc"},
     .needs = {Need::kPosixFiles}},
    {.name = "FIFO whose writer sends the whole ROM",
     .args = {"rom.fifo", "*ello"},
     .out = kBanner + kElloReport,
     .input = kGame,
     .fifo = "rom.fifo",
     .needs = {Need::kPosixFiles}},
    {.name = "FIFO whose writer stops inside the word",
     .args = {"rom.fifo", "*ello"},
     .out = kBanner + "String not found!\n"s,
     .input = kGame.substr(0, 0x1F3),
     .fifo = "rom.fifo",
     .needs = {Need::kPosixFiles}},
    {.name = "list into a pipe nobody reads: it ends at the first failed write",
     // The first megabyte is a hit at every offset; the writer then holds the FIFO open, so a
     // tool that scanned on after the failed write would wait for more and be killed.
     .args = {"rom.fifo", "aaaaa", "-all"},
     .err = "Writing standard output: Broken pipe\n",
     .status = 1,
     .input = std::string(2 << 20, '\x05'),
     .stdoutWithoutReader = true,
     .fifo = "rom.fifo",
     .fifoHeldOpen = true,
     .needs = {Need::kPosixFiles}},
    {.name = "FIFO whose writer sends nothing",
     .args = {"rom.fifo", "*ello"},
     .out = kBanner,
     .err = "Copying ROM into RAM: File is empty\n",
     .status = 1,
     .input = "",
     .fifo = "rom.fifo",
     .needs = {Need::kPosixFiles}},
};

const CliCase kArgumentCases[] = {
    {.name = "autocaps value of 100 KiB",
     .args = {"game.smc", "*ello", "-autocaps", std::string(100 * 1024, 'H'), "-mktbl"},
     .files = {{"game.smc", kGame}},
     .out = kBanner + kElloReport + kDone,
     .written = {{"game.tbl", tableBlock('A', 0x00) + kTable}},
     .needs = {Need::kLongCommandLine}},
    {.name = "unrecognized argument of 100 KiB",
     .args = {"game.smc", "*ello", std::string(100 * 1024, 'u')},
     .files = {{"game.smc", kGame}},
     .out = kBanner + "Unrecognized argument: " + std::string(100 * 1024, 'u') + "\n" +
            kElloReport,
     .needs = {Need::kLongCommandLine}},
    {.name = "bytes that are not UTF-8 in every option position",
     .args = {"game.smc", "*ello", "-autocaps", "\xC3\xA9", "-disp", "\xFF", "\xFE\xFD"},
     .files = {{"game.smc", kGame}},
     .out = kBanner + "Unrecognized argument: \xFE\xFD\n"
                      "Error: Invalid \"-disp\" argument.\n"
                      "Error: AutoCaps letter must be A-Z.\n"s +
            kElloReport,
     .needs = {Need::kByteArguments}},
};

const CliCase kTablePlaceCases[] = {
    {.name = "table name that is a link, with -f: the link is replaced, its target kept",
     .args = {"game.smc", "*ello", "-mktbl", "-f"},
     .files = {{"game.smc", kGame}, {"target.txt", "keep me\n"}},
     .out = kBanner + kElloReport + kDone,
     .written = {{"game.tbl", kTable}},
     .symlinks = {{"game.tbl", "target.txt"}},
     .needs = {Need::kPosixFiles}},
    {.name = "table name that is a link, without -f",
     .args = {"game.smc", "*ello", "-mktbl"},
     .files = {{"game.smc", kGame}, {"target.txt", "keep me\n"}},
     .out = kBanner + kElloReport + "Error: Table already exists. Run with \"-f\" to overwrite.\n"s,
     .symlinks = {{"game.tbl", "target.txt"}},
     .needs = {Need::kPosixFiles}},
    {.name = "table name that is a dangling link, without -f: the link is an existing table",
     .args = {"game.smc", "*ello", "-mktbl"},
     .files = {{"game.smc", kGame}},
     .out = kBanner + kElloReport +
            "Error: Table already exists. Run with \"-f\" to overwrite.\n"s,
     .symlinks = {{"game.tbl", "missing.txt"}},
     .needs = {Need::kPosixFiles}},
    {.name = "table name that is a dangling link, with -f: the link is replaced, nothing else made",
     .args = {"game.smc", "*ello", "-mktbl", "-f"},
     .files = {{"game.smc", kGame}},
     .out = kBanner + kElloReport + kDone,
     .written = {{"game.tbl", kTable}},
     .symlinks = {{"game.tbl", "missing.txt"}},
     .needs = {Need::kPosixFiles}},
    {.name = "current directory that is not writable",
     .args = {"game.smc", "*ello", "-mktbl"},
     .files = {{"game.smc", kGame}},
     .out = kBanner + kElloReport,
     .err = "Creating table: Permission denied\n",
     .readOnlyDirectory = true,
     .needs = {Need::kPosixFiles}},
};

TEST_P(CliCaseTest, Run) { checkCliCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(UnreadableRoms, CliCaseTest, ::testing::ValuesIn(kUnreadableRomCases),
                         cliCaseName);
INSTANTIATE_TEST_SUITE_P(Arguments, CliCaseTest, ::testing::ValuesIn(kArgumentCases),
                         cliCaseName);
INSTANTIATE_TEST_SUITE_P(TablePlaces, CliCaseTest, ::testing::ValuesIn(kTablePlaceCases),
                         cliCaseName);

// Too little memory for the buffer of a ROM read from a pipe: a system error report and status
// 1, never an abort. The limit is found from the smallest address space in which the tool
// starts at all, so that it does not depend on the size of the C library.
TEST(QuorvelBadInput, TooLittleMemoryForTheBuffer) {
  const CliSettings settings = cliSettings();
  if (const auto reason = unmetNeed(Need::kOwnAddressSpace, settings)) GTEST_SKIP() << *reason;
  TempDir dir;
  auto runWith = [&](long limit, std::vector<std::string> args) {
    args.insert(args.begin(), settings.binary);
    ProcessOptions options;
    options.directory = dir.path();
    options.input = kGame;
    options.addressSpaceLimit = limit;
    return runProcess(args, options);
  };
  const long high = addressSpaceToStart(settings.binary, dir.path());
  // Room for the tool and its small allocations, not for a buffer of a megabyte.
  const ProcessResult result = runWith(high + (384 << 10), {"/dev/stdin", "*ello"});
  EXPECT_EQ(result.out, kBanner);
  EXPECT_EQ(result.err, "Allocating space for ROM in RAM: Cannot allocate memory\n");
  EXPECT_EQ(result.status, 1);
}

// Too little address space for the stack of a thread: a folder's files, spread over threads,
// and the scores of "-rank", taken on threads, are done on the run's own thread instead, with
// what a run with room prints. Neither may abort. (A ranked list takes its room for the lines at
// once, which this limit does not leave: that is a failure to allocate, reported as such.)
TEST(QuorvelBadInput, NoRoomForThreads) {
  const CliSettings settings = cliSettings();
  if (const auto reason = unmetNeed(Need::kOwnAddressSpace, settings)) GTEST_SKIP() << *reason;
  TempDir dir;
  std::string many;  // a hit every 16 bytes, for some thousand scores
  for (int i = 0; i < 4096; ++i) many += "Hello, traveler.";
  for (const auto& [name, bytes] : std::map<std::string, std::string>{
           {"big.bin", many}, {"game/a.bin", "Hello"}, {"game/b.bin", "xJello"},
           {"game/c/d.bin", many}, {"game/e.bin", "..Hello"}}) {
    const std::filesystem::path path = std::filesystem::path(dir.path()) / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  const long start = addressSpaceToStart(settings.binary, dir.path());
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"game", "*ello"},
                                             {"game", "*ello", "-all"},
                                             {"game", "*ello", "-rank", "-disp", "3"},
                                             {"big.bin", "*ello", "-rank"}}) {
    SCOPED_TRACE(args[0] + " " + args.back());
    std::vector<std::string> argv = args;
    argv.insert(argv.begin(), settings.binary);
    ProcessOptions options;
    options.directory = dir.path();
    const ProcessResult roomy = runProcess(argv, options);
    ASSERT_EQ(roomy.status, 0) << roomy.err;
    options.addressSpaceLimit = start + (6 << 20);
    const ProcessResult tight = runProcess(argv, options);
    EXPECT_EQ(tight.err, "");
    EXPECT_EQ(tight.status, 0);
    EXPECT_TRUE(tight.out == roomy.out) << tight.out.substr(0, 2000);
  }
}

TEST(QuorvelBadInput, HundredThousandArguments) {
  CliCase c{.name = "100,000 arguments",
            .args = {"game.smc", "*ello"},
            .files = {{"game.smc", kGame}},
            .out = kBanner,
            .needs = {Need::kLongCommandLine}};
  c.args.resize(100'000, "x");
  for (std::size_t i = 2; i < c.args.size(); ++i) c.out += "Unrecognized argument: x\n";
  c.out += kElloReport;
  checkCliCase(c);
}

}  // namespace
}  // namespace quorvel::testing
