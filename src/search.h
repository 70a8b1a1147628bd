// What to look for, independent of the command line it came from: one cell per unit of an
// occurrence, the character classes whose codes a hit reveals, and the unit the ROM is read in.
//
// Two rules exist. Under the neighbour rule (a plain word) each cell is a literal character and
// two neighbouring literals match when their units differ as the characters do. Under the class
// rule (phrases, other alphabets) each cell is a member of a class, a symbol or a wildcard: the
// units of any two members of one class differ as their indices do, equal symbols have equal
// units, and different symbols, or a symbol and a member, have different units.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "unit.h"

namespace quorvel {

inline constexpr char kWildcard = '*';
inline constexpr std::size_t kMaxSearchLength = 30;  // characters of a plain word
inline constexpr std::size_t kMaxCells = 64;         // cells of any search

enum class CellKind : std::uint8_t { kWildcard, kLiteral, kMember, kSymbol };

struct Cell {
  CellKind kind = CellKind::kWildcard;
  // kLiteral: the character as a signed 8-bit value; kMember: its index in its class;
  // kSymbol: the symbol's number in Search::symbols.
  std::int64_t value = 0;
  std::size_t group = 0;              // kMember: the class's number in Search::classes
  std::optional<std::uint32_t> pin;   // the code a given table fixes for this cell
  std::string text;                   // the character as the report shows it (class rule)
};

enum class ClassKind : std::uint8_t { kLower, kUpper, kDigit, kOther };

// An ordered set of characters whose codes differ as their indices do.
struct CharClass {
  ClassKind kind = ClassKind::kLower;
  std::vector<std::pair<std::uint32_t, char32_t>> members;  // (index, character), rising index
  // The cell whose unit gives this class's start in a hit, and the index that unit stands for:
  // start = unit - anchorIndex. None when no cell of the search reveals the class.
  std::optional<std::size_t> anchorCell;
  std::int64_t anchorIndex = 0;
};

struct Search {
  UnitLayout unit;
  bool classRule = false;  // false: the neighbour rule
  std::vector<Cell> cells;
  // The classes in the order a code that two of them would share goes to: the first wins.
  std::vector<CharClass> classes;
  std::vector<char32_t> symbols;  // by number; their codes win over every class
  // Table lines: under the neighbour rule codes wrap after FF in bytes and the blocks keep their
  // letter order; otherwise each code has one line and the lines are sorted by code.
  bool legacyTable = false;
};

// The 26 letters from `first` ('A' or 'a'), indices 0 to 25.
CharClass latinLetters(char first);

}  // namespace quorvel
