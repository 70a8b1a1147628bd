// Fixtures for ranking hits by how much they read as text: ROM-like bytes from a fixed seed with
// the English lines of rankscript.cpp inserted at a few places, in one of several encodings.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// The English lines, each ending in '\n': letters, digits, spaces and the symbols of
// kScriptSymbols.
std::string_view rankScript();

inline constexpr std::string_view kScriptSymbols = "!\"'(),-.:;?";

// How a game might store the script: units of one or two bytes, the codes of 'A', 'a' and '0'
// (each followed by the rest of its class in order), of the space, of the line end, and of the
// symbols of kScriptSymbols in their order.
struct TextEncoding {
  const char* name;
  unsigned unitBytes;  // 1 or 2
  bool bigEndian;      // for 2-byte units
  std::uint16_t upperA;
  std::uint16_t lowerA;
  std::uint16_t digit0;
  std::uint16_t space;
  std::uint16_t lineEnd;
  std::array<std::uint16_t, kScriptSymbols.size()> symbols;
};

// ASCII; 'A'=00 'a'=1A; 'a' below 'A' with the space at 00; 'A'=80 with the space at FF; digits
// from 00 and letters from 0A; and three of 16-bit units, little- and big-endian.
std::span<const TextEncoding> textEncodings();

// One run of the script inside a fixture: the characters `text` (lines ending in '\n'), stored
// from byte offset `begin` on, one unit a character.
struct TextRegion {
  std::size_t begin = 0;
  std::string text;
};

struct RankFixture {
  std::vector<std::uint8_t> bytes;
  std::vector<TextRegion> regions;  // by rising offset, apart from each other
};

// `size` bytes of ROM-like filler (runs of 00 and FF, rising tile numbers, random bytes, code,
// 4bpp tiles, pointer tables, tilemaps, tables of records) with the whole script cut into
// `regionCount` runs of lines, each written in `encoding` at a place chosen from `seed`.
RankFixture makeRankFixture(const TextEncoding& encoding, std::uint64_t seed, std::size_t size,
                            std::size_t regionCount);

// `size` bytes of that filler alone.
std::vector<std::uint8_t> romLikeFiller(std::uint64_t seed, std::size_t size);

// What makeRankFixture makes, with letter soup in it: tile-like data whose units take 4 to 8
// codes of a span of 16 that lies on the letters of `encoding`, of one case a block (lower, upper,
// or reaching from one into what lies past it), in blocks that take about a tenth of the filler
// and directly before and after each run of the script, as graphics lie beside text in a game.
RankFixture makeSoupFixture(const TextEncoding& encoding, std::uint64_t seed, std::size_t size,
                            std::size_t regionCount);

// The kana lines of a small role-playing game (menus, item names, battle and shop messages, signs,
// dialogue), in UTF-8, each ending in '\n', words between blanks, with the punctuation, full-width
// digits and letters that 8-bit Japanese games print.
std::string_view rankKanaScript();

// How an 8-bit game might store the kana script: a code for each character it stores, a voiced
// kana stored as its base kana and the mark ゛ or ゜; with `katakanaOnly` every hiragana is stored
// as its katakana, as in fonts of JIS X 0201.
struct KanaEncoding {
  const char* name;
  bool katakanaOnly;
  std::vector<std::pair<char32_t, std::uint8_t>> codes;
  std::uint8_t pad;  // what fills an item name out to its record
};

// JIS X 0201 katakana; hiragana and katakana in gojūon order from 00 with the marks after them;
// and from 10 with the blank at 00 and the marks further on.
std::span<const KanaEncoding> kanaEncodings();

// The characters `text` is stored as: voiced kana split, and katakana alone with `katakanaOnly`.
std::u32string storedKana(std::u32string_view text, bool katakanaOnly);

// One run of kana text in a fixture: `units` (the stored characters), one byte each from `begin`.
struct KanaRegion {
  std::size_t begin = 0;
  std::u32string units;
};

struct KanaFixture {
  std::vector<std::uint8_t> bytes;
  std::vector<KanaRegion> regions;  // by rising offset, apart from each other
};

// `size` bytes of filler with the kana script cut into `regionCount` runs of lines, and one table
// of the item names, each padded to a record of 12 bytes with its price, written in `encoding` at
// places chosen from `seed`.
KanaFixture makeKanaFixture(const KanaEncoding& encoding, std::uint64_t seed, std::size_t size,
                            std::size_t regionCount);

}  // namespace quorvel
