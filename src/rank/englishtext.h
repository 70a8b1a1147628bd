// What the text score knows of English letters in pairs: how much more often English writes each
// letter after another, first in a word, second after a word's first or last, than a jumble of
// its letters does (figures measured as englishtext-figures.cpp says).
#pragma once

#include <cstdint>

namespace quorvel {

// The classes of a unit for its pairs: a Latin letter a to z (either case), a boundary (a blank, a
// symbol, a digit, a separator learnt between words), or a code the hit's table does not read
// (or a letter of another class), of which nothing is known.
inline constexpr std::uint8_t kPairBoundary = 26;
inline constexpr std::uint8_t kPairUnread = 27;
inline constexpr std::uint8_t kPairClasses = 28;

// What a unit follows: the class of the unit before, or kWordStart + a letter for a letter
// first in a word (after a boundary), whose next letter English picks otherwise (ks, pv hardly
// ever).
inline constexpr std::uint8_t kWordStart = kPairClasses;
inline constexpr std::uint8_t kPairContexts = kPairClasses + 26;

// kLetterPairs[before][unit]: the evidence, in eighths of a bit, that `unit` after `before` is
// English rather than a jumble of its letters; 0 where either is kPairUnread, and for two
// boundaries.
extern const std::int8_t kLetterPairs[kPairContexts][kPairClasses];

}  // namespace quorvel
