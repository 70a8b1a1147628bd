// The text score of a hit's window: credit for what decodes, weighted by how often English uses
// it, and for the word separator the table cannot name; debits for the rest and for the runs
// that fills, tile numbers and graphics leave.
#include "score.h"

#include <array>

namespace quorvel {
namespace {

// Each unit outside the hit adds the log-odds, in eighths of a bit, that text rather than ROM
// noise puts it there; each run of letters adds the weight of its shape when it ends:
//
//   for each unit u, after p1 and p2 (and p4 two units before p2):
//     credit = by u's kind: a Latin letter by its English frequency; another decoded class, a
//              digit or a symbol a small fixed credit; undecoded a debit
//     u is a separator: a known space or line end, or an undecoded code between two letters
//              that one of the last two such held; after a letter it earns the separator's
//              credit, elsewhere the undecoded debit
//     u - p1 == p1 - p2 in {0, 1}, or u - p2 == p2 - p4 in {0, 1} (a fill, tile numbers, a
//              tilemap or interleaved planes): the run's debit instead
//     score += credit, unless u lies in the hit
//     where a run of letters ends: its weight (below), the hit's letters included
//
//   a run of letters weighs: mixed case (neither lower, upper nor capitalised) a debit; a
//   capital in front a credit, the larger when the capital is the hit's; and when the window
//   holds all of it, its length (one letter other than a or I, or past 12, a debit) and no vowel
//   among two or more Latin letters a debit
//
// The unit weights are log2(P(text) / P(noise)) rounded to eighths: a letter of frequency f in
// prose that is 75 % letters, against noise that gives each code 1/256; about 17 % of prose is
// the separator; in noise nearly everything around a hit stays undecoded. The debits and the
// word weights were set on the fixtures of bench/rank_eval.cpp (bench/README.md, "Ranking").
// The capital's credit is what tells the right AutoCaps table from one that reads lower case
// under the wildcard: "*etter" with AutoCaps B also hits "letter".
//
// For speed: a unit's credit and flags come from one table lookup by kind and character, made
// at compile time; the next unit's is read ahead for the separator test; the run of letters is
// kept as a few scalars (its length and the flags of its first, every and later letters), which
// stay in registers: with a struct instead the loop took a third longer (bench/score_bench.cpp).

// 8 * log2(0.75 * 256 * f) for the English letter frequencies f, 'a' to 'z'.
constexpr std::int8_t kLetterWeight[26] = {32, 10, 19, 24,  37, 17, 16, 28, 30, -14, 5,   24, 18,
                                           30, 31, 15, -19, 28, 29, 33, 19, 7,  17,  -14, 15, -23};
constexpr std::int32_t kOtherWeight = 16;  // a member of another class (kana ...)
constexpr std::int32_t kDigitWeight = 0;
constexpr std::int32_t kPunctuationWeight = 8;  // a known symbol other than the space
constexpr std::int32_t kSeparatorAfterWord = 40;
constexpr std::int32_t kSeparatorElsewhere = -29;  // after no letter
constexpr std::int32_t kUnknownWeight = -29;
constexpr std::int32_t kRunDebit = -48;
constexpr std::int32_t kMixedCaseDebit = -48;   // a word neither lower, upper nor capitalised
constexpr std::int32_t kCapitalStart = 96;      // a word that starts with a capital
constexpr std::int32_t kHitCapitalStart = 768;  // ... the hit's, as much as a dozen letters
constexpr std::int32_t kNoVowelDebit = -40;

// The weight of a word of `length` letters that ends inside the window; one-letter words other
// than "a" and "I" are rare in English and everywhere in noise.
constexpr std::int32_t kLengthWeight[] = {0, -24, 8, 8, 8, 8, 8, 8, 4, 0, 0, 0, 0, -8, -16, -24};
constexpr std::int32_t kSingleAWeight = 8;
constexpr std::size_t kLongestWeighed = sizeof kLengthWeight / sizeof kLengthWeight[0] - 1;

// What the score reads of a unit beside its code, looked up once by its kind and character: its
// credit (for a unit outside the hit that is neither a separator nor in a run) and its flags.
enum Flag : std::uint8_t {
  kLetterFlag = 1,   // a letter of a word: lower, upper or of another class
  kUpperFlag = 2,    // an upper-case letter
  kUnknownFlag = 4,  // undecoded
  kVowelFlag = 8,    // a e i o u y, either case
  kLatinFlag = 16,   // a letter that is not of another class
  kSpaceFlag = 32,   // the symbol space or line end
  kSingleFlag = 64,  // a, A or I: a word on its own
};

struct Entry {
  std::int8_t credit = 0;
  std::uint8_t flags = 0;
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
      if (!lower && !upper) return {kOtherWeight, static_cast<std::uint8_t>(cased)};
      const bool single = ch == U'a' || ch == U'A' || ch == U'I';
      return {kLetterWeight[letter], static_cast<std::uint8_t>(cased | (vowel ? kVowelFlag : 0) |
                                                               (single ? kSingleFlag : 0))};
    }
    case Glyph::Kind::kOther: return {kOtherWeight, kLetterFlag};
    case Glyph::Kind::kDigit: return {kDigitWeight, 0};
    case Glyph::Kind::kSymbol:
      if (ch == U' ' || ch == U'\n') return {kSeparatorElsewhere, kSpaceFlag};
      return {kPunctuationWeight, 0};
    case Glyph::Kind::kUnknown: break;
  }
  return {kUnknownWeight, kUnknownFlag};
}

// A row of kSlots entries for each of the eight values a kind's low bits can take (6 and 7 as
// undecoded); characters from kSlots - 1 on share the row's last entry, which is no Latin
// letter, space or line end.
constexpr char32_t kSlots = 128;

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

constexpr std::array<Entry, 8 * kSlots> kEntries = makeEntries();

Entry entryOf(const Glyph& glyph) {
  const char32_t slot = glyph.ch < kSlots - 1 ? glyph.ch : kSlots - 1;
  return kEntries[(static_cast<unsigned>(glyph.kind) & 7) * kSlots + slot];
}

// The weight of a run of letters when it ends: `first` holds the flags of its first letter,
// `all` those every letter has and `later` those some letter after the first has; `whole`
// when the window holds all of it.
std::int32_t wordWeight(std::uint32_t length, unsigned first, unsigned all, unsigned later,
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
  if (whole) {
    if (alone) {
      w += kSingleAWeight;
    } else {
      w += kLengthWeight[length < kLongestWeighed ? length : kLongestWeighed];
    }
    const bool vowel = ((first | later) & kVowelFlag) != 0;
    if ((all & kLatinFlag) != 0 && length >= 2 && !vowel) w += kNoVowelDebit;
  } else if (length > kLongestWeighed) {
    w += kLengthWeight[kLongestWeighed];
  }
  return w;
}

// No code of a unit: codes are 32 bits wide.
constexpr std::uint64_t kNoSeparator = std::uint64_t{1} << 32;

}  // namespace

std::int32_t textScore(std::span<const Glyph> window, std::size_t hitBegin, std::size_t hitEnd) {
  const std::size_t n = window.size();
  const Glyph* const g = window.data();
  std::int32_t score = 0;
  std::uint64_t separator0 = kNoSeparator, separator1 = kNoSeparator;
  unsigned before = 0;  // the flags of the unit before
  Entry next = n > 0 ? entryOf(g[0]) : Entry{};
  std::uint32_t length = 0;  // of the run of letters being read
  unsigned first = 0, all = 0, later = 0;
  bool whole = false, startsHit = false;
  for (std::size_t i = 0; i < n; ++i) {
    const Entry entry = next;
    next = i + 1 < n ? entryOf(g[i + 1]) : Entry{};
    const unsigned flags = entry.flags;
    const std::uint32_t code = g[i].code;
    const bool inHit = i - hitBegin < hitEnd - hitBegin;
    const bool afterLetter = (before & kLetterFlag) != 0;

    std::int32_t credit = entry.credit;
    if ((flags & kUnknownFlag) != 0 && afterLetter && (next.flags & kLetterFlag) != 0) {
      if (code == separator0 || code == separator1) credit = kSeparatorAfterWord;
      if (code != separator0) {
        separator1 = separator0;
        separator0 = code;
      }
    }
    if ((flags & kSpaceFlag) != 0) credit = afterLetter ? kSeparatorAfterWord : kSeparatorElsewhere;
    if (i >= 2) {
      const std::uint32_t c1 = g[i - 1].code, c2 = g[i - 2].code;
      bool run = code - c1 <= 1 && code - c1 == c1 - c2;
      if (i >= 4) run = run || (code - c2 <= 1 && code - c2 == c2 - g[i - 4].code);
      if (run) credit = kRunDebit;
    }
    score += inHit ? 0 : credit;

    if ((flags & kLetterFlag) == 0) {
      if (length > 0) score += wordWeight(length, first, all, later, whole, startsHit);
      length = 0;
    } else if (length++ == 0) {
      first = all = flags;
      later = 0;
      whole = i > 0;
      startsHit = inHit;
    } else {
      all &= flags;
      later |= flags;
    }
    before = flags;
  }
  if (length > 0) score += wordWeight(length, first, all, later, false, startsHit);
  return score;
}

}  // namespace quorvel
