// What the text score knows of English letters in pairs: how much more often English writes each
// letter after another, first in a word or last, than a jumble of its letters does (figures
// measured as englishtext-figures.cpp says).
#pragma once

#include <cstdint>

namespace quorvel {

// The classes of a unit for its pairs: a Latin letter a to z (either case), a boundary (a blank, a
// symbol, a digit, a separator learnt between words), or a code the hit's table does not read
// (or a letter of another class), of which nothing is known.
inline constexpr std::uint8_t kPairBoundary = 26;
inline constexpr std::uint8_t kPairUnread = 27;
inline constexpr std::uint8_t kPairClasses = 28;

// kLetterPairs[before][unit]: the evidence, in eighths of a bit, that `unit` after `before` is
// English rather than a jumble of its letters; 0 where either is kPairUnread, and for two
// boundaries.
extern const std::int8_t kLetterPairs[kPairClasses][kPairClasses];

}  // namespace quorvel
