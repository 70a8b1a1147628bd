// Voiced kana taken apart into base and mark, by two lists of hiragana read side by side;
// katakana lie 0x60 above their hiragana.
#include "search/kana.h"

#include <string_view>

namespace quorvel {
namespace {

// The voiced hiragana and, at the same place, their bases.
constexpr std::u32string_view kVoiced = U"がぎぐげござじずぜぞだぢづでどばびぶべぼゔ";
constexpr std::u32string_view kVoicedBases = U"かきくけこさしすせそたちつてとはひふへほう";
static_assert(kVoiced.size() == kVoicedBases.size());

// The semi-voiced hiragana and their bases.
constexpr std::u32string_view kSemiVoiced = U"ぱぴぷぺぽ";
constexpr std::u32string_view kSemiVoicedBases = U"はひふへほ";
static_assert(kSemiVoiced.size() == kSemiVoicedBases.size());

constexpr char32_t kKatakanaOffset = U'ア' - U'あ';

using Split = std::pair<char32_t, char32_t>;

}  // namespace

std::optional<std::pair<char32_t, char32_t>> splitVoiced(char32_t c) {
  // ヷヸヹヺ have no hiragana; their bases ワヰヱヲ lie 8 below them.
  if (c >= U'ヷ' && c <= U'ヺ') return Split(c - 8, kVoicedMark);
  const char32_t offset = c >= U'ァ' && c <= U'ヶ' ? kKatakanaOffset : 0;
  const char32_t hiragana = c - offset;
  if (const std::size_t at = kVoiced.find(hiragana); at != std::u32string_view::npos) {
    return Split(kVoicedBases[at] + offset, kVoicedMark);
  }
  if (const std::size_t at = kSemiVoiced.find(hiragana); at != std::u32string_view::npos) {
    return Split(kSemiVoicedBases[at] + offset, kSemiVoicedMark);
  }
  return std::nullopt;
}

bool isVoicingMark(char32_t c) { return c >= U'\u3099' && c <= U'\u309C'; }

char32_t spacingMark(char32_t c) {
  if (c == U'\u3099') return kVoicedMark;
  if (c == U'\u309A') return kSemiVoicedMark;
  return c;
}

char32_t combiningMark(char32_t c) {
  if (c == kVoicedMark) return U'\u3099';
  if (c == kSemiVoicedMark) return U'\u309A';
  return c;
}

}  // namespace quorvel
