// The voiced and semi-voiced sound marks of kana: which kana are a base kana with a mark, and the
// one form a mark is compared and written in.
#pragma once

#include <optional>
#include <utility>

namespace quorvel {

constexpr char32_t kVoicedMark = U'\u309B';      // ゛
constexpr char32_t kSemiVoicedMark = U'\u309C';  // ゜

// The base kana and mark of a voiced or semi-voiced kana (が → か, ゛; ぱ → は, ゜; ゔ → う, ゛;
// ガ..., ヴ → ウ, ゛; ヷヸヹヺ → ワヰヱヲ, ゛), or none. The mark is given as the spacing
// mark U+309B or U+309C.
std::optional<std::pair<char32_t, char32_t>> splitVoiced(char32_t c);

// The marks that are symbols in every mode: U+309B, U+309C and the combining U+3099, U+309A.
bool isVoicingMark(char32_t c);

// The one form a mark is compared and written as: U+3099 → U+309B, U+309A → U+309C, others
// unchanged.
char32_t spacingMark(char32_t c);

// The combining form of a spacing mark: U+309B → U+3099, U+309C → U+309A, others unchanged.
char32_t combiningMark(char32_t c);

}  // namespace quorvel
