// The weights of the text score (score.cpp), and what it reads of each unit: its credit and
// flags by its kind and character, the weight of a run of letters by its shape.
#pragma once

#include <array>
#include <cstdint>

#include "rank/englishtext.h"
#include "rank/kanatext.h"
#include "search/implied.h"

namespace quorvel::scoring {

// Each unit outside the hit adds the log-odds, in eighths of a bit, that text rather than ROM
// noise puts it there; each run of letters adds the weight of its shape when it ends. The window
// is read as Japanese where the hit holds kana, as English otherwise:
//
//   for each unit u, after p1 and p2 (and p4 two units before p2):
//     credit = by u's kind: a Latin letter by its English frequency; a kana in Japanese its
//              share of decoded text; another decoded class, a digit or a symbol a small fixed
//              credit; undecoded a debit, the smaller in Japanese
//     u is a kana: + how much more often it follows p1 (a kana, a blank or punctuation, or a code
//              the table does not read) in Japanese than in a jumble (kanatext.h);
//              u is a known symbol after a kana: + how often Japanese ends a run on p1
//     u is a separator: a known space or line end, or an undecoded code between two letters
//              that one of the last two such held; after a letter it earns the separator's
//              credit, elsewhere the undecoded debit
//     u is a Latin letter after a letter or a boundary (a separator, a known symbol or digit),
//              or a boundary after a letter: + how much more often English writes the pair
//              than a jumble of its letters does, letter case aside, the second letter of a
//              word by the words that start with the first (englishtext.h): th, he, in, er
//              much; qr, vv, pv, ks first in a word hardly ever
//     u - p1 == p1 - p2 in {0, 1}, or u - p2 == p2 - p4 in {0, 1} (a fill, tile numbers, a
//              tilemap or interleaved planes): the run's debit instead, for the first two units
//              of such a run; a run goes on as it began, text or not, so the units after those
//              cost little: padding after text is one piece of evidence, not one a unit
//     score += credit, unless u lies in the hit
//     where a run of letters ends: its weight (below), the hit's letters included
//
//   a run of letters weighs: mixed case (neither lower, upper nor capitalised) a debit; a
//   capital in front a credit, the larger when the capital is the hit's; and when the window
//   holds all of it and its letters are Latin, its length (one letter other than a or I, or
//   past 12, a debit) and no vowel among two or more letters a debit
//
//   the window's Latin letters, the hit's among them, outside runs and the repeats that fill out
//   a window the file cuts short: many of few kinds (letter soup) a debit for each, the more the
//   fewer kinds; and when they are, a debit for each that repeats the letter a few units before
//   it beyond what English does (a short cycle)
//
// The unit weights are log2(P(text) / P(noise)) rounded to eighths: a letter of frequency f in
// prose that is 75 % letters, against noise that gives each code 1/256; about 17 % of prose is
// the separator; in noise nearly everything around a hit stays undecoded. Kana text as 8-bit
// games store it leaves far more undecoded: the marks, small kana, ー and the other script are
// codes a one-script alphabet does not read, about 40 % of the units against 82 % in noise; the
// 60 % it reads is a kana of its 46 at 1/46 each before what follows what says. The debits and
// the word weights were set on the fixtures of bench/rank_eval.cpp (bench/README.md, "Ranking").
// The capital's credit is what tells the right AutoCaps table from one that reads lower case
// under the wildcard: "*etter" with AutoCaps B also hits "letter".
//
// For speed: a unit's credit, flags and class for the pairs come from one table lookup by kind
// and character, made at compile time, and its pair's figure from one more, in the same pass
// (the second letters of words, a few a window, are weighed again in a pass of their own: a
// choice of row in that pass made the compiler branch on every letter, a third slower);
// the cycles of letter soup are counted only where the letters are many and of few kinds, in
// bytes over whole blocks of 16 units; the next unit's is read ahead for the separator test; the
// run of letters is kept as a few scalars (its length and the flags of its first, every and later
// letters), which stay in registers: with a struct instead the loop took a third longer
// (bench/score_bench.cpp).

// 8 * log2(0.75 * 256 * f) for the English letter frequencies f, 'a' to 'z'.
inline constexpr std::int8_t kLetterWeight[26] = {32,  10, 19, 24, 37, 17,  16, 28,  30,
                                                  -14, 5,  24, 18, 30, 31,  15, -19, 28,
                                                  29,  33, 19, 7,  17, -14, 15, -23};
inline constexpr std::int32_t kOtherWeight = 16;  // a member of another class (kana ...)
inline constexpr std::int32_t kDigitWeight = 0;
inline constexpr std::int32_t kPunctuationWeight = 8;  // a known symbol other than the space
inline constexpr std::int32_t kSeparatorAfterWord = 40;
inline constexpr std::int32_t kSeparatorElsewhere = -29;  // after no letter
inline constexpr std::int32_t kUnknownWeight = -29;
inline constexpr std::int32_t kRunDebit = -48;
inline constexpr std::uint32_t kRunDebited = 2;  // units of one run that pay its debit
inline constexpr std::int32_t kRunGoesOn = -8;   // each unit after those
// 8 * log2(0.6 * 256 / 46) and 8 * log2(0.4 / 0.82): a kana, and an undecoded unit, in Japanese.
inline constexpr std::int32_t kKanaWeight = 14;
inline constexpr std::int32_t kKanaUnknownWeight = -8;
inline constexpr std::int32_t kMixedCaseDebit = -48;  // a word neither lower, upper nor capitalised
inline constexpr std::int32_t kCapitalStart = 96;     // a word that starts with a capital
inline constexpr std::int32_t kHitCapitalStart = 768;  // ... the hit's, as much as a dozen letters
inline constexpr std::int32_t kNoVowelDebit = -40;

// Letter soup: tile data whose bytes sit in a narrow range of codes decodes as many letters of
// few kinds, often repeating in the period of its rows. A window of kSoupLetters Latin letters or
// more (the hit's among them, none of a run) that holds fewer than kFewestLetters distinct ones
// pays kFewLettersDebit for each letter and each kind short: at 4 kinds, 6 bits a letter, about
// what a letter of noise in 4 codes is more likely than one in 256. Such a window whose letters
// repeat the letter `lag` units before (`lag` 2 to kLongestCycle) more than a quarter of them pays
// kCycleDebit for each repeat beyond, for the lag that repeats most. In English 20 letters hold
// 10 kinds or more, and a lag repeats about one letter in 15 (bench/README.md, "Ranking").
inline constexpr std::int32_t kSoupLetters = 20;
inline constexpr std::int32_t kFewestLetters = 10;
inline constexpr std::int32_t kFewLettersDebit = -8;
inline constexpr std::size_t kLongestCycle = 8;
inline constexpr std::int32_t kCycleDebit = -32;

// The weight of a word of `length` letters that ends inside the window; one-letter words other
// than "a" and "I" are rare in English and everywhere in noise.
inline constexpr std::int32_t kLengthWeight[] = {0, -24, 8, 8, 8, 8,  8,   8,
                                                 4, 0,   0, 0, 0, -8, -16, -24};
inline constexpr std::int32_t kSingleAWeight = 8;
inline constexpr std::size_t kLongestWeighed = sizeof kLengthWeight / sizeof kLengthWeight[0] - 1;

// What the score reads of a unit beside its code, looked up once by its kind and character: its
// credit (for a unit outside the hit that is neither a separator nor in a run) and its flags.
enum Flag : std::uint8_t {
  kLetterFlag = 1,    // a letter of a word: lower, upper or of another class
  kUpperFlag = 2,     // an upper-case letter
  kUnknownFlag = 4,   // undecoded
  kVowelFlag = 8,     // a e i o u y, either case
  kLatinFlag = 16,    // a letter that is not of another class
  kSpaceFlag = 32,    // the symbol space or line end
  kSingleFlag = 64,   // a, A or I: a word on its own
  kBeyondFlag = 128,  // another class's member or a symbol past ASCII: may be a kana
};

struct Entry {
  std::int8_t credit = 0;
  std::uint8_t flags = 0;
  std::uint8_t pair = kPairUnread;  // its class for the letter pairs (englishtext.h)
  std::uint8_t unused = 0;          // four bytes, which are read as one
};

constexpr Entry entryFor(Glyph::Kind kind, char32_t ch) {
  const bool lower = ch >= U'a' && ch <= U'z', upper = ch >= U'A' && ch <= U'Z';
  const std::uint32_t letter = lower ? ch - U'a' : ch - U'A';
  const bool vowel =
      letter == 0 || letter == 4 || letter == 8 || letter == 14 || letter == 20 || letter == 24;
  switch (kind) {
    case Glyph::Kind::kLower:
    case Glyph::Kind::kUpper: {
      const unsigned cased =
          kLetterFlag | kLatinFlag | (kind == Glyph::Kind::kUpper ? kUpperFlag : 0);
      if (!lower && !upper) return {kOtherWeight, static_cast<std::uint8_t>(cased), kPairUnread};
      const bool single = ch == U'a' || ch == U'A' || ch == U'I';
      return {kLetterWeight[letter],
              static_cast<std::uint8_t>(cased | (vowel ? kVowelFlag : 0) |
                                        (single ? kSingleFlag : 0)),
              static_cast<std::uint8_t>(letter)};
    }
    case Glyph::Kind::kOther:
      return {kOtherWeight,
              static_cast<std::uint8_t>(kLetterFlag | (ch >= 0x80 ? kBeyondFlag : 0)),
              kPairUnread};
    case Glyph::Kind::kDigit: return {kDigitWeight, 0, kPairBoundary};
    case Glyph::Kind::kSymbol:
      if (ch == U' ' || ch == U'\n') return {kSeparatorElsewhere, kSpaceFlag, kPairBoundary};
      return {kPunctuationWeight, static_cast<std::uint8_t>(ch >= 0x80 ? kBeyondFlag : 0),
              kPairBoundary};
    case Glyph::Kind::kUnknown: break;
  }
  return {kUnknownWeight, kUnknownFlag, kPairUnread};
}

// A row of kSlots entries for each of the eight values a kind's low bits can take (6 and 7 as
// undecoded); characters from kSlots - 1 on share the row's last entry, which is no Latin
// letter, space or line end.
inline constexpr char32_t kSlots = 128;

constexpr std::array<Entry, 8 * kSlots> makeEntries() {
  std::array<Entry, 8 * kSlots> entries{};
  for (unsigned kind = 0; kind < 8; ++kind) {
    for (char32_t slot = 0; slot < kSlots; ++slot) {
      entries[kind * kSlots + slot] =
          entryFor(kind < 6 ? static_cast<Glyph::Kind>(kind) : Glyph::Kind::kUnknown,
                   slot < kSlots - 1 ? slot : 0x80);
    }
  }
  return entries;
}

inline constexpr std::array<Entry, 8 * kSlots> kEntries = makeEntries();

inline Entry entryOf(const Glyph& glyph) {
  const char32_t slot = glyph.ch < kSlots - 1 ? glyph.ch : kSlots - 1;
  return kEntries[(static_cast<unsigned>(glyph.kind) & 7) * kSlots + slot];
}

// The weight of a run of letters when it ends: `first` holds the flags of its first letter,
// `all` those every letter has and `later` those some letter after the first has; `whole`
// when the window holds all of it.
inline std::int32_t wordWeight(std::uint32_t length, unsigned first, unsigned all, unsigned later,
                               bool whole, bool startsHit) {
  std::int32_t w = 0;
  const bool firstUpper = (first & kUpperFlag) != 0;
  const bool anyUpper = ((first | later) & kUpperFlag) != 0;
  const bool allUpper = (all & kUpperFlag) != 0;
  const bool mixed = anyUpper && !allUpper && !(firstUpper && (later & kUpperFlag) == 0);
  if (mixed) w += kMixedCaseDebit;
  const bool alone = length == 1 && (first & kSingleFlag) != 0;
  if (firstUpper && !mixed && (length >= 2 || alone)) {
    w += startsHit ? kHitCapitalStart : kCapitalStart;
  }
  // The lengths and vowels of English words; a run of kana is weighed by the kana model.
  if ((all & kLatinFlag) == 0) return w;
  if (whole) {
    if (alone) {
      w += kSingleAWeight;
    } else {
      w += kLengthWeight[length < kLongestWeighed ? length : kLongestWeighed];
    }
    const bool vowel = ((first | later) & kVowelFlag) != 0;
    if (length >= 2 && !vowel) w += kNoVowelDebit;
  } else if (length > kLongestWeighed) {
    w += kLengthWeight[kLongestWeighed];
  }
  return w;
}

// No code of a unit: codes are 32 bits wide.
inline constexpr std::uint64_t kNoSeparator = std::uint64_t{1} << 32;

// A symbol that is no kana, as a ScoreReading's kana: what ends a run of kana before it.
inline constexpr std::uint8_t kSymbolNotKana = 0xFE;

// Whether the glyph is a kana the model reads, and which; a symbol that is none is
// kSymbolNotKana.
inline std::uint8_t kanaOf(const Glyph& glyph) {
  if (glyph.kind == Glyph::Kind::kOther) return kanaUnit(glyph.ch);
  if (glyph.kind != Glyph::Kind::kSymbol) return kNotKana;
  const std::uint8_t unit = kanaUnit(glyph.ch);
  return unit != kNotKana ? unit : kSymbolNotKana;
}

}  // namespace quorvel::scoring
