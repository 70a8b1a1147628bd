// The table that one hit implies: where each class of the search starts in that hit, the codes of
// its symbols, and from them the table file's lines and the reading of any code. The table file,
// the previews of "-all" and the ranking all read hits through this one unit.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "search/search.h"
#include "table/tablefile.h"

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
  char32_t ch = 0;         // the character, when the kind is not kUnknown
  std::uint32_t code = 0;  // the unit's value
};

// Whether the hit's table puts a symbol at a code that a member of a class has too: a font holds
// one character a code, so such a hit is two readings of one code, one of them wrong.
bool symbolOnMember(const Search& search, const HitBasis& basis);

// What `code` stands for in the hit: symbols first, then the classes in their order.
Glyph readCode(const Search& search, const HitBasis& basis, std::uint32_t code);

// A value for each of the 256 byte values under one hit's basis: that of the member or symbol
// readCode finds at the code, `unread` at every other. The values of the search's members and
// symbols are made once, from their glyphs; a new basis costs as many of them as lie within a
// byte, not 256 readings. Neighbouring hits mostly imply the same table, so the values are set
// again only when the basis changes.
template <class T>
class ByteReadings {
 public:
  // `valueOf(glyph)` is the value of a glyph whose code is left 0: of each member's and symbol's,
  // and of an undecoded unit.
  template <class ValueOf>
  ByteReadings(const Search& search, ValueOf valueOf);

  // Sets the values for `basis` unless they are those set last; whether it set them.
  bool readWith(const HitBasis& basis);
  const T& operator[](std::uint8_t byte) const { return values_[byte]; }

 private:
  const Search* search_;
  T unread_;
  std::vector<std::vector<T>> members_;  // by class, in the order of its members
  std::vector<T> symbols_;
  bool made_ = false;
  HitBasis basis_;
  std::array<T, 256> values_;
  // The codes set since the values were last cleared, set_[0, setCount_), some maybe more than
  // once: room for every member of every class and every symbol within a byte.
  std::array<std::uint8_t, kMaxClasses * 256 + kMaxCells> set_;
  std::size_t setCount_ = 0;
};

// The glyphs of the 256 byte values under one basis, as readCode gives them.
class ByteGlyphs {
 public:
  explicit ByteGlyphs(const Search& search)
      : readings_(search, [](const Glyph& glyph) { return glyph; }) {}

  // Makes the glyphs for `basis` unless they are the ones made last; whether it made them.
  bool readWith(const HitBasis& basis) { return readings_.readWith(basis); }
  Glyph operator[](std::uint8_t byte) const {
    Glyph glyph = readings_[byte];
    glyph.code = byte;
    return glyph;
  }

 private:
  ByteReadings<Glyph> readings_;
};
// The lines of the hit's table in the order the file holds them. Under the neighbour rule: one
// block of 26 per class, the blocks by their starting code (the first class first on equal
// ones), codes wrapping after FF in bytes; otherwise every member of every revealed class and
// every symbol, one line per code (the first in precedence wins), sorted by code. Codes outside
// the unit's range and control characters get no line.
std::vector<CodeLine> impliedLines(const Search& search, const HitBasis& basis);

// The kind of glyph a member of a class of `kind` reads as.
Glyph::Kind glyphKind(ClassKind kind);

template <class T>
template <class ValueOf>
ByteReadings<T>::ByteReadings(const Search& search, ValueOf valueOf)
    : search_(&search), unread_(valueOf(Glyph{})) {
  for (std::size_t k = 0; k < search.classes.size() && k < kMaxClasses; ++k) {
    const CharClass& charClass = search.classes[k];
    std::vector<T>& values = members_.emplace_back();
    for (const auto& member : charClass.members) {
      values.push_back(valueOf(Glyph{glyphKind(charClass.kind), member.second, 0}));
    }
  }
  for (const char32_t symbol : search.symbols) {
    symbols_.push_back(valueOf(Glyph{Glyph::Kind::kSymbol, symbol, 0}));
  }
  values_.fill(unread_);
}

template <class T>
bool ByteReadings<T>::readWith(const HitBasis& basis) {
  if (made_ && sameBasis(*search_, basis_, basis)) return false;
  for (std::size_t i = 0; i < setCount_; ++i) values_[set_[i]] = unread_;
  setCount_ = 0;
  auto set = [&](std::int64_t code, const T& value) {
    values_[static_cast<std::size_t>(code)] = value;
    set_[setCount_++] = static_cast<std::uint8_t>(code);
  };
  // readCode for each byte, made the other way round: every member and symbol set at its code,
  // those of least precedence first, so that the one readCode would find is set last.
  const bool wraps = search_->rule == SearchRule::kNeighbours && search_->unit.bytes == 1;
  for (std::size_t k = members_.size(); k-- > 0;) {
    const CharClass& charClass = search_->classes[k];
    if (!charClass.anchorCell) continue;
    const std::int64_t start = basis.starts[k];
    for (std::size_t m = 0; m < charClass.members.size(); ++m) {
      std::int64_t code = start + charClass.members[m].first;
      if (wraps) code &= 0xFF;
      if (code >= 0 && code < 256) set(code, members_[k][m]);
    }
  }
  for (std::size_t s = symbols_.size(); s-- > 0;) {
    const std::uint32_t code = basis.symbolCodes[s];
    if (code < 256) set(code, symbols_[s]);
  }
  // Only the entries of the search's classes and symbols: the basis is copied for every hit.
  std::copy_n(basis.starts.begin(), members_.size(), basis_.starts.begin());
  std::copy_n(basis.symbolCodes.begin(), std::min(symbols_.size(), kMaxCells),
              basis_.symbolCodes.begin());
  made_ = true;
  return true;
}

}  // namespace quorvel
