// What the text score knows of Japanese written in kana: the unit of its model each kana is, and
// how much more often each unit follows another, or ends a run, in Japanese than in a jumble of
// kana (figures measured as kanatext-figures.cpp says).
#pragma once

#include <cstdint>

namespace quorvel {

// The units: the 46 kana of the gojūon order, then the small ぁぃぅぇぉっゃゅょゎ, the marks
// ゛ and ゜, and ー; hiragana and katakana alike. A boundary (a blank, punctuation, a code the
// hit's table does not read) stands before the first unit of a run.
inline constexpr std::uint8_t kKanaUnits = 59;
inline constexpr std::uint8_t kKanaBoundary = kKanaUnits;
inline constexpr std::uint8_t kKanaAfterUnknown = kKanaUnits + 1;
inline constexpr std::uint8_t kNotKana = 0xFF;

// The unit `c` is: a kana of either script, a mark in either form, ー; kNotKana for any other
// character. A voiced kana, which 8-bit fonts store as its base and its mark, is its base (the
// mark follows it as a unit of its own where the table reads one).
std::uint8_t kanaUnit(char32_t c);

// The evidence, in eighths of a bit, that `unit` after `before` (a unit or kKanaBoundary) is
// Japanese rather than a jumble of kana; and that a run ends after `unit`.
std::int32_t kanaFollows(std::uint8_t before, std::uint8_t unit);
std::int32_t kanaEnds(std::uint8_t unit);

}  // namespace quorvel
