// The table that one hit implies: where each class of the search starts in that hit, the codes of
// its symbols, and from them the table file's lines and the reading of any code. The table file,
// the previews of "-all" and the ranking all read hits through this one unit.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "search.h"
#include "tablefile.h"

namespace quorvel {

inline constexpr std::size_t kMaxClasses = 8;

// Where the classes of a search start in one hit (the code of index 0, which may lie outside
// the unit's range) and the codes under its symbols. Only the entries of the search's classes
// and symbols are set: compare bases with sameBasis. (Nothing is zeroed, as a basis is made for
// every hit a list prints.)
struct HitBasis {
  std::array<std::int64_t, kMaxClasses> starts;
  std::array<std::uint32_t, kMaxCells> symbolCodes;
};

// The basis of the hit whose bytes start at `hit`.
HitBasis hitBasis(const Search& search, const std::uint8_t* hit);

// Whether two bases of `search` read every code alike: the starts of its classes and the codes
// of its symbols are the same.
bool sameBasis(const Search& search, const HitBasis& a, const HitBasis& b);

// A unit as the hit's table reads it.
struct Glyph {
  enum class Kind : std::uint8_t { kUnknown, kLower, kUpper, kDigit, kSymbol, kOther };
  Kind kind = Kind::kUnknown;
  char32_t ch = 0;          // the character, when the kind is not kUnknown
  std::uint32_t code = 0;   // the unit's value
};

// What `code` stands for in the hit: symbols first, then the classes in their order.
Glyph readCode(const Search& search, const HitBasis& basis, std::uint32_t code);

// The glyphs of the 256 byte values under one basis, as readCode gives them. Neighbouring hits
// mostly imply the same table, so the glyphs are made again only when the basis changes, and
// then at the cost of the members and symbols of the search, not of 256 readings.
class ByteGlyphs {
 public:
  ByteGlyphs();

  // Makes the glyphs for `basis` unless they are the ones made last; whether it made them.
  bool readWith(const Search& search, const HitBasis& basis);
  const Glyph& operator[](std::uint8_t byte) const { return glyphs_[byte]; }

 private:
  // Puts `glyph` at its code, noting the code so that the next basis can clear it.
  void put(const Glyph& glyph);

  bool made_ = false;
  HitBasis basis_;
  std::array<Glyph, 256> glyphs_;
  std::array<std::uint8_t, 256> set_;  // the codes that are not undecoded, set_[0, setCount_)
  std::size_t setCount_ = 0;
  std::array<bool, 256> isSet_{};
};

// The lines of the hit's table in the order the file holds them. Under the neighbour rule: one
// block of 26 per class, the blocks by their starting code (the first class first on equal
// ones), codes wrapping after FF in bytes; otherwise every member of every revealed class and
// every symbol, one line per code (the first in precedence wins), sorted by code. Codes outside
// the unit's range and control characters get no line.
std::vector<CodeLine> impliedLines(const Search& search, const HitBasis& basis);

}  // namespace quorvel
