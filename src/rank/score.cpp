// The text score of a hit's window: credit for what decodes, weighted by how often English or
// Japanese uses it and writes it after what stands before, and for the word separator the table
// cannot name; debits for the rest, for the runs that fills, tile numbers and graphics leave, and
// for the letter soup of tile data in a narrow range of codes.
#include "rank/score.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "rank/kanatext.h"
#include "rank/scoreweights.h"

namespace quorvel {
namespace {

using namespace scoring;

// The units of a window of glyphs, as the score reads them.
class GlyphUnits {
 public:
  using Code = std::int64_t;                           // a code of up to 32 bits, and differences
  static constexpr Code kFar = std::int64_t{1} << 34;  // farther than any two codes lie apart
  explicit GlyphUnits(std::span<const Glyph> window) : g_(window.data()), n_(window.size()) {}
  std::size_t size() const { return n_; }
  Entry entry(std::size_t i) const { return entryOf(g_[i]); }
  std::uint32_t code(std::size_t i) const { return g_[i].code; }
  std::uint8_t kana(std::size_t i) const { return kanaOf(g_[i]); }

 private:
  const Glyph* g_;
  std::size_t n_;
};

// The units of a window of bytes read through the readings of one hit's table.
class ByteUnits {
 public:
  using Code = std::int16_t;          // a byte, and differences
  static constexpr Code kFar = 1000;  // farther than any two bytes lie apart
  ByteUnits(std::span<const std::uint8_t> window, const ByteReadings<ScoreReading>& readings)
      : b_(window.data()), n_(window.size()), readings_(readings) {}
  std::size_t size() const { return n_; }
  Entry entry(std::size_t i) const {
    const ScoreReading& r = readings_[b_[i]];
    return Entry{r.credit, r.flags, r.pair};
  }
  std::uint32_t code(std::size_t i) const { return b_[i]; }
  std::uint8_t kana(std::size_t i) const { return readings_[b_[i]].kana; }

 private:
  const std::uint8_t* b_;
  std::size_t n_;
  const ByteReadings<ScoreReading>& readings_;
};

// The `n` bytes at `ones`, each 0 or 1, as bits from the low one up: as many words as they fill,
// bits past n clear. Eight bytes at a time: a multiply gathers their low bits into the top byte.
void packBits(std::uint8_t* ones, std::size_t n, std::uint64_t* bits) {
  std::fill(ones + n, ones + (n + 63) / 64 * 64, std::uint8_t{0});
  for (std::size_t word = 0; word < (n + 63) / 64; ++word) {
    std::uint64_t packed = 0;
    for (std::size_t k = 0; k < 8; ++k) {
      const std::uint8_t* at = ones + word * 64 + k * 8;
      std::uint64_t eight = 0;  // byte b at bits 8b to 8b + 7
      if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&eight, at, 8);
      } else {
        for (unsigned b = 0; b < 8; ++b) eight |= std::uint64_t{at[b]} << (8 * b);
      }
      packed |= (eight * 0x0102040810204080 >> 56) << (k * 8);
    }
    bits[word] = packed;
  }
}

// What reading the first `n` units as Japanese adds to each one's credit: for a kana, how much
// more often it follows the unit before in Japanese than in a jumble (a kana letter's credit
// becoming kKanaWeight); for a known symbol after a kana, how often Japanese ends a run there.
template <class Units>
void addKana(const Units& units, std::size_t n, const std::uint8_t* flags,
             const std::int8_t* credits, std::int16_t* added) {
  std::uint8_t kana = kKanaAfterUnknown;  // the kana before, or what else stood there
  for (std::size_t i = 0; i < n; ++i) {
    const bool mayBe = (flags[i] & kBeyondFlag) != 0 || kana < kKanaUnits;
    const std::uint8_t unit = mayBe ? units.kana(i) : kNotKana;
    if (unit < kKanaUnits) {
      const bool letter = (flags[i] & kLetterFlag) != 0;
      added[i] = static_cast<std::int16_t>((letter ? kKanaWeight - credits[i] : 0) +
                                           kanaFollows(kana, unit));
      kana = unit;
      continue;
    }
    added[i] =
        static_cast<std::int16_t>(kana < kKanaUnits && unit == kSymbolNotKana ? kanaEnds(kana) : 0);
    kana = (flags[i] & kUnknownFlag) != 0 ? kKanaAfterUnknown : kKanaBoundary;
  }
}

// The score of the window `units` (GlyphUnits or ByteUnits), in passes over arrays that each do
// one thing, most of them without branches (which the compiler turns into vector code): the
// flags, credit and class for the pairs of every unit, and the figure of the pair it ends; the
// credits, undecoded units and blanks among them; the separators, in the few places one may
// stand; what Japanese adds, where a unit may be a kana; the second letters of words; the runs;
// letter soup; the sum outside the hit; the runs of letters, each weighed where it ends.
template <class Units>
std::int32_t scoreOf(const Units units, std::size_t hitBegin, std::size_t hitEnd,
                     HeldUnits held) {
  constexpr std::size_t kHeld = kMaxScoredUnits;
  const std::size_t n = std::min(units.size(), kHeld);
  // flags[i + 1] is unit i's; flags[0] and flags[n + 1] stand for nothing.
  std::uint8_t flags[kHeld + 2];
  std::int8_t entryCredits[kHeld];
  // codes[i + 4] is unit i's; the four before the window are far enough apart from each other
  // and from any code that they make no run.
  using Code = typename Units::Code;
  constexpr Code kFar = Units::kFar;
  Code codes[kHeld + 4];
  codes[0] = kFar;
  codes[1] = 3 * kFar;
  codes[2] = 7 * kFar;
  codes[3] = 15 * kFar;
  // pairs[kLongestCycle + i] is unit i's class for the letter pairs, pairCredits[i] what it adds
  // after the unit before; nothing is known before the window, nor after it up to a whole number
  // of blocks of 16 (which the counts of letters and cycles read).
  constexpr std::size_t kBefore = kLongestCycle;
  std::uint8_t pairs[kBefore + kHeld + 16];
  std::int8_t pairCredits[kHeld];
  std::fill_n(pairs, kBefore, kPairUnread);
  unsigned any = 0;
  flags[0] = 0;
  for (std::size_t i = 0, before = kPairUnread; i < n; ++i) {
    const Entry entry = units.entry(i);
    flags[i + 1] = entry.flags;
    entryCredits[i] = entry.credit;
    pairs[kBefore + i] = entry.pair;
    pairCredits[i] = kLetterPairs[before][entry.pair];
    before = entry.pair;
    any |= entry.flags;
  }
  for (std::size_t i = 0; i < n; ++i) codes[i + 4] = static_cast<Code>(units.code(i));
  flags[n + 1] = 0;
  std::int16_t added[kHeld];
  const bool kanaInReach = (any & kBeyondFlag) != 0;
  bool japanese = false;
  if (kanaInReach) {
    addKana(units, n, flags + 1, entryCredits, added);
    for (std::size_t i = hitBegin; i < hitEnd && i < n; ++i) japanese |= units.kana(i) < kKanaUnits;
  }
  const std::int32_t unknownWeight = japanese ? kKanaUnknownWeight : kUnknownWeight;

  std::int16_t credits[kHeld];
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned f = flags[i + 1];
    const bool afterLetter = (flags[i] & kLetterFlag) != 0;
    const std::int32_t spaceCredit = afterLetter ? kSeparatorAfterWord : kSeparatorElsewhere;
    std::int32_t credit = (f & kUnknownFlag) != 0 ? unknownWeight : entryCredits[i];
    credit = (f & kSpaceFlag) != 0 ? spaceCredit : credit;
    credits[i] = static_cast<std::int16_t>(credit + pairCredits[i]);
  }
  // An undecoded code between two letters is a separator where one of the last two such held it:
  // the places where one may stand as bits, and those visited in turn.
  std::uint8_t isBetween[kHeld];
  for (std::size_t i = 0; i < n; ++i) {
    isBetween[i] = (flags[i + 1] & kUnknownFlag) >> 2 & flags[i] & flags[i + 2] & kLetterFlag;
  }
  std::uint64_t between[kHeld / 64];
  packBits(isBetween, n, between);
  std::uint64_t separator0 = kNoSeparator, separator1 = kNoSeparator;
  for (std::size_t word = 0; word < (n + 63) / 64; ++word) {
    for (std::uint64_t bits = between[word]; bits != 0; bits &= bits - 1) {
      const std::size_t i = word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
      const std::uint64_t code = units.code(i);
      if (code == separator0 || code == separator1) {
        // A boundary between the letters: the word before ends, the letter after starts one.
        pairs[kBefore + i] = kPairBoundary;
        const std::uint8_t last = pairs[kBefore + i - 1], next = pairs[kBefore + i + 1];
        credits[i] =
            static_cast<std::int16_t>(kSeparatorAfterWord + kLetterPairs[last][kPairBoundary]);
        credits[i + 1] =
            static_cast<std::int16_t>(credits[i + 1] + kLetterPairs[kPairBoundary][next]);
      }
      if (code != separator0) {
        separator1 = separator0;
        separator0 = code;
      }
    }
  }
  if (kanaInReach) {
    for (std::size_t i = 0; i < n; ++i)
      credits[i] = static_cast<std::int16_t>(credits[i] + added[i]);
  }
  // The second unit of a word, which follows a letter first in a word: its figure after that
  // letter first in a word in place of after that letter anywhere; the places as bits.
  std::uint8_t isSecond[kHeld];
  for (std::size_t i = 0; i < n; ++i) {
    isSecond[i] =
        (pairs[kBefore + i - 2] == kPairBoundary) & (pairs[kBefore + i - 1] < kPairBoundary);
  }
  std::uint64_t second[kHeld / 64];
  packBits(isSecond, n, second);
  for (std::size_t word = 0; word < (n + 63) / 64; ++word) {
    for (std::uint64_t bits = second[word]; bits != 0; bits &= bits - 1) {
      const std::size_t i = word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
      const std::uint8_t first = pairs[kBefore + i - 1], unit = pairs[kBefore + i];
      credits[i] = static_cast<std::int16_t>(credits[i] + kLetterPairs[kWordStart + first][unit] -
                                             kLetterPairs[first][unit]);
    }
  }
  // A fill or tile numbers: the run's debit for its first units, little for the rest.
  // inRun[i + 2] is whether unit i is in one; the two before the window are not.
  std::uint8_t inRun[kHeld + 2];
  inRun[0] = inRun[1] = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Code c0 = codes[i + 4], c1 = codes[i + 3], c2 = codes[i + 2], c4 = codes[i];
    const Code d1 = static_cast<Code>(c0 - c1), d2 = static_cast<Code>(c0 - c2);
    // Bitwise, not short-circuit: the loop stays free of branches.
    const bool fill1 = ((d1 & ~Code{1}) == 0) & (d1 == static_cast<Code>(c1 - c2));
    const bool fill2 = ((d2 & ~Code{1}) == 0) & (d2 == static_cast<Code>(c2 - c4));
    inRun[i + 2] = fill1 | fill2;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const std::int32_t debit = inRun[i + 1] && inRun[i] ? kRunGoesOn : kRunDebit;
    credits[i] = static_cast<std::int16_t>(inRun[i + 2] ? debit : credits[i]);
  }
  std::int32_t score = 0;
  // Letter soup: many letters of few kinds, the more so where they repeat in a short cycle; the
  // letters of runs are left out, as the runs have paid, and so are the repeats that fill out a
  // window the file cuts short. They are counted over whole blocks of 16 units, the repeats of
  // each lag in a byte (fewer than 256).
  const std::size_t blocks = (n + 15) / 16;
  std::uint8_t* const at = pairs + kBefore;
  const std::size_t heldFrom = std::min(held.begin, n);
  const std::size_t heldTo = std::min(std::max(held.end, heldFrom), n);
  std::fill(at, at + heldFrom, kPairUnread);
  for (std::size_t i = heldFrom; i < heldTo; ++i) at[i] = inRun[i + 2] ? kPairUnread : at[i];
  std::fill(at + heldTo, at + blocks * 16, kPairUnread);
  std::uint16_t latin = 0;  // Latin letters, the hit's among them
  for (std::size_t i = 0; i < blocks * 16; ++i) latin += at[i] < kPairBoundary;
  std::int32_t distinct = kFewestLetters;
  if (latin >= kSoupLetters) {
    std::uint8_t seen[kPairClasses] = {};  // whether a unit of the class is in the window
    for (std::size_t i = 0; i < n; ++i) seen[at[i]] = 1;
    distinct = 0;
    for (std::size_t c = 0; c < kPairBoundary; ++c) distinct += seen[c];
  }
  if (distinct < kFewestLetters) {
    score += kFewLettersDebit * (kFewestLetters - distinct) * latin;
    std::int32_t mostRepeats = 0;
    for (std::size_t lag = 2; lag <= kLongestCycle; ++lag) {
      std::uint8_t repeats = 0;
      for (std::size_t i = kBefore; i < kBefore + blocks * 16; ++i) {  // the window's units
        repeats = static_cast<std::uint8_t>(
            repeats + ((pairs[i] < kPairBoundary) & (pairs[i] == pairs[i - lag])));
      }
      mostRepeats = std::max<std::int32_t>(mostRepeats, repeats);
    }
    const std::int32_t beyond = mostRepeats - latin / 4;
    if (beyond > 0) score += kCycleDebit * beyond;
  }
  const std::size_t hitFrom = std::min(hitBegin, n), hitTo = std::min(std::max(hitEnd, hitFrom), n);
  for (std::size_t i = 0; i < hitFrom; ++i) score += credits[i];
  for (std::size_t i = hitTo; i < n; ++i) score += credits[i];

  // The letters as bits, to find the start of each run of them.
  std::uint8_t isLetter[kHeld];
  for (std::size_t i = 0; i < n; ++i) isLetter[i] = flags[i + 1] & kLetterFlag;
  std::uint64_t letters[kHeld / 64];
  packBits(isLetter, n, letters);
  const std::size_t hitLength = hitEnd - hitBegin;
  for (std::size_t i = 0; i < n;) {
    const std::uint64_t ahead = letters[i / 64] >> (i % 64);
    if (ahead == 0) {  // no letter in the rest of this word of bits
      i = (i / 64 + 1) * 64;
      continue;
    }
    i += static_cast<std::size_t>(std::countr_zero(ahead));
    if (i >= n) break;
    const std::size_t start = i;
    const unsigned first = flags[i + 1];
    unsigned all = first, later = 0;
    for (++i; i < n && (flags[i + 1] & kLetterFlag) != 0; ++i) {
      all &= flags[i + 1];
      later |= flags[i + 1];
    }
    const auto length = static_cast<std::uint32_t>(i - start);
    score +=
        wordWeight(length, first, all, later, start > 0 && i < n, start - hitBegin < hitLength);
  }
  return score;
}

}  // namespace

std::int32_t textScore(std::span<const Glyph> window, std::size_t hitBegin, std::size_t hitEnd,
                       HeldUnits held) {
  return scoreOf(GlyphUnits(window), hitBegin, hitEnd, held);
}

ScoreReading scoreReadingOf(const Glyph& glyph) {
  const Entry entry = entryOf(glyph);
  return ScoreReading{entry.credit, entry.flags, kanaOf(glyph), entry.pair};
}

std::int32_t textScore(std::span<const std::uint8_t> window,
                       const ByteReadings<ScoreReading>& readings, std::size_t hitBegin,
                       std::size_t hitEnd, HeldUnits held) {
  return scoreOf(ByteUnits(window, readings), hitBegin, hitEnd, held);
}

}  // namespace quorvel
