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

}  // namespace quorvel
