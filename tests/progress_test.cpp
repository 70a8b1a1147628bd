// Tests of the progress line: its text for files, folders and the scores and list of "-rank"; on a
// terminal (a pseudo-terminal here) it is drawn after its delay and cleared when something else
// is written and at its end; elsewhere nothing is ever written.
#include "cli/progress.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace quorvel {
namespace {

using namespace std::chrono_literals;

TEST(Progress, SaysHowFarTheSearchHasCome) {
  struct Case {
    std::uint64_t read, total, done, parts;
    std::uint64_t listed, listTotal;  // the list of "-rank", once it is written
    bool ranking;
    const char* text;
  };
  const Case cases[] = {
      {1610612736, 4294967296, 0, 0, 0, 0, false, "Searching: 1.5 of 4.0 GiB (37%)"},
      {512, 2048, 0, 0, 0, 0, false, "Searching: 0.5 of 2.0 KiB (25%)"},
      {100, 1000, 0, 0, 0, 0, false, "Searching: 100 of 1000 bytes (10%)"},
      {5000, 1000, 0, 0, 0, 0, false, "Searching: 1000 of 1000 bytes (100%)"},
      {3355443, 0, 12, 100, 0, 0, false, "Searching: 12 of 100 files, 3.2 MiB"},
      {7, 0, 0, 0, 0, 0, false, "Searching: 7 bytes"},
      {1024, 4096, 0, 0, 0, 0, true, "Scoring hits: 1.0 of 4.0 KiB (25%)"},
      {0, 0, 3, 9, 0, 0, true, "Scoring hits: 3 of 9 files, 0 bytes"},
      {4096, 4096, 0, 0, 16384, 2900000, true, "Listing: 16384 of 2900000 hits"},
      {4096, 4096, 0, 0, 3000000, 2900000, true, "Listing: 2900000 of 2900000 hits"},
  };
  for (const Case& c : cases) {
    SearchProgress progress;
    progress.bytesRead = c.read;
    progress.bytesTotal = c.total;
    progress.partsDone = c.done;
    progress.partsTotal = c.parts;
    progress.listed = c.listed;
    progress.listTotal = c.listTotal;
    EXPECT_EQ(progressText(progress, c.ranking), c.text);
  }
}

// What the terminal behind `master` is given, read until it holds `wanted` or for `wait` at most.
std::string drain(int master, std::chrono::milliseconds wait, const std::string& wanted = "\x01") {
  std::string text;
  const auto end = std::chrono::steady_clock::now() + wait;
  pollfd ready{master, POLLIN, 0};
  while (text.find(wanted) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[256];
    const ssize_t got = ::read(master, buffer, sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

TEST(Progress, DrawsOnATerminalAndClearsIt) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  std::FILE* terminal = ::fdopen(slave, "w");
  ASSERT_NE(terminal, nullptr);
  SearchProgress progress;
  progress.bytesTotal = 4096;
  progress.bytesRead = 1024;
  std::FILE* elsewhere = std::tmpfile();
  Output out(elsewhere);
  {
    const ProgressLine line(progress, false, out, terminal, {0ms, 10ms});
    const std::string first = drain(master, 2000ms, "\rSearching: 1.0 of 4.0 KiB (25%)");
    EXPECT_NE(first.find("\rSearching: 1.0 of 4.0 KiB (25%)"), std::string::npos) << first;
    // Standard output that is no terminal leaves the line alone; a failure to be printed on
    // standard error clears it.
    out.write("a line\n");
    out.interrupt();
    const std::string blank = "\r" + std::string(31, ' ') + "\r";
    const std::string cleared = drain(master, 2000ms, blank);
    EXPECT_NE(cleared.find(blank), std::string::npos) << cleared;
    progress.bytesRead = 4096;
    const std::string later = drain(master, 2000ms, "Searching: 4.0 of 4.0 KiB (100%)");
    EXPECT_NE(later.find("Searching: 4.0 of 4.0 KiB (100%)"), std::string::npos) << later;
  }
  // Cleared at the end, and the line's writes gone from standard output.
  const std::string end = drain(master, 2000ms, std::string(32, ' ') + "\r");
  EXPECT_TRUE(end.ends_with(std::string(32, ' ') + "\r")) << end;
  out.write("after\n");
  std::fclose(terminal);
  ::close(master);
  ASSERT_TRUE(out.finish().ok());
  std::rewind(elsewhere);
  char written[32] = {};
  EXPECT_EQ(std::fread(written, 1, sizeof written, elsewhere), 13u);
  EXPECT_STREQ(written, "a line\nafter\n");
  std::fclose(elsewhere);
}

// Each draw of the line between the returns to its column 0, as the terminal was given them.
std::vector<std::string> drawsIn(const std::string& written) {
  std::vector<std::string> draws;
  std::size_t from = 0;
  for (std::size_t at; (at = written.find('\r', from)) != std::string::npos; from = at + 1) {
    draws.push_back(written.substr(from, at - from));
  }
  draws.push_back(written.substr(from));
  return draws;
}

// A line longer than the terminal is wide would wrap, and the return before the next draw would
// only go back to the start of its second row: a row left behind at each update. It is cut to
// one column less than the terminal has, as wide as it is at each draw, the blanks that clear it
// too.
TEST(Progress, FitsTheTerminalsWidthAsItChanges) {
  int master = -1;
  int slave = -1;
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 80;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
  std::FILE* terminal = ::fdopen(slave, "w");
  ASSERT_NE(terminal, nullptr);
  SearchProgress progress;
  progress.bytesTotal = 4096;
  progress.bytesRead = 1024;
  Output out(std::tmpfile());
  // What the terminal is given, each part read up to the text wanted, and no draw wider than
  // `room` in it.
  const auto expectDrawn = [&](const std::string& wanted, std::size_t room) {
    const std::string written = drain(master, 2000ms, wanted);
    EXPECT_NE(written.find(wanted), std::string::npos) << written;
    for (const std::string& draw : drawsIn(written)) {
      EXPECT_LE(draw.size(), room) << "\"" << draw << "\" in " << written;
    }
  };
  const auto resize = [&](unsigned short columns) {
    size.ws_col = columns;
    ASSERT_EQ(::ioctl(master, TIOCSWINSZ, &size), 0);
  };
  {
    const ProgressLine line(progress, false, out, terminal, {0ms, 10ms});
    expectDrawn("\rSearching: 1.0 of 4.0 KiB (25%)", 79);
    resize(24);
    progress.bytesRead = 2048;
    expectDrawn("\rSearching: 2.0 of 4.0 K", 23);
    resize(16);
    progress.bytesRead = 3072;
    // 15 columns: nothing of the 23 before is left beyond them.
    expectDrawn("\rSearching: 3.0 ", 15);
    resize(40);
    progress.bytesRead = 4096;
    // Wide again: the whole line, with nothing to clear after it.
    expectDrawn("\rSearching: 4.0 of 4.0 KiB (100%)", 39);
    resize(10);
    // The same text, cut anew: drawn again at the new width.
    expectDrawn("\rSearching", 9);
  }
  // Cleared with as many blanks as the terminal holds now.
  std::string cleared(1, '\r');
  cleared.append(9, ' ').push_back('\r');
  const std::string end = drain(master, 2000ms, cleared);
  EXPECT_TRUE(end.ends_with(cleared)) << end;
  for (const std::string& draw : drawsIn(end)) EXPECT_LE(draw.size(), 9u) << end;
  std::fclose(terminal);
  ::close(master);
}

TEST(Progress, WritesNothingWhereThereIsNoTerminal) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  std::FILE* pipe = ::fdopen(ends[1], "w");
  SearchProgress progress;
  progress.bytesTotal = 10;
  Output out(std::tmpfile());
  {
    const ProgressLine line(progress, false, out, pipe, {0ms, 1ms});
    std::this_thread::sleep_for(50ms);
    out.interrupt();
  }
  std::fclose(pipe);
  EXPECT_EQ(drain(ends[0], 10ms), "");
  ::close(ends[0]);
}

}  // namespace
}  // namespace quorvel
