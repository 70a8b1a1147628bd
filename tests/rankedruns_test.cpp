// Tests of the sorted runs of ranked hits: whatever the room and the order the hits come in, they
// come back in rank order, from memory and from the scratch file alike.
#include "rank/rankedruns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <variant>
#include <vector>

namespace quorvel {
namespace {

// Every hit of `runs`, in the order next() gives them; a failure fails the test.
std::vector<RankedHit> drained(RankedRuns& runs) {
  std::vector<RankedHit> hits;
  for (;;) {
    auto next = runs.next();
    EXPECT_TRUE(next.ok());
    if (!next.ok()) return hits;
    const std::optional<RankedHit>& hit = next.value();
    if (!hit) return hits;
    hits.push_back(*hit);
  }
}

// Hits as a scan finds them (by rising offset) and shuffled, with scores from a few values so
// that ties are many, held in room for 1 hit to all of them.
TEST(RankedRuns, GivesEveryHitBackInRankOrder) {
  const unsigned seed = 31;
  std::mt19937 random(seed);
  std::vector<RankedHit> found;
  for (std::uint64_t number = 1, offset = 0; number <= 3000; ++number) {
    offset += 1 + random() % 50;
    const auto score = static_cast<std::int32_t>(random() % 7) * 300 - 900;
    found.emplace_back(offset, number, score);
  }
  std::vector<RankedHit> expected = found;
  std::stable_sort(expected.begin(), expected.end(),
                   [](const RankedHit& a, const RankedHit& b) { return a.ranksBefore(b); });
  std::vector<RankedHit> shuffled = found;
  std::shuffle(shuffled.begin(), shuffled.end(), random);
  for (const bool inFileOrder : {true, false}) {
    for (const std::size_t room : {1, 2, 7, 1000, 5000}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", room " + std::to_string(room) +
                   (inFileOrder ? ", in file order" : ", shuffled"));
      RankedRuns runs(room);
      for (const RankedHit& hit : inFileOrder ? found : shuffled) {
        ASSERT_TRUE(runs.add(hit).ok());
      }
      ASSERT_TRUE(runs.finish().ok());
      const std::vector<RankedHit> got = drained(runs);
      ASSERT_EQ(got.size(), expected.size());
      for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].offset(), expected[i].offset()) << "at " << i;
        ASSERT_EQ(got[i].number(), expected[i].number()) << "at " << i;
        ASSERT_EQ(got[i].score(), expected[i].score()) << "at " << i;
      }
    }
  }
}

}  // namespace
}  // namespace quorvel
