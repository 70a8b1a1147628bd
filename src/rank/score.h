// How much the units around a hit read as text once the table that hit implies decodes them: the
// score that "-rank" orders hits by, and the window of units it reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "search/implied.h"

namespace quorvel {

// The window the score reads: this many units before the hit and after it, fewer where the file
// begins or ends. On the fixtures of bench/rank_eval.cpp 32 on each side puts text first for
// 98.4 % of words, as 16 (the "-all" preview's width) has since the letter pairs (97.8 %
// before), 48 for 98.8 % at half as much again of the cost; 32 16-bit units fit the 64 bytes an
// occurrence holds on each side (bench/README.md, "Ranking").
inline constexpr std::size_t kScoreUnitsBefore = 32;
inline constexpr std::size_t kScoreUnitsAfter = 32;

// How much the window looks like text, in eighths of a bit of evidence for English text against
// ROM noise (roughly: above 0 it reads more like text than not). Deterministic, a function of the
// glyphs alone; higher is better; an integer so that ties are exact (the caller breaks ties by
// the earlier offset). `hitBegin` and `hitEnd` delimit the hit itself inside the window: its
// units earn nothing themselves (they are the searched word) but count as neighbours and in the
// shape of the word they belong to; with AutoCaps the unit under the wildcard should read as the
// capital, and where it reads lower case instead (the hit lies inside a lower-case word) the hit
// misses the capital's credit. A kLower or kUpper glyph that holds no Latin letter counts as one
// of another class.
//
// `held` is the part of the window the file holds: a window cut short by either end of the file
// is filled out with repeats of the units it has (rank.h), which count as the units they repeat
// but are no evidence of letter soup.
struct HeldUnits {
  std::size_t begin = 0;
  std::size_t end = SIZE_MAX;
};
std::int32_t textScore(std::span<const Glyph> window, std::size_t hitBegin, std::size_t hitEnd,
                       HeldUnits held = {});

// The most units of a window the score reads; units past them are not read. A window of the
// ranking holds 32 + 64 + 32.
inline constexpr std::size_t kMaxScoredUnits = 256;

// What the score reads of a unit beside its code, made from its glyph once: for the windows of
// bytes of many hits read through ByteReadings.
struct ScoreReading {
  std::int8_t credit = 0;
  std::uint8_t flags = 0;
  std::uint8_t kana = 0;
  std::uint8_t pair = 0;  // its class for the letter pairs; four bytes, which are set as one
};

ScoreReading scoreReadingOf(const Glyph& glyph);

// textScore of the glyphs of a window of bytes, each byte read through `readings`.
std::int32_t textScore(std::span<const std::uint8_t> window,
                       const ByteReadings<ScoreReading>& readings, std::size_t hitBegin,
                       std::size_t hitEnd, HeldUnits held = {});

// What a hit loses beside its text score when its table reads one code two ways (symbolOnMember):
// a symbol of "-phrase" at a code that a letter of its class has, as ゛ at ら's code when
// ここが hits ここから. No font does that, so such a hit ranks below any that reads the same
// text without it.
inline constexpr std::int32_t kTwoReadingsDebit = -512;

}  // namespace quorvel
