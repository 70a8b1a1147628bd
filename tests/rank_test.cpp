// Tests of "-rank": what a ranked hit keeps, the order, and the runs over files in batches of any
// size and over pipes, all held against the order the scores give.
#include "rankrun.h"

#include <fcntl.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "list.h"
#include "prepare.h"
#include "rank.h"
#include "romscan.h"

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
    SCOPED_TRACE(testing::Message() << c.offset << " " << c.number << " " << c.score);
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
std::string romWithText(unsigned seed) {
  std::mt19937 random(seed);
  std::string rom;
  auto noise = [&](std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) rom += static_cast<char>(0x40 + random() % 6);
  };
  for (const char* line : {"the abc of it all is simple", "a cab and a crab abcd", "we can"}) {
    noise(700);
    for (const char* c = line; *c != '\0'; ++c) rom += *c == ' ' ? '\0' : static_cast<char>(*c - 'a' + 0x20);
  }
  noise(500);
  return rom;
}

std::FILE* fileWith(const std::string& bytes) {
  std::FILE* file = std::tmpfile();
  EXPECT_NE(file, nullptr);
  EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  std::rewind(file);
  return file;
}

std::FILE* pipeWith(const std::string& bytes) {
  int ends[2];
  EXPECT_EQ(pipe(ends), 0);
  fcntl(ends[1], F_SETFL, O_NONBLOCK);
  EXPECT_EQ(write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(ends[1]);
  return fdopen(ends[0], "rb");
}

// What rankHits prints for `options` over `rom`, from a file or a pipe, holding `maxHeld` hits.
std::string ranked(const Search& search, const Options& options, const std::string& rom,
                   bool pipe, std::size_t maxHeld) {
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* stream = open_memstream(&text, &size);
  Output out(stream);
  const RankRun run{options, search, nullptr, nullptr, maxHeld};
  rankHits(run, pipe ? pipeWith(rom) : fileWith(rom), out);
  EXPECT_FALSE(out.finish().has_value());
  std::fclose(stream);
  std::string printed(text, size);
  std::free(text);
  return printed;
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
  RomScan scan(fileWith(rom), makeScanPattern(search), std::max(scoreContextBytes(search.unit), kPreviewBytes));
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
  return list + "Occurrences: " + std::to_string(hits.size()) + "\n";
}

// The list in rank order is the same whether the hits are held in one batch or in many, from a
// file or from a pipe that holds them all.
TEST(RankHits, ListsInRankOrderInBatchesOfAnySize) {
  const unsigned seed = 7;
  const std::string rom = romWithText(seed);
  const Search search = wordSearch("abc");
  Options options;
  options.listAll = true;
  const std::string expected = expectedList(search, rom);
  ASSERT_GT(std::count(expected.begin(), expected.end(), '\n'), 40) << "seed " << seed;
  for (const std::size_t maxHeld : {1, 2, 3, 7, 100, 100000}) {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(maxHeld) + " held");
    EXPECT_EQ(ranked(search, options, rom, false, maxHeld), expected);
  }
  EXPECT_EQ(ranked(search, options, rom, true, 100000), expected);
}

// "-disp N" reports the N-th line of that list, whatever the batch, and says where it stands in
// file order; beyond the last hit there is nothing to report.
TEST(RankHits, ReportsTheNthBest) {
  const std::string rom = romWithText(8);
  const Search search = wordSearch("abc");
  Options listAll;
  listAll.listAll = true;
  const std::string list = ranked(search, listAll, rom, false, 100000);
  std::vector<std::string> lines;
  for (std::size_t from = 0, end; (end = list.find('\n', from)) != std::string::npos; from = end + 1) {
    lines.push_back(list.substr(from, end - from));
  }
  const std::size_t total = lines.size() - 1;
  for (const std::size_t n : {std::size_t{1}, std::size_t{2}, total / 2, total}) {
    for (const std::size_t maxHeld : {1, 3, 100000}) {
      for (const bool pipe : {false, true}) {
        SCOPED_TRACE("n " + std::to_string(n) + ", " + std::to_string(maxHeld) + " held" +
                     (pipe ? ", pipe" : ", file"));
        Options options;
        options.disp = static_cast<std::int32_t>(n);
        const std::string line = lines[n - 1];
        const std::string number = line.substr(0, line.find(':'));
        const std::string offset = line.substr(line.find("0x"), line.find(')') - line.find("0x") + 1);
        const std::string score = line.substr(line.find("score ") + 6, line.find("  \"") - line.find("score ") - 6);
        const std::string report = ranked(search, options, rom, pipe, pipe ? std::max<std::size_t>(maxHeld, n) : maxHeld);
        EXPECT_NE(report.find("Offset: " + offset + "\n"), std::string::npos) << report;
        EXPECT_NE(report.find("Hit: " + number + " of " + std::to_string(total) +
                              " in file order, score " + score + "\n"),
                  std::string::npos)
            << report;
      }
    }
  }
  Options beyond;
  beyond.disp = static_cast<std::int32_t>(total + 1);
  EXPECT_EQ(ranked(search, beyond, rom, false, 100000), "String not found!\n");
  EXPECT_EQ(ranked(search, beyond, rom, true, 100000), "String not found!\n");
}

}  // namespace
}  // namespace quorvel
