// What to look for, independent of the command line it came from: one cell per unit of an
// occurrence, the character classes whose codes a hit reveals, and the unit the ROM is read in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "util/unit.h"

namespace quorvel {

inline constexpr char kWildcard = '*';
inline constexpr std::size_t kMaxSearchLength = 30;  // characters of a plain word
inline constexpr std::size_t kMaxCells = 64;         // cells of any search
inline constexpr std::size_t kMaxSpellings = 256;    // spellings of one string through a table

// kEntry: a unit of the key of a table entry that stands for several characters of the string
// ("A0=th"), in a spelling of the string through the table (spellings.h). Its cells are pinned to
// the key's units; the first holds the entry's text and the number of cells the key spans.
enum class CellKind : std::uint8_t { kWildcard, kLiteral, kMember, kSymbol, kEntry };

struct Cell {
  CellKind kind = CellKind::kWildcard;
  // kLiteral: the character as a signed 8-bit value; kMember: its index in its class;
  // kSymbol: the symbol's number in Search::symbols.
  std::int64_t value = 0;
  std::size_t group = 0;              // kMember: the class's number in Search::classes
  std::optional<std::uint32_t> pin;   // the code a given table fixes for this cell
  std::string text;                   // the character as the report shows it (class rule), or
                                      // the text of the entry whose first cell this is
  std::size_t entryCells = 0;         // kEntry: on the entry's first cell, the cells of its key;
                                      // 0 on the others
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

// How the cells of a search are compared, and how a hit's table is laid out.
enum class SearchRule : std::uint8_t {
  // A plain word: each cell a literal character, and two neighbouring literals match when their
  // units differ as the characters do (in a spelling, literals with only table entries between
  // them count as neighbours; a wildcard parts them). The table holds a block of letters for
  // each class, the blocks in the order of their codes, codes wrapping after FF in bytes.
  kNeighbours,
  // Phrases and other alphabets: each cell a member of a class, a symbol or a wildcard. The units
  // of any two members of one class differ as their indices do, equal symbols have equal units,
  // and different symbols, or a symbol and a member, have different units. The table holds one
  // line a code, sorted by code. ("-anyorder" is this rule with every character a symbol.)
  kClasses,
};

// The characters a given table fixes to one code each: a cell of one of them must have it.
using Pins = std::map<char32_t, std::uint32_t>;

struct Search {
  UnitLayout unit;
  SearchRule rule = SearchRule::kNeighbours;
  std::vector<Cell> cells;
  // The classes in the order a code that two of them would share goes to: the first wins.
  std::vector<CharClass> classes;
  std::vector<char32_t> symbols;  // by number; their codes win over every class
};

// The 26 letters from `first` ('A' or 'a'), indices 0 to 25.
CharClass latinLetters(char first);

}  // namespace quorvel
