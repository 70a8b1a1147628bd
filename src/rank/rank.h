// Hits in the order "-rank" lists them: by how much the text around each reads as text under the
// table it implies, best first, the earlier offset first on a tie. What a hit is scored on, and
// what the ranking keeps of it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "rank/score.h"
#include "rom/romscan.h"
#include "search/implied.h"
#include "search/search.h"

namespace quorvel {

// What the ranking keeps of a hit: its offset, its number in file order and its score, in 12
// bytes, so that a run of millions of hits stays small. Offsets and numbers below 2^40 (a file of
// a terabyte) fit; the score is held in 16 bits.
class RankedHit {
 public:
  RankedHit() = default;
  RankedHit(std::uint64_t offset, std::uint64_t number, std::int32_t score);

  std::uint64_t offset() const { return words_[0] | std::uint64_t{words_[1] & 0xFF} << 32; }
  std::uint64_t number() const { return words_[1] >> 8 | std::uint64_t{words_[2] & 0xFFFF} << 24; }
  std::int32_t score() const { return static_cast<std::int32_t>(words_[2] >> 16) - 0x8000; }

  // Whether this hit comes before `other`: a higher score, or the same and an earlier offset.
  bool ranksBefore(const RankedHit& other) const { return rankKey() < other.rankKey(); }

  // A key that rises in rank order: the score's complement above the offset's 40 bits.
  std::uint64_t rankKey() const {
    return std::uint64_t{0xFFFF - (words_[2] >> 16)} << 40 | offset();
  }

 private:
  std::uint32_t words_[3] = {};
};

// The largest offset and number a RankedHit holds.
inline constexpr std::uint64_t kMaxRankedOffset = (std::uint64_t{1} << 40) - 1;

// The units a score reads before a hit and after it: the ranking's, or others to compare them
// with (bench/rank_eval.cpp).
struct ScoreWindow {
  std::size_t before = kScoreUnitsBefore;
  std::size_t after = kScoreUnitsAfter;
};

// Bytes of context the scan must keep around each hit for the score of `window`.
std::size_t scoreContextBytes(UnitLayout unit, ScoreWindow window = {});

// Scores occurrences of one search: the window around each, read through the table it implies.
class HitScorer {
 public:
  explicit HitScorer(const Search& search, ScoreWindow window = {})
      : search_(search), window_(window), byteReadings_(search, scoreReadingOf) {}

  // The score of `occurrence`, whose context holds at least scoreContextBytes on either side
  // where the file has them.
  std::int32_t score(const Occurrence& occurrence);

 private:
  const Search& search_;
  ScoreWindow window_;
  std::vector<Glyph> glyphs_;  // the window, of units wider than a byte
  std::vector<std::uint8_t> windowBytes_;
  // The bytes of the last window scored (before, the hit, after), and its score: in a run of one
  // byte every hit has the window of the one before, and the score costs far more than comparing
  // the bytes. The sizes start out as none a window has.
  std::array<std::array<std::uint8_t, ByteRun::kCapacity>, 3> lastBytes_;
  std::array<std::size_t, 3> lastSizes_ = {SIZE_MAX, SIZE_MAX, SIZE_MAX};
  std::int32_t lastScore_ = 0;
  ByteReadings<ScoreReading> byteReadings_;  // for bytes
};

}  // namespace quorvel
