// Tests of scoring hits a batch at a time on several threads: every score is the one a single
// scorer gives the hits in file order, whatever the threads, the size of the batch, where a batch
// ends in a run of hits with the same window, and the spelling of each hit.
#include "rank/scorebatch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "rom/romscan.h"
#include "search/compile.h"

namespace quorvel {
namespace {

// The hits of `search` in `rom`, with the context a score reads.
std::vector<Occurrence> hitsOf(const Search& search, const std::string& rom) {
  platform::OwnedFile file(std::tmpfile());
  EXPECT_EQ(std::fwrite(rom.data(), 1, rom.size(), file.get()), rom.size());
  std::rewind(file.get());
  RomScan scan(file.get(), makeScanPattern(search), scoreContextBytes(search.unit));
  std::vector<Occurrence> hits;
  for (;;) {
    std::uint64_t remaining = 1;
    ScanStep step = scan.next(remaining);
    if (!std::holds_alternative<Occurrence>(step)) break;
    hits.push_back(std::get<Occurrence>(step));
  }
  return hits;
}

TEST(BatchScorer, ScoresAsOneScorerDoesOnAnyThreadsAndBatch) {
  // Noise of few byte values, where "abc" and "ab" hit thousands of times, with runs of one byte
  // (whose hits share a window) and a little text.
  std::mt19937 random(11);
  std::string rom;
  for (int part = 0; part < 250; ++part) {
    for (int i = 0; i < 300; ++i) rom += static_cast<char>(0x40 + random() % 3);
    rom += std::string(20 + part % 40, '\x41');
    for (const char c : std::string("the abc of it all")) rom += c == ' ' ? '\0' : static_cast<char>(c - 'a' + 0x20);
  }
  const std::vector<Search> spellings = {wordSearch("abc"), wordSearch("ab")};
  // The hits of both, taken in turns of a few, each with its spelling.
  std::vector<Occurrence> hits;
  std::vector<std::uint8_t> spellingOf;
  const std::vector<Occurrence> first = hitsOf(spellings[0], rom);
  const std::vector<Occurrence> second = hitsOf(spellings[1], rom);
  for (std::size_t i = 0; i < first.size() || i < second.size(); ++i) {
    for (std::uint8_t s = 0; s < 2; ++s) {
      const std::vector<Occurrence>& from = s == 0 ? first : second;
      if (i < from.size() && (i / 3 + s) % 2 == 0) {
        hits.push_back(from[i]);
        spellingOf.push_back(s);
      }
    }
  }
  ASSERT_GT(hits.size(), 3 * BatchScorer::kBatch);

  std::vector<HitScorer> plain;
  for (const Search& spelling : spellings) plain.emplace_back(spelling);
  std::vector<std::int32_t> expected;
  for (std::size_t i = 0; i < hits.size(); ++i) expected.push_back(plain[spellingOf[i]].score(hits[i]));

  for (const unsigned threads : {1u, 2u, 3u, 4u}) {
    for (const std::size_t batch : {std::size_t{1}, std::size_t{255}, std::size_t{256},
                                    std::size_t{257}, std::size_t{1000}, BatchScorer::kBatch}) {
      SCOPED_TRACE(testing::Message() << threads << " threads, batches of " << batch);
      BatchScorer scorer(spellings, threads);
      std::vector<std::int32_t> scores(hits.size(), 0x7FFF'FFFF);
      for (std::size_t from = 0; from < hits.size(); from += batch) {
        const std::size_t size = std::min(batch, hits.size() - from);
        scorer.score(std::span(hits).subspan(from, size), std::span(spellingOf).subspan(from, size),
                     std::span(scores).subspan(from, size));
      }
      EXPECT_EQ(scores, expected);
    }
  }
}

}  // namespace
}  // namespace quorvel
