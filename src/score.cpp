// The text score of a hit's window: credit for what decodes, weighted by how often English uses
// it, and for the word separator the table cannot name; debits for the rest and for the runs
// that fills, tile numbers and graphics leave.
#include "score.h"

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

constexpr std::uint32_t kVowels = 1u << 0 | 1u << 4 | 1u << 8 | 1u << 14 | 1u << 20 | 1u << 24;

// By Glyph::Kind: whether it is a letter of a word, whether it is a Latin case, and the credit
// of a unit of that kind that is no Latin letter.
constexpr bool kWordKind[8] = {false, true, true, false, false, true, false, false};
constexpr bool kCasedKind[8] = {false, true, true, false, false, false, false, false};
constexpr std::int32_t kKindWeight[8] = {kUnknownWeight, kOtherWeight,       kOtherWeight,
                                         kDigitWeight,   kPunctuationWeight, kOtherWeight,
                                         kUnknownWeight, kUnknownWeight};

unsigned kindOf(const Glyph& glyph) { return static_cast<unsigned>(glyph.kind) & 7; }

// The run of letters being read, weighed when it ends: its length when the window holds all of
// it, its letter case, its vowels, and the capital it may start with.
struct Word {
  std::uint32_t length = 0;
  std::uint32_t upper = 0;
  bool firstUpper = false;
  bool vowel = false;
  bool latin = true;
  bool whole = false;      // it began after a unit of the window that is no letter
  bool startsHit = false;  // its first letter is the hit's
  char32_t first = 0;

  std::int32_t weight(bool ended) const {
    std::int32_t w = 0;
    const bool mixed = upper > 0 && upper < length && !(firstUpper && upper == 1);
    if (mixed) w += kMixedCaseDebit;
    const bool alone = length == 1 && ((first | 0x20) == 'a' || first == 'I');
    if (firstUpper && !mixed && (length >= 2 || alone)) {
      w += startsHit ? kHitCapitalStart : kCapitalStart;
    }
    if (whole && ended) {
      if (alone) {
        w += kSingleAWeight;
      } else {
        w += kLengthWeight[length < kLongestWeighed ? length : kLongestWeighed];
      }
      if (latin && length >= 2 && !vowel) w += kNoVowelDebit;
    } else if (length > kLongestWeighed) {
      w += kLengthWeight[kLongestWeighed];
    }
    return w;
  }
};

}  // namespace

std::int32_t textScore(std::span<const Glyph> window, std::size_t hitBegin, std::size_t hitEnd) {
  const std::size_t n = window.size();
  std::int32_t score = 0;
  std::uint32_t c1 = 0, c2 = 0;  // the codes one and two units back
  std::uint32_t d1 = 2;          // code - c1 one unit back; 2 (no run) where there was none
  std::uint32_t e1 = 2, e2 = 2;  // code - c2 one and two units back, likewise
  std::uint32_t separator[2] = {};
  std::size_t separators = 0;  // how many of separator[] hold a code
  bool afterLetter = false;
  bool letterNext = n > 0 && kWordKind[kindOf(window[0])];
  Word word;
  for (std::size_t i = 0; i < n; ++i) {
    const Glyph& glyph = window[i];
    const unsigned kind = kindOf(glyph);
    const std::uint32_t code = glyph.code;
    const bool letter = letterNext;
    letterNext = i + 1 < n && kWordKind[kindOf(window[i + 1])];
    const bool inHit = i - hitBegin < hitEnd - hitBegin;

    const std::uint32_t folded = (glyph.ch | 0x20) - U'a';
    const bool latin = kCasedKind[kind] && folded < 26;
    std::int32_t credit = latin ? kLetterWeight[folded] : kKindWeight[kind];
    const bool between = kind == 0 && afterLetter && letterNext;
    const bool known = between && ((separators > 0 && code == separator[0]) ||
                                   (separators > 1 && code == separator[1]));
    if (between && (separators == 0 || code != separator[0])) {
      separator[1] = separator[0];
      separator[0] = code;
      separators += separators < 2;
    }
    const bool space = kind == static_cast<unsigned>(Glyph::Kind::kSymbol) &&
                       (glyph.ch == U' ' || glyph.ch == U'\n');
    if (space || known) credit = afterLetter ? kSeparatorAfterWord : kSeparatorElsewhere;
    const std::uint32_t d = i >= 1 ? code - c1 : 2, e = i >= 2 ? code - c2 : 2;
    if ((d <= 1 && d == d1) || (e <= 1 && e == e2)) credit = kRunDebit;
    score += inHit ? 0 : credit;
    c2 = c1;
    c1 = code;
    d1 = d;
    e2 = e1;
    e1 = e;

    if (!letter) {
      if (word.length > 0) score += word.weight(true);
      word.length = 0;
    } else {
      const bool upper = kind == static_cast<unsigned>(Glyph::Kind::kUpper);
      if (word.length == 0) {
        word.upper = 0;
        word.firstUpper = upper;
        word.vowel = false;
        word.latin = true;
        word.whole = i > 0;
        word.startsHit = inHit;
        word.first = glyph.ch;
      }
      ++word.length;
      word.upper += upper;
      word.vowel = word.vowel || (latin && (kVowels >> folded & 1) != 0);
      word.latin = word.latin && kind != static_cast<unsigned>(Glyph::Kind::kOther);
    }
    afterLetter = letter;
  }
  if (word.length > 0) score += word.weight(false);
  return score;
}

}  // namespace quorvel
