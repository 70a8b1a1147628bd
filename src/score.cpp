// The text score of a hit's window: credit for what decodes, weighted by how often English uses
// it, and for the word separator the table cannot name; debits for the rest and for the runs
// that fills, tile numbers and graphics leave.
#include "score.h"

namespace quorvel {
namespace {

// Each unit outside the hit adds the log-odds, in eighths of a bit, that text rather than ROM
// noise puts it there:
//
//   separators = the one or two undecoded codes seen most often between two decoded letters
//   for each unit u, after p1 and p2:
//     credit = the weight of u's class (a letter by its English frequency, a separator after a
//              word, an undecoded unit ...)
//     if u == p1 == p2 (a run of one code) or u == p1 + 1 == p2 + 2 (tile numbers): a debit
//     instead; an upper-case letter right after a lower-case one: a debit on top
//     score += credit, unless u lies in the hit
//     a run of letters that ends inside the window: the weight of its length
//
// The weights are log2(P(text) / P(noise)) rounded to eighths: a letter of frequency f in prose
// that is 75 % letters, against noise that gives each code 1/256; about 17 % of prose is the
// separator; in noise nearly everything around a hit stays undecoded. The debits and the word
// lengths were set on the fixtures of bench/rank_eval.cpp.

enum class Class : std::uint8_t { kLetter, kDigit, kSeparator, kPunctuation, kUnknown };

// 8 * log2(0.75 * 256 * f) for the English letter frequencies f, 'a' to 'z'.
constexpr std::int8_t kLetterWeight[26] = {32, 10, 19, 24,  37, 17, 16, 28, 30, -14, 5,   24, 18,
                                           30, 31, 15, -19, 28, 29, 33, 19, 7,  17,  -14, 15, -23};
constexpr std::int32_t kOtherWeight = 16;  // a member of another class (kana ...)
constexpr std::int32_t kDigitWeight = 0;
constexpr std::int32_t kPunctuationWeight = 8;  // a known symbol other than the space
constexpr std::int32_t kSeparatorAfterWord = 40;
constexpr std::int32_t kSeparatorElsewhere = -29;  // twice in a row, or after no letter
constexpr std::int32_t kUnknownWeight = -29;
constexpr std::int32_t kRunDebit = -48;
constexpr std::int32_t kMixedCaseDebit = -48;   // a word neither lower, upper nor capitalised
constexpr std::int32_t kCapitalStart = 64;      // a word that starts with a capital
constexpr std::int32_t kHitCapitalStart = 192;  // ... the hit's
constexpr std::int32_t kNoVowelDebit = -40;

// The weight of a word of `length` letters that ends inside the window; one-letter words other
// than "a" and "I" are rare in English and everywhere in noise.
constexpr std::int32_t kLengthWeight[] = {0, -24, 8, 8, 8, 8, 8, 8, 4, 0, 0, 0, 0, -8, -16, -24};
constexpr std::int32_t kSingleAWeight = 8;
constexpr std::size_t kLongestWeighed = sizeof kLengthWeight / sizeof kLengthWeight[0] - 1;

bool isLetter(Glyph::Kind kind) {
  return kind == Glyph::Kind::kLower || kind == Glyph::Kind::kUpper || kind == Glyph::Kind::kOther;
}

std::int32_t letterWeight(const Glyph& glyph) {
  const char32_t folded = glyph.ch | 0x20;
  if (glyph.kind != Glyph::Kind::kOther && folded >= 'a' && folded <= 'z') {
    return kLetterWeight[folded - 'a'];
  }
  return kOtherWeight;
}

std::int32_t lengthWeight(std::size_t length, char32_t first) {
  if (length == 1 && ((first | 0x20) == 'a' || first == 'I')) return kSingleAWeight;
  return kLengthWeight[length < kLongestWeighed ? length : kLongestWeighed];
}

// The undecoded codes that stand for the word separator: the one or two seen most often between
// two decoded letters, at least twice each. A pass of the Misra-Gries count keeps every code that
// fills more than a third of those places; a second pass counts the two kept exactly.
struct Separators {
  std::uint32_t code[2] = {};
  bool known[2] = {};

  bool holds(std::uint32_t c) const {
    return (known[0] && code[0] == c) || (known[1] && code[1] == c);
  }
};

bool betweenLetters(std::span<const Glyph> window, std::size_t i) {
  return window[i].kind == Glyph::Kind::kUnknown && isLetter(window[i - 1].kind) &&
         isLetter(window[i + 1].kind);
}

Separators findSeparators(std::span<const Glyph> window) {
  std::uint32_t slot[2] = {};
  int count[2] = {};
  for (std::size_t i = 1; i + 1 < window.size(); ++i) {
    if (!betweenLetters(window, i)) continue;
    const std::uint32_t c = window[i].code;
    if (count[0] > 0 && slot[0] == c) {
      ++count[0];
    } else if (count[1] > 0 && slot[1] == c) {
      ++count[1];
    } else if (count[0] == 0) {
      slot[0] = c;
      count[0] = 1;
    } else if (count[1] == 0) {
      slot[1] = c;
      count[1] = 1;
    } else {
      --count[0];
      --count[1];
    }
  }
  int exact[2] = {};
  for (std::size_t i = 1; i + 1 < window.size(); ++i) {
    if (!betweenLetters(window, i)) continue;
    exact[0] += count[0] > 0 && window[i].code == slot[0];
    exact[1] += count[1] > 0 && window[i].code == slot[1];
  }
  Separators separators;
  for (int k = 0; k < 2; ++k) {
    separators.code[k] = slot[k];
    separators.known[k] = exact[k] >= 2;
  }
  return separators;
}

Class classify(const Glyph& glyph, const Separators& separators) {
  switch (glyph.kind) {
    case Glyph::Kind::kLower:
    case Glyph::Kind::kUpper:
    case Glyph::Kind::kOther: return Class::kLetter;
    case Glyph::Kind::kDigit: return Class::kDigit;
    case Glyph::Kind::kSymbol:
      return glyph.ch == ' ' || glyph.ch == '\n' ? Class::kSeparator : Class::kPunctuation;
    case Glyph::Kind::kUnknown: break;
  }
  return separators.holds(glyph.code) ? Class::kSeparator : Class::kUnknown;
}

// The run of letters being read, weighed when it ends: its length when the window holds all of
// it, its letter case, its vowels, and the capital it may start with.
struct Word {
  std::size_t length = 0;
  std::size_t upper = 0;
  bool firstUpper = false;
  bool vowel = false;
  bool latin = true;
  bool whole = false;      // it began after a unit of the window that is no letter
  bool startsHit = false;  // its first letter is the hit's
  char32_t first = 0;

  void begin(bool cut, bool inHit) {
    whole = !cut;
    startsHit = inHit;
  }
  void add(const Glyph& glyph) {
    const char32_t folded = glyph.ch | 0x20;
    if (length == 0) {
      first = glyph.ch;
      firstUpper = glyph.kind == Glyph::Kind::kUpper;
    }
    ++length;
    upper += glyph.kind == Glyph::Kind::kUpper;
    latin = latin && glyph.kind != Glyph::Kind::kOther;
    vowel = vowel || folded == 'a' || folded == 'e' || folded == 'i' || folded == 'o' ||
            folded == 'u' || folded == 'y';
  }
  std::int32_t weight(bool ended) const {
    std::int32_t w = 0;
    const bool mixed = upper > 0 && upper < length && !(firstUpper && upper == 1);
    if (mixed) w += kMixedCaseDebit;
    // A capital in front of a word is what tells the right AutoCaps table from one that reads
    // lower case under the wildcard.
    if (firstUpper && !mixed) w += startsHit ? kHitCapitalStart : kCapitalStart;
    if (whole && ended) {
      w += lengthWeight(length, first);
      if (latin && length >= 2 && !vowel) w += kNoVowelDebit;
    } else if (length > kLongestWeighed) {
      w += kLengthWeight[kLongestWeighed];
    }
    return w;
  }
};

}  // namespace

std::int32_t textScore(std::span<const Glyph> window, std::size_t hitBegin, std::size_t hitEnd) {
  const Separators separators = findSeparators(window);
  std::int32_t score = 0;
  Class before = Class::kUnknown;
  Word word;
  for (std::size_t i = 0; i < window.size(); ++i) {
    const Glyph& glyph = window[i];
    const Class now = classify(glyph, separators);
    std::int32_t credit = 0;
    switch (now) {
      case Class::kLetter: credit = letterWeight(glyph); break;
      case Class::kDigit: credit = kDigitWeight; break;
      case Class::kPunctuation: credit = kPunctuationWeight; break;
      case Class::kSeparator:
        credit = before == Class::kLetter ? kSeparatorAfterWord : kSeparatorElsewhere;
        break;
      case Class::kUnknown: credit = kUnknownWeight; break;
    }
    // Fills, tile numbers and graphics, one unit apart or two (tilemaps, interleaved planes).
    const std::uint32_t code = glyph.code;
    if (i >= 2) {
      const std::uint32_t p1 = window[i - 1].code, p2 = window[i - 2].code;
      if ((code == p1 && p1 == p2) || (code == p1 + 1 && p1 == p2 + 1)) credit = kRunDebit;
    }
    if (i >= 4) {
      const std::uint32_t p2 = window[i - 2].code, p4 = window[i - 4].code;
      if ((code == p2 && p2 == p4) || (code == p2 + 1 && p2 == p4 + 1)) credit = kRunDebit;
    }
    if (i < hitBegin || i >= hitEnd) score += credit;

    if (now == Class::kLetter) {
      if (word.length == 0) word.begin(i == 0, i >= hitBegin && i < hitEnd);
      word.add(glyph);
    } else {
      if (word.length > 0) score += word.weight(true);
      word = Word();
    }
    before = now;
  }
  if (word.length > 0) score += word.weight(false);
  return score;
}

}  // namespace quorvel
