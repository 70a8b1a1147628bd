// The unit of the kana model each character is; the figures of the model are in
// kanatext-figures.cpp.
#include "rank/kanatext.h"

#include <array>

namespace quorvel {
namespace {

constexpr char32_t kFirstKana = U'ぁ';  // U+3041; the katakana lie 0x60 above the hiragana

// For each hiragana from ぁ to ゖ: its unit.
constexpr std::array<std::uint8_t, 0x56> makeUnits() {
  constexpr char32_t gojuon[] =
      U"あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわを"
      U"ん";
  constexpr char32_t small[] = U"ぁぃぅぇぉっゃゅょゎ";
  constexpr char32_t voiced[] = U"がぎぐげござじずぜぞだぢづでどばびぶべぼぱぴぷぺぽゔ";
  constexpr char32_t bases[] = U"かきくけこさしすせそたちつてとはひふへほはひふへほう";
  std::array<std::uint8_t, 0x56> units{};
  for (auto& unit : units) unit = kNotKana;
  for (std::uint8_t i = 0; i < 46; ++i) units[gojuon[i] - kFirstKana] = i;
  for (std::uint8_t i = 0; i < 10; ++i) units[small[i] - kFirstKana] = 46 + i;
  for (std::size_t i = 0; voiced[i] != 0; ++i) {
    units[voiced[i] - kFirstKana] = units[bases[i] - kFirstKana];
  }
  units[U'ゐ' - kFirstKana] = units[U'い' - kFirstKana];
  units[U'ゑ' - kFirstKana] = units[U'え' - kFirstKana];
  units[U'ゕ' - kFirstKana] = units[U'か' - kFirstKana];
  units[U'ゖ' - kFirstKana] = units[U'け' - kFirstKana];
  return units;
}

constexpr std::array<std::uint8_t, 0x56> kUnits = makeUnits();

}  // namespace

std::uint8_t kanaUnit(char32_t c) {
  if (c >= U'ァ' && c <= U'ヶ') c -= 0x60;
  if (c >= kFirstKana && c < kFirstKana + kUnits.size()) return kUnits[c - kFirstKana];
  if (c == U'ヷ') return kanaUnit(U'わ');
  if (c == U'ヸ') return kanaUnit(U'い');
  if (c == U'ヹ') return kanaUnit(U'え');
  if (c == U'ヺ') return kanaUnit(U'を');
  if (c == U'゛' || c == U'\u3099') return 56;
  if (c == U'゜' || c == U'\u309A') return 57;
  if (c == U'ー') return 58;
  return kNotKana;
}

}  // namespace quorvel
