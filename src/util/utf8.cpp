// Strict UTF-8 decoding and encoding, and the column widths of characters on a terminal.
//
// The decoder accepts exactly the well-formed byte sequences of the Unicode standard (its table
// "Well-Formed UTF-8 Byte Sequences"): the lead byte fixes the length and the range of the second
// byte, which is what rules out overlong forms, surrogates and values above U+10FFFF; every later
// byte is 80 to BF.
#include "util/utf8.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace quorvel {
namespace {

// One decoded sequence: its code point and its length in bytes, 0 when it is not well formed.
struct Sequence {
  char32_t c = 0;
  std::size_t length = 0;
};

Sequence sequenceAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  std::uint8_t low = 0x80;  // the range of the second byte
  std::uint8_t high = 0xBF;
  char32_t c = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // below: overlong
    if (lead == 0xED) high = 0x9F;  // above: surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // below: overlong
    if (lead == 0xF4) high = 0x8F;  // above: past U+10FFFF
  } else {
    return {};  // a continuation byte, C0, C1 or F5 to FF
  }
  if (text.size() - at < length) return {};
  for (std::size_t i = 1; i < length; ++i) {
    const std::uint8_t next = byte(i);
    if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return {};
    c = c << 6 | (next & 0x3F);
  }
  return {c, length};
}

struct Range {
  char32_t first;
  char32_t last;
};

// Whether `c` lies in one of the sorted, disjoint ranges from `begin` to `end`.
bool inRanges(const Range* begin, const Range* end, char32_t c) {
  const Range* found = std::lower_bound(
      begin, end, c, [](const Range& r, char32_t value) { return r.last < value; });
  return found != end && found->first <= c;
}

// Combining marks a relative search meets in the texts it shows, and the variation selectors.
const Range kZeroWidth[] = {
    {0x0300, 0x036F},    // combining diacritical marks
    {0x1AB0, 0x1AFF},    // combining diacritical marks extended
    {0x1DC0, 0x1DFF},    // combining diacritical marks supplement
    {0x20D0, 0x20FF},    // combining marks for symbols
    {0x3099, 0x309A},    // combining kana voiced and semi-voiced sound marks
    {0xFE00, 0xFE0F},    // variation selectors
    {0xFE20, 0xFE2F},    // combining half marks
    {0xE0100, 0xE01EF},  // variation selectors supplement
};

// The East Asian Wide (W) and Fullwidth (F) characters of Unicode 14 (UAX #11), assigned ones
// only, except planes 2 and 3, which are wide throughout. Halfwidth katakana (U+FF61 to U+FF9F)
// are not among them.
const Range kWide[] = {
    // Hangul Jamo leading consonants
    {0x1100, 0x115F},
    // symbols that are emoji shown as pictures
    {0x231A, 0x231B}, {0x2329, 0x232A}, {0x23E9, 0x23EC}, {0x23F0, 0x23F0}, {0x23F3, 0x23F3},
    {0x25FD, 0x25FE}, {0x2614, 0x2615}, {0x2648, 0x2653}, {0x267F, 0x267F}, {0x2693, 0x2693},
    {0x26A1, 0x26A1}, {0x26AA, 0x26AB}, {0x26BD, 0x26BE}, {0x26C4, 0x26C5}, {0x26CE, 0x26CE},
    {0x26D4, 0x26D4}, {0x26EA, 0x26EA}, {0x26F2, 0x26F3}, {0x26F5, 0x26F5}, {0x26FA, 0x26FA},
    {0x26FD, 0x26FD}, {0x2705, 0x2705}, {0x270A, 0x270B}, {0x2728, 0x2728}, {0x274C, 0x274C},
    {0x274E, 0x274E}, {0x2753, 0x2755}, {0x2757, 0x2757}, {0x2795, 0x2797}, {0x27B0, 0x27B0},
    {0x27BF, 0x27BF}, {0x2B1B, 0x2B1C}, {0x2B50, 0x2B50}, {0x2B55, 0x2B55},
    // CJK radicals, CJK symbols and punctuation, kana, Bopomofo, Hangul, ideographs, Yi
    {0x2E80, 0x2E99}, {0x2E9B, 0x2EF3}, {0x2F00, 0x2FD5}, {0x2FF0, 0x2FFB}, {0x3000, 0x303E},
    {0x3041, 0x3096}, {0x3099, 0x30FF}, {0x3105, 0x312F}, {0x3131, 0x318E}, {0x3190, 0x31E3},
    {0x31F0, 0x321E}, {0x3220, 0x3247}, {0x3250, 0x4DBF}, {0x4E00, 0xA48C}, {0xA490, 0xA4C6},
    {0xA960, 0xA97C}, {0xAC00, 0xD7A3}, {0xF900, 0xFA6D}, {0xFA70, 0xFAD9},
    // vertical forms, CJK compatibility forms, small form variants, fullwidth forms
    {0xFE10, 0xFE19}, {0xFE30, 0xFE52}, {0xFE54, 0xFE66}, {0xFE68, 0xFE6B}, {0xFF01, 0xFF60},
    {0xFFE0, 0xFFE6},
    // Tangut, Khitan, kana supplements, Nushu
    {0x16FE0, 0x16FE4}, {0x16FF0, 0x16FF1}, {0x17000, 0x187F7}, {0x18800, 0x18CD5},
    {0x18D00, 0x18D08}, {0x1AFF0, 0x1AFF3}, {0x1AFF5, 0x1AFFB}, {0x1AFFD, 0x1AFFE},
    {0x1B000, 0x1B122}, {0x1B150, 0x1B152}, {0x1B164, 0x1B167}, {0x1B170, 0x1B2FB},
    // tiles, enclosed characters, emoji
    {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A},
    {0x1F200, 0x1F202}, {0x1F210, 0x1F23B}, {0x1F240, 0x1F248}, {0x1F250, 0x1F251},
    {0x1F260, 0x1F265}, {0x1F300, 0x1F320}, {0x1F32D, 0x1F335}, {0x1F337, 0x1F37C},
    {0x1F37E, 0x1F393}, {0x1F3A0, 0x1F3CA}, {0x1F3CF, 0x1F3D3}, {0x1F3E0, 0x1F3F0},
    {0x1F3F4, 0x1F3F4}, {0x1F3F8, 0x1F43E}, {0x1F440, 0x1F440}, {0x1F442, 0x1F4FC},
    {0x1F4FF, 0x1F53D}, {0x1F54B, 0x1F54E}, {0x1F550, 0x1F567}, {0x1F57A, 0x1F57A},
    {0x1F595, 0x1F596}, {0x1F5A4, 0x1F5A4}, {0x1F5FB, 0x1F64F}, {0x1F680, 0x1F6C5},
    {0x1F6CC, 0x1F6CC}, {0x1F6D0, 0x1F6D2}, {0x1F6D5, 0x1F6D7}, {0x1F6DD, 0x1F6DF},
    {0x1F6EB, 0x1F6EC}, {0x1F6F4, 0x1F6FC}, {0x1F7E0, 0x1F7EB}, {0x1F7F0, 0x1F7F0},
    {0x1F90C, 0x1F93A}, {0x1F93C, 0x1F945}, {0x1F947, 0x1F9FF}, {0x1FA70, 0x1FA74},
    {0x1FA78, 0x1FA7C}, {0x1FA80, 0x1FA86}, {0x1FA90, 0x1FAAC}, {0x1FAB0, 0x1FABA},
    {0x1FAC0, 0x1FAC5}, {0x1FAD0, 0x1FAD9}, {0x1FAE0, 0x1FAE7}, {0x1FAF0, 0x1FAF6},
    // the supplementary and tertiary ideographic planes
    {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

}  // namespace

bool isValidUtf8(std::string_view text, std::size_t* badOffset) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = sequenceAt(text, at).length;
    if (length == 0) {
      if (badOffset != nullptr) *badOffset = at;
      return false;
    }
    at += length;
  }
  return true;
}

std::optional<std::u32string> decodeUtf8(std::string_view text, std::size_t* badOffset) {
  std::u32string decoded;
  decoded.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const Sequence sequence = sequenceAt(text, at);
    if (sequence.length == 0) {
      if (badOffset != nullptr) *badOffset = at;
      return std::nullopt;
    }
    decoded += sequence.c;
    at += sequence.length;
  }
  return decoded;
}

char* writeUtf8(char* out, char32_t c) {
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
  const auto put = [&](char32_t bits) { *out++ = static_cast<char>(bits); };
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    put(0xC0 | c >> 6);
    put(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    put(0xE0 | c >> 12);
    put(0x80 | (c >> 6 & 0x3F));
    put(0x80 | (c & 0x3F));
  } else {
    put(0xF0 | c >> 18);
    put(0x80 | (c >> 12 & 0x3F));
    put(0x80 | (c >> 6 & 0x3F));
    put(0x80 | (c & 0x3F));
  }
  return out;
}

void appendUtf8(std::string& bytes, char32_t c) {
  char encoded[4];
  bytes.append(encoded, writeUtf8(encoded, c));
}

std::string encodeUtf8(char32_t c) {
  std::string bytes;
  appendUtf8(bytes, c);
  return bytes;
}

int displayColumns(char32_t c) {
  if (c < 0x300) return 1;
  if (inRanges(std::begin(kZeroWidth), std::end(kZeroWidth), c)) return 0;
  if (inRanges(std::begin(kWide), std::end(kWide), c)) return 2;
  return 1;
}

}  // namespace quorvel
