// UTF-8 as this tool reads and writes it: strict decoding of whole texts, encoding of code points,
// and the number of terminal columns a character takes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

// The byte-order mark that text files in UTF-8 may start with.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// `text` without a byte-order mark at its start.
inline std::string_view withoutByteOrderMark(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  return text;
}

// Whether `text` is strict UTF-8: no overlong forms, no surrogates (U+D800 to U+DFFF), nothing
// above U+10FFFF and no sequence cut short. When it is not, `*badOffset` (if given) is the byte
// offset where the first bad sequence starts.
bool isValidUtf8(std::string_view text, std::size_t* badOffset = nullptr);

// The code points of `text`, or none when it is not strict UTF-8 (as isValidUtf8 says, with the
// same `*badOffset`).
std::optional<std::u32string> decodeUtf8(std::string_view text, std::size_t* badOffset = nullptr);

// The UTF-8 form of `c`; a surrogate or a value above U+10FFFF, which have none, is written as
// U+FFFD, the replacement character.
std::string encodeUtf8(char32_t c);
// The same, added to the end of `bytes`.
void appendUtf8(std::string& bytes, char32_t c);
// The same, written at `out`, which has room for 4 bytes; returns the end.
char* writeUtf8(char* out, char32_t c);

// The columns `c` takes on a terminal: 2 for the East Asian Wide and Fullwidth characters of
// Unicode (CJK, kana, Hangul, fullwidth forms, emoji shown as pictures), 0 for combining marks
// and variation selectors, 1 for everything else.
int displayColumns(char32_t c);

}  // namespace quorvel
