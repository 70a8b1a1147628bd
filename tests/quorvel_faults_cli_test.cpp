// Runs the built tool from outside as a hostile system would: entries of every kind where the
// table goes, closed standard descriptors, a ROM that shrinks or grows while it is read or that is
// standard output itself, signals while a table is written, and names that Windows reads as
// devices or drops characters from. No table may be lost, no run may crash or hang.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/cli_case.h"
#include "support/cli_rom.h"

namespace quorvel::testing {
namespace {

using namespace std::string_literals;

const std::string kDone = "Creating table... Done!\n";
const std::string kTable = tableBlock('a', 0x20);
const std::string kExists = "Error: Table already exists. Run with \"-f\" to overwrite.\n";

// An existing table: no name of any kind is replaced without -f, and with -f the entry itself is,
// never what a link points to; nothing named like the table is opened, so a FIFO cannot block.
const CliCase kTableEntryCases[] = {
    {.name = "a table nobody may read, without -f, is kept",
     .args = {"game.smc", "*ello", "-mktbl"},
     .files = {{"game.smc", kGame}, {"game.tbl", "old table\n"}},
     .out = kBanner + kElloReport + kExists,
     .unreadable = {"game.tbl"},
     .needs = {Need::kPosixFiles}},
    {.name = "a table only its owner may read, run by another user without -f, is kept",
     .args = {"game.smc", "*ello", "-mktbl"},
     .files = {{"game.smc", kGame}, {"game.tbl", "old table\n"}},
     .out = kBanner + kElloReport + kExists,
     .unprivileged = true,
     .modes = {{"game.tbl", 0600}},
     .needs = {Need::kPosixFiles}},
    {.name = "a table nobody may read, with -f, is replaced and keeps its bits",
     .args = {"game.smc", "*ello", "-mktbl", "-f"},
     .files = {{"game.smc", kGame}, {"game.tbl", "old table\n"}},
     .out = kBanner + kElloReport + kDone,
     .written = {{"game.tbl", kTable}},
     .unreadable = {"game.tbl"},
     .modesAfter = {{"game.tbl", 0}},
     .needs = {Need::kPosixFiles}},
    {.name = "a FIFO named like the table, without -f, is never opened",
     .args = {"game.smc", "*ello", "-mktbl"},
     .files = {{"game.smc", kGame}},
     .out = kBanner + kElloReport + kExists,
     .special = {{"game.tbl", Special::kFifo}},
     .needs = {Need::kPosixFiles}},
    {.name = "a FIFO named like the table, with -f, is replaced without being opened",
     .args = {"game.smc", "*ello", "-mktbl", "-f"},
     .files = {{"game.smc", kGame}},
     .out = kBanner + kElloReport + kDone,
     .written = {{"game.tbl", kTable}},
     .special = {{"game.tbl", Special::kFifo}},
     .needs = {Need::kPosixFiles}},
    {.name = "a socket named like the table, without -f, is kept",
     .args = {"game.smc", "*ello", "-mktbl"},
     .files = {{"game.smc", kGame}},
     .out = kBanner + kElloReport + kExists,
     .special = {{"game.tbl", Special::kSocket}},
     .needs = {Need::kPosixFiles}},
    {.name = "a socket named like the table, with -f, is replaced",
     .args = {"game.smc", "*ello", "-mktbl", "-f"},
     .files = {{"game.smc", kGame}},
     .out = kBanner + kElloReport + kDone,
     .written = {{"game.tbl", kTable}},
     .special = {{"game.tbl", Special::kSocket}},
     .needs = {Need::kPosixFiles}},
    {.name = "a link to a table nobody may read, without -f, is kept",
     .args = {"game.smc", "*ello", "-mktbl"},
     .files = {{"game.smc", kGame}, {"old.tbl", "old table\n"}},
     .out = kBanner + kElloReport + kExists,
     .symlinks = {{"game.tbl", "old.tbl"}},
     .unreadable = {"old.tbl"},
     .needs = {Need::kPosixFiles}},
};

// The tool starts with some of its standard descriptors closed: they are opened on the null
// device first, so the ROM and the table take other numbers and no message goes into the table.
const CliCase kClosedDescriptorCases[] = {
    {.name = "standard input and output closed: the table holds its lines alone",
     .args = {"game.smc", "*ello", "-mktbl"},
     .files = {{"game.smc", kGame}},
     .written = {{"game.tbl", kTable}},
     .closed = {0, 1},
     .needs = {Need::kClosedDescriptors}},
    // 651 messages bring stdio's buffer (8 KiB when descriptor 1 is closed) to its end while the
    // table is open: where the table took descriptor 1, the messages went into it.
    {.name = "standard input and output closed, a full buffer of messages while the table is open",
     .args = [] {
       std::vector<std::string> args = {"game.smc", "*ello", "-mktbl"};
       args.resize(args.size() + 651, "x");
       return args;
     }(),
     .files = {{"game.smc", kGame}},
     .written = {{"game.tbl", kTable}},
     .closed = {0, 1},
     .needs = {Need::kClosedDescriptors}},
    {.name = "all three standard descriptors closed",
     .args = {"game.smc", "*ello", "-mktbl", "-autocaps", "H"},
     .files = {{"game.smc", kGame}},
     .written = {{"game.tbl", tableBlock('A', 0x00) + kTable}},
     .closed = {0, 1, 2},
     .needs = {Need::kClosedDescriptors}},
    {.name = "standard input and error closed",
     .args = {"game.smc", "*ello", "-mktbl"},
     .files = {{"game.smc", kGame}},
     .out = kBanner + kElloReport + kDone,
     .written = {{"game.tbl", kTable}},
     .closed = {0, 2},
     .needs = {Need::kClosedDescriptors}},
    {.name = "standard output closed, a failure still reported on standard error",
     .args = {"nope.smc", "*ello", "-mktbl"},
     .err = "nope.smc: No such file or directory\n",
     .status = 1,
     .closed = {1},
     .needs = {Need::kClosedDescriptors}},
};

// "aaaaa" hits at every start of a run of 5 equal bytes: `zeros` zero bytes in front give
// zeros - 4 hits, and the bytes 1, 2, 1, 2, ... behind them, up to `size`, none.
std::string hitsThenNone(std::size_t zeros, std::size_t size) {
  std::string rom(zeros, '\0');
  for (std::size_t i = zeros; i < size; ++i) rom += static_cast<char>(1 + i % 2);
  return rom;
}

// The lines "-all" lists for the `hits` first hits of "aaaaa" in `rom`.
std::string listing(const std::string& rom, std::size_t hits) {
  std::string lines;
  for (std::size_t at = 0; at < hits; ++at) {
    std::string preview;
    for (std::size_t i = at >= 16 ? at - 16 : 0; i < std::min(rom.size(), at + 5 + 16); ++i) {
      const unsigned char byte = static_cast<unsigned char>(rom[i]);
      preview += byte < 26 ? static_cast<char>('a' + byte) : '.';
    }
    char head[96];
    std::snprintf(head, sizeof head, "%zu: 0x%zX (%zu)  \"", at + 1, at, at);
    lines += head + preview + "\"\n";
  }
  return lines;
}

// Hits whose list fills a pipe of the usual 64 KiB many times over, so that the tool blocks among
// them, then bytes without hits up to 1 MiB.
constexpr std::size_t kZeros = 16384;
constexpr std::size_t kHits = kZeros - 4;
const std::string kShrinkingRom = hitsThenNone(kZeros, std::size_t{1} << 20);
// More than the 1 MiB a read window takes at once, so that a read scan is still reading it.
const std::string kGrowingRom = hitsThenNone(kZeros, std::size_t{2} << 20);

// Called while the tool is blocked on its output, somewhere in the first hits: the ROM keeps its
// first 64 KiB, all the hits among them, and the scan faults once it gets past them.
void truncateRom(const std::string& directory) {
  ASSERT_EQ(::truncate((directory + "/shrink.smc").c_str(), 65536), 0);
}

// As truncateRom, but the ROM gains 64 KiB of zeros: hits beyond its size at the start.
void growRom(const std::string& directory) {
  std::ofstream(directory + "/grow.smc", std::ios::binary | std::ios::app)
      << std::string(65536, '\0');
}

// The ROM changes while it is read: it is read up to the size it had when the run opened it,
// and a mapped one that shrinks under the scan is a failure of its own, not a crash.
const CliCase kChangingRomCases[] = {
    {.name = "a mapped ROM truncated while it is listed: the hits so far, then the failure",
     .args = {"shrink.smc", "aaaaa", "-all"},
     .files = {{"shrink.smc", kShrinkingRom}},
     .out = kBanner + listing(kShrinkingRom, kHits),
     .err = "Copying ROM into RAM: File shrank while being read\n",
     .status = 1,
     .written = {{"shrink.smc", kShrinkingRom.substr(0, 65536)}},
     .whenStdoutFull = truncateRom,
     .needs = {Need::kMappedFiles}},
    {.name = "a ROM that grows while it is listed is read up to its size at the start",
     .args = {"grow.smc", "aaaaa", "-all"},
     .files = {{"grow.smc", kGrowingRom}},
     .out = kBanner + listing(kGrowingRom, kHits) + "Occurrences: " + std::to_string(kHits) + "\n",
     .written = {{"grow.smc", kGrowingRom + std::string(65536, '\0')}},
     .whenStdoutFull = growRom},
};

// Standard output is the ROM: refused before a byte is written, as the run would read its own
// output; other files as standard output are written as ever.
const CliCase kRomAsOutputCases[] = {
    {.name = "standard output appended to the ROM itself",
     .args = {"game.smc", "*ello", "-all"},
     .files = {{"game.smc", kGame}},
     .err = "game.smc: Input file is also the output\n",
     .status = 1,
     .stdoutFile = "game.smc"},
    {.name = "standard output appended to the ROM under another name",
     .args = {"game.smc", "*ello"},
     .files = {{"game.smc", kGame}},
     .err = "game.smc: Input file is also the output\n",
     .status = 1,
     .hardLinks = {{"copy.smc", "game.smc"}},
     .stdoutFile = "copy.smc"},
    {.name = "standard output appended to the ROM through a link",
     .args = {"link.smc", "*ello"},
     .files = {{"game.smc", kGame}},
     .err = "link.smc: Input file is also the output\n",
     .status = 1,
     .symlinks = {{"link.smc", "game.smc"}},
     .stdoutFile = "game.smc",
     .needs = {Need::kPosixFiles}},
    {.name = "standard output in a file of its own",
     .args = {"game.smc", "*ello"},
     .files = {{"game.smc", kGame}},
     .written = {{"out.txt", kBanner + kElloReport}},
     .stdoutFile = "out.txt"},
};

// strace options that stop the tool with `signal` as it is about to move its new table over the
// name: the rename is not made, the signal is handled on the way back from it.
std::vector<std::string> signalBeforeRename(const char* signal) {
  return {"-e", "inject=rename,renameat,renameat2:error=EINTR:signal="s + signal};
}

// Temporary table files: short random names beside the table, none left behind by a signal, and
// none left by an earlier run in the way.
const CliCase kTemporaryFileCases[] = {
    {.name = "a ROM name of 247 characters: the temporary name does not grow with it",
     .args = {std::string(247, 'g'), "*ello", "-mktbl"},
     .files = {{std::string(247, 'g'), kGame}},
     .out = kBanner + kElloReport + kDone,
     .written = {{std::string(247, 'g') + ".tbl", kTable}}},
    {.name = "files that earlier runs left behind are in nobody's way",
     .args = {"game.smc", "*ello", "-mktbl"},
     .files = [] {
       std::map<std::string, std::string> files = {{"game.smc", kGame},
                                                   {".quorvel-00000000.tmp", "left\n"},
                                                   {".quorvel-vvvvvvvv.tmp", "left\n"}};
       for (int i = 0; i < 100; ++i) files["game.tbl.new" + std::to_string(i)] = "left\n";
       return files;
     }(),
     .out = kBanner + kElloReport + kDone,
     .written = {{"game.tbl", kTable}}},
    {.name = "SIGTERM while the table is written leaves no file behind and ends the run",
     .args = {"game.smc", "*ello", "-mktbl"},
     .files = {{"game.smc", kGame}},
     .status = -1,
     .strace = signalBeforeRename("SIGTERM"),
     .signal = SIGTERM,
     .needs = {Need::kSyscallInjection}},
    {.name = "SIGINT while a table is replaced leaves the old one as it was",
     .args = {"game.smc", "*ello", "-mktbl", "-f"},
     .files = {{"game.smc", kGame}, {"game.tbl", "old table\n"}},
     .status = -1,
     .strace = signalBeforeRename("SIGINT"),
     .signal = SIGINT,
     .needs = {Need::kSyscallInjection}},
    {.name = "SIGHUP while the table is written leaves no file behind",
     .args = {"game.smc", "*ello", "-mktbl"},
     .files = {{"game.smc", kGame}},
     .status = -1,
     .strace = signalBeforeRename("SIGHUP"),
     .signal = SIGHUP,
     .needs = {Need::kSyscallInjection}},
    // A closed pipe on standard output, or the limit on file sizes, end a run too.
    {.name = "SIGPIPE while the table is written leaves no file behind",
     .args = {"game.smc", "*ello", "-mktbl"},
     .files = {{"game.smc", kGame}},
     .status = -1,
     .strace = signalBeforeRename("SIGPIPE"),
     .signal = SIGPIPE,
     .needs = {Need::kSyscallInjection}},
    {.name = "SIGXFSZ while a table is replaced leaves the old one as it was",
     .args = {"game.smc", "*ello", "-mktbl", "-f"},
     .files = {{"game.smc", kGame}, {"game.tbl", "old table\n"}},
     .status = -1,
     .strace = signalBeforeRename("SIGXFSZ"),
     .signal = SIGXFSZ,
     .needs = {Need::kSyscallInjection}},
};

// A replaced table is a new file with the old one's permission bits.
const CliCase kReplacedTableCases[] = {
    {.name = "a table of mode 0600 stays 0600",
     .args = {"game.smc", "*ello", "-mktbl", "-f"},
     .files = {{"game.smc", kGame}, {"game.tbl", "old table\n"}},
     .out = kBanner + kElloReport + kDone,
     .written = {{"game.tbl", kTable}},
     .modes = {{"game.tbl", 0600}},
     .modesAfter = {{"game.tbl", 0600}},
     .needs = {Need::kPosixFiles}},
    {.name = "a read-only table of mode 0444 is replaced and stays 0444",
     .args = {"game.smc", "*ello", "-mktbl", "-f"},
     .files = {{"game.smc", kGame}, {"game.tbl", "old table\n"}},
     .out = kBanner + kElloReport + kDone,
     .written = {{"game.tbl", kTable}},
     .modes = {{"game.tbl", 0444}},
     .modesAfter = {{"game.tbl", 0444}},
     .needs = {Need::kPosixFiles}},
    {.name = "a hard link to the old table keeps the old content",
     .args = {"game.smc", "*ello", "-mktbl", "-f"},
     .files = {{"game.smc", kGame}, {"game.tbl", "old table\n"}},
     .out = kBanner + kElloReport + kDone,
     .written = {{"game.tbl", kTable}},
     .hardLinks = {{"saved.tbl", "game.tbl"}}},
};

CliCase deviceCase(const char* name, const std::string& path) {
  return {.name = name,
          .args = {path, "*ello", "-mktbl"},
          .out = kBanner,
          .err = path + ": Names a device, not a file\n",
          .status = 1,
          .needs = {Need::kWindowsNames}};
}

// Windows names: a drive in front of a relative path and the dots and spaces Windows drops are
// not part of the table's name, and a device is refused before anything is opened. POSIX
// systems take every one of these names as an ordinary file name.
const CliCase kNameCases[] = {
    {.name = "a drive-relative ROM path gives a table in the current directory",
     .args = {"Z:game.smc", "*ello", "-mktbl"},
     .files = {{"game.smc", kGame}},
     .out = kBanner + kElloReport + kDone,
     .written = {{"game.tbl", kTable}},
     .needs = {Need::kWindowsNames}},
    {.name = "the trailing dot that Windows drops is dropped from the table name",
     .args = {"zelda.smc.", "*ello", "-mktbl"},
     .files = {{"zelda.smc", kGame}},
     .out = kBanner + kElloReport + kDone,
     .written = {{"zelda.tbl", kTable}},
     .needs = {Need::kWindowsNames}},
    {.name = "trailing dots and spaces are dropped from the table name",
     .args = {"zelda.smc . .", "*ello", "-mktbl"},
     .files = {{"zelda.smc", kGame}},
     .out = kBanner + kElloReport + kDone,
     .written = {{"zelda.tbl", kTable}},
     .needs = {Need::kWindowsNames}},
    deviceCase("aux with an extension", "aux.smc"),
    deviceCase("con with an extension", "con.smc"),
    deviceCase("NUL alone", "NUL"),
    deviceCase("a serial port in mixed case", "Com1.bin"),
    deviceCase("a printer port", "lpt9"),
    deviceCase("the console's input", "CONIN$"),
    deviceCase("a device with two extensions", "prn.tar.gz"),
    deviceCase("a device with a space and a dot after it", "aux .smc"),
    deviceCase("a device in a directory", "roms\\nul.smc"),
    deviceCase("a device behind a drive", "Z:con.smc"),
    {.name = "aux.smc is a file like any other",
     .args = {"aux.smc", "*ello", "-mktbl"},
     .files = {{"aux.smc", kGame}},
     .out = kBanner + kElloReport + kDone,
     .written = {{"aux.tbl", kTable}},
     .needs = {Need::kPosixNames}},
    {.name = "a trailing dot is part of the name",
     .args = {"zelda.smc.", "*ello", "-mktbl"},
     .files = {{"zelda.smc.", kGame}},
     .out = kBanner + kElloReport + kDone,
     .written = {{"zelda.smc.tbl", kTable}},
     .needs = {Need::kPosixNames}},
    {.name = "a colon is part of the name",
     .args = {"C:game.smc", "*ello", "-mktbl"},
     .files = {{"C:game.smc", kGame}},
     .out = kBanner + kElloReport + kDone,
     .written = {{"C:game.tbl", kTable}},
     .needs = {Need::kPosixNames}},
};

TEST_P(CliCaseTest, Run) { checkCliCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(TableEntries, CliCaseTest, ::testing::ValuesIn(kTableEntryCases),
                         cliCaseName);
INSTANTIATE_TEST_SUITE_P(ClosedDescriptors, CliCaseTest,
                         ::testing::ValuesIn(kClosedDescriptorCases), cliCaseName);
INSTANTIATE_TEST_SUITE_P(ChangingRoms, CliCaseTest, ::testing::ValuesIn(kChangingRomCases),
                         cliCaseName);
INSTANTIATE_TEST_SUITE_P(RomAsOutput, CliCaseTest, ::testing::ValuesIn(kRomAsOutputCases),
                         cliCaseName);
INSTANTIATE_TEST_SUITE_P(TemporaryFiles, CliCaseTest, ::testing::ValuesIn(kTemporaryFileCases),
                         cliCaseName);
INSTANTIATE_TEST_SUITE_P(ReplacedTables, CliCaseTest, ::testing::ValuesIn(kReplacedTableCases),
                         cliCaseName);
INSTANTIATE_TEST_SUITE_P(Names, CliCaseTest, ::testing::ValuesIn(kNameCases), cliCaseName);

}  // namespace
}  // namespace quorvel::testing
