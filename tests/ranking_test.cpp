// Tests of "-rank": what a ranked hit keeps, the order, and the runs over files in batches of any
// size and over pipes, all held against the order the scores give.
#include "run/ranking.h"

#include <fcntl.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <cstdio>
#include <random>
#include <string>
#include <vector>
#include <filesystem>
#include <fstream>

#include "platform/platform.h"
#include "rank/rank.h"
#include "report/list.h"
#include "rom/romscan.h"
#include "search/compile.h"
#include "support/process.h"

namespace quorvel {
namespace {

TEST(RankedHit, KeepsOffsetNumberAndScore) {
  struct Case {
    std::uint64_t offset, number;
    std::int32_t score, kept;
  };
  const Case cases[] = {
      {0, 1, 0, 0},
      {0xFFFFFFFF, 0x100000000, -1, -1},
      {kMaxRankedOffset, kMaxRankedOffset, 32767, 32767},
      {0x123456789A, 0xABCDEF0123, -32768, -32768},
      {5, 6, 100000, 32767},   // beyond 16 bits a score is held at the ends of its range
      {5, 6, -100000, -32768},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.offset << " " << c.number << " " << c.score);
    const RankedHit hit(c.offset, c.number, c.score);
    EXPECT_EQ(hit.offset(), c.offset);
    EXPECT_EQ(hit.number(), c.number);
    EXPECT_EQ(hit.score(), c.kept);
  }
  EXPECT_TRUE(RankedHit(9, 1, 5).ranksBefore(RankedHit(1, 1, 4)));  // the higher score first
  EXPECT_TRUE(RankedHit(1, 1, 5).ranksBefore(RankedHit(9, 2, 5)));  // then the earlier offset
  EXPECT_FALSE(RankedHit(1, 1, 5).ranksBefore(RankedHit(1, 1, 5)));
}

// A ROM of few byte values, where "abc" hits hundreds of times amid noise, with a few lines of
// English ('a' at 20, blank 00) whose hits must score higher.
// With `noise` bytes of `values` byte values before each line instead, hits come by thousands.
std::string romWithText(unsigned seed, std::size_t noiseBytes = 700, unsigned values = 6) {
  std::mt19937 random(seed);
  std::string rom;
  auto noise = [&](std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) rom += static_cast<char>(0x40 + random() % values);
  };
  for (const char* line : {"the abc of it all is simple", "a cab and a crab abcd", "we can"}) {
    noise(noiseBytes);
    for (const char* c = line; *c != '\0'; ++c) rom += *c == ' ' ? '\0' : static_cast<char>(*c - 'a' + 0x20);
  }
  noise(500);
  return rom;
}

platform::OwnedFile fileWith(const std::string& bytes) {
  platform::OwnedFile file(std::tmpfile());
  EXPECT_NE(file, nullptr);
  EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file.get()), bytes.size());
  std::rewind(file.get());
  return file;
}

platform::OwnedFile pipeWith(const std::string& bytes) {
  int ends[2];
  EXPECT_EQ(pipe(ends), 0);
  fcntl(ends[1], F_SETFL, O_NONBLOCK);
  EXPECT_EQ(write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(ends[1]);
  return platform::OwnedFile(fdopen(ends[0], "rb"));
}

// What rankHits makes of `rom`, from a file or a pipe, holding `maxHeld` hits: its outcome and
// the lines it wrote.
struct Ranked {
  RankOutcome outcome;
  std::string printed;
};

Ranked ranked(const Search& search, std::optional<std::uint64_t> nth, const std::string& rom,
              bool pipe, std::size_t maxHeld) {
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* stream = open_memstream(&text, &size);
  Output out(stream);
  const platform::OwnedFile file = pipe ? pipeWith(rom) : fileWith(rom);
  Ranked result{rankHits(RankRequest{search, nth, nullptr, maxHeld}, file.get(), out), ""};
  EXPECT_TRUE(out.finish().ok());
  std::fclose(stream);
  result.printed.assign(text, size);
  std::free(text);
  return result;
}

// The list in the order the scores give, made here from a plain scan of every hit.
std::string expectedList(const Search& search, const std::string& rom) {
  struct Scored {
    Occurrence occurrence;
    std::uint64_t number;
    std::int32_t score;
  };
  std::vector<Scored> hits;
  HitScorer scorer(search);
  const platform::OwnedFile file = fileWith(rom);
  RomScan scan(file.get(), makeScanPattern(search),
               std::max(scoreContextBytes(search.unit), kPreviewBytes));
  for (std::uint64_t number = 1;; ++number) {
    std::uint64_t remaining = 1;
    ScanStep step = scan.next(remaining);
    if (!std::holds_alternative<Occurrence>(step)) break;
    const Occurrence& occurrence = std::get<Occurrence>(step);
    hits.push_back({occurrence, number, scorer.score(occurrence)});
  }
  std::stable_sort(hits.begin(), hits.end(), [](const Scored& a, const Scored& b) { return a.score > b.score; });
  std::string list;
  ListLines lines(search);
  for (const Scored& hit : hits) {
    Occurrence preview = hit.occurrence;
    const ByteRun& before = hit.occurrence.before;
    const ByteRun& after = hit.occurrence.after;
    preview.before.assign(before.end() - std::min(before.size(), kPreviewBytes), before.end());
    preview.after.assign(after.begin(), after.begin() + std::min(after.size(), kPreviewBytes));
    list += lines.line(hit.number, preview, hit.score);
  }
  return list;
}

// The list in rank order is the same whether the hits are held in one batch or in many, from a
// file or from a pipe that holds them all.
TEST(RankHits, ListsInRankOrderInBatchesOfAnySize) {
  const unsigned seed = 7;
  const std::string rom = romWithText(seed);
  const Search search = wordSearch("abc");
  const std::string expected = expectedList(search, rom);
  const auto total = static_cast<std::uint64_t>(std::count(expected.begin(), expected.end(), '\n'));
  ASSERT_GT(total, 40u) << "seed " << seed;
  for (const std::size_t maxHeld : {1, 2, 3, 7, 100, 100000}) {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(maxHeld) + " held");
    const Ranked list = ranked(search, std::nullopt, rom, false, maxHeld);
    EXPECT_EQ(list.printed, expected);
    ASSERT_TRUE(std::holds_alternative<RankedList>(list.outcome));
    EXPECT_EQ(std::get<RankedList>(list.outcome).total, total);
    EXPECT_EQ(std::get<RankedList>(list.outcome).listed, total);
  }
  const Ranked piped = ranked(search, std::nullopt, rom, true, 100000);
  EXPECT_EQ(piped.printed, expected);
  ASSERT_TRUE(std::holds_alternative<RankedList>(piped.outcome));
  EXPECT_EQ(std::get<RankedList>(piped.outcome).listed, total);

  // A pipe keeps the best it can hold, lists those and says how many there were.
  const Ranked best = ranked(search, std::nullopt, rom, true, 5);
  std::size_t fifthLineEnd = 0;
  for (int i = 0; i < 5; ++i) fifthLineEnd = expected.find('\n', fifthLineEnd) + 1;
  EXPECT_EQ(best.printed, expected.substr(0, fifthLineEnd));
  ASSERT_TRUE(std::holds_alternative<RankedList>(best.outcome));
  EXPECT_EQ(std::get<RankedList>(best.outcome).total, total);
  EXPECT_EQ(std::get<RankedList>(best.outcome).listed, 5u);
}

// Thousands of hits: scored and put into lines a batch at a time on several threads, they are
// listed as the scores order them, with the pointers of each where they are counted.
TEST(RankHits, ListsThousandsOfHitsInRankOrder) {
  const std::string rom = romWithText(5, 90000, 3);
  const Search search = wordSearch("abc");
  const std::string expected = expectedList(search, rom);
  const auto total = static_cast<std::uint64_t>(std::count(expected.begin(), expected.end(), '\n'));
  ASSERT_GT(total, 9000u);
  for (const std::size_t maxHeld : {std::size_t{1000}, std::size_t{100000}}) {
    SCOPED_TRACE(std::to_string(maxHeld) + " held");
    const Ranked list = ranked(search, std::nullopt, rom, false, maxHeld);
    EXPECT_EQ(list.printed, expected);
    ASSERT_TRUE(std::holds_alternative<RankedList>(list.outcome));
    EXPECT_EQ(std::get<RankedList>(list.outcome).listed, total);
  }
}

// Hits beyond what memory holds go to a scratch file: where none can be made, the ranking says
// so in the form of a failure of the system.
TEST(RankHits, SaysSoWhenNoScratchFileCanBeMade) {
  const char* before = std::getenv("TMPDIR");
  const std::string saved = before != nullptr ? before : "";
  ::setenv("TMPDIR", "/nonexistent/quorvel-test", 1);
  const Ranked list = ranked(wordSearch("abc"), std::nullopt, romWithText(9), false, 3);
  if (before != nullptr) {
    ::setenv("TMPDIR", saved.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  ASSERT_TRUE(std::holds_alternative<Failure>(list.outcome));
  const SystemError& error = std::get<SystemError>(std::get<Failure>(list.outcome));
  EXPECT_EQ(error.prefix, "Ranking hits");
  EXPECT_EQ(error.cause, std::strerror(ENOENT));
}

// "-disp N" picks the N-th line of that list, whatever the batch, with its place in file order;
// beyond the last hit there is nothing to report.
TEST(RankHits, ReportsTheNthBest) {
  const std::string rom = romWithText(8);
  const Search search = wordSearch("abc");
  const std::string list = ranked(search, std::nullopt, rom, false, 100000).printed;
  std::vector<std::string> lines;
  for (std::size_t from = 0, end; (end = list.find('\n', from)) != std::string::npos;) {
    lines.push_back(list.substr(from, end - from));
    from = end + 1;
  }
  const std::size_t total = lines.size();
  for (const std::size_t n : {std::size_t{1}, std::size_t{2}, total / 2, total}) {
    for (const std::size_t maxHeld : {1, 3, 100000}) {
      for (const bool pipe : {false, true}) {
        SCOPED_TRACE("n " + std::to_string(n) + ", " + std::to_string(maxHeld) + " held" +
                     (pipe ? ", pipe" : ", file"));
        const std::string& line = lines[n - 1];
        const std::string number = line.substr(0, line.find(':'));
        // "N: 0xHEX (DECIMAL)  score S  "PREVIEW""
        auto between = [&](const std::string& from, const std::string& to) {
          const std::size_t start = line.find(from) + from.size();
          return line.substr(start, line.find(to, start) - start);
        };
        const std::string offset = between("(", ")");
        const std::string score = between("score ", "  \"");
        const Ranked report =
            ranked(search, n, rom, pipe, pipe ? std::max<std::size_t>(maxHeld, n) : maxHeld);
        EXPECT_EQ(report.printed, "");
        ASSERT_TRUE(std::holds_alternative<RankedReport>(report.outcome));
        const RankedReport& chosen = std::get<RankedReport>(report.outcome);
        EXPECT_EQ(std::to_string(chosen.occurrence.offset), offset);
        EXPECT_EQ(std::to_string(chosen.hit.number()), number);
        EXPECT_EQ(std::to_string(chosen.hit.score()), score);
        EXPECT_EQ(chosen.total, total);
        EXPECT_EQ(chosen.occurrence.bytes.size(), 3u);
      }
    }
  }
  for (const bool pipe : {false, true}) {
    const Ranked beyond = ranked(search, total + 1, rom, pipe, 100000);
    EXPECT_TRUE(std::holds_alternative<NotFound>(beyond.outcome)) << (pipe ? "pipe" : "file");
  }
  // A pipe cannot reach past the hits it holds.
  const Ranked beyond = ranked(search, 4, rom, true, 3);
  ASSERT_TRUE(std::holds_alternative<Failure>(beyond.outcome));
  EXPECT_EQ(std::get<UserError>(std::get<Failure>(beyond.outcome)).text,
            "From a pipe \"-rank\" keeps the best 3 hits: \"-disp\" cannot reach further.");
}

// A ranked list of a folder whose lines are read again (few are kept in memory): a file that can
// no longer be read by then is told, once, and its lines are left out; the others are listed,
// and the count is of the lines listed. The file is cut short by the stream the list is written
// to, when the first batch of lines reaches it.
TEST(RankHits, AFileOfAFolderCutShortWhileListedIsToldAndLeftOut) {
  quorvel::testing::TempDir dir;
  const std::string folder = dir.path() + "/game";
  std::filesystem::create_directories(folder);
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "..Hello..";
  for (const char* name : {"a.bin", "b.bin", "c.bin"}) {
    std::ofstream(folder + "/" + name, std::ios::binary) << text;
  }
  struct Sink {
    std::string cut;  // the file to cut short at the first write
    std::string written;
  } sink{folder + "/b.bin", ""};
  cookie_io_functions_t io{};
  io.write = [](void* cookie, const char* bytes, std::size_t size) -> ssize_t {
    auto* held = static_cast<Sink*>(cookie);
    if (!held->cut.empty()) {
      std::filesystem::resize_file(held->cut, 0);
      held->cut.clear();
    }
    held->written.append(bytes, size);
    return static_cast<ssize_t>(size);
  };
  std::FILE* stream = fopencookie(&sink, "w", io);
  ASSERT_NE(stream, nullptr);
  std::setvbuf(stream, nullptr, _IONBF, 0);
  auto opened = openFolder(folder);
  ASSERT_TRUE(opened.ok());
  const Input& input = opened.value();
  std::vector<SystemError> failures;
  const InputReports reports{[](const Warning&) {},
                             [&](const SystemError& error) { failures.push_back(error); }};
  const Search search = wordSearch("ello");
  RankOutcome outcome;
  {
    Output out(stream);
    RankRequest request{search, std::nullopt, nullptr, 16};
    outcome = rankHits(request, input, reports, 1, out);
    EXPECT_TRUE(out.finish().ok());
  }
  std::fclose(stream);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].prefix, folder + "/b.bin");
  EXPECT_EQ(failures[0].cause, "File shrank while being read");
  ASSERT_TRUE(std::holds_alternative<RankedList>(outcome));
  const RankedList& list = std::get<RankedList>(outcome);
  std::size_t lines = 0;
  for (const char c : sink.written) lines += c == '\n';
  EXPECT_EQ(list.total, lines);
  EXPECT_EQ(list.listed, lines);
  EXPECT_LT(lines, 9000u);
  // Every line of a.bin and c.bin is there, each hit once.
  for (const char* name : {"a.bin", "c.bin"}) {
    std::size_t of = 0;
    for (std::size_t at = sink.written.find(std::string(": ") + name); at != std::string::npos;
         at = sink.written.find(std::string(": ") + name, at + 1)) {
      ++of;
    }
    EXPECT_EQ(of, 3000u) << name;
  }
}

}  // namespace
}  // namespace quorvel
