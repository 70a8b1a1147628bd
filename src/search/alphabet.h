// Character orders for relative search beyond ASCII: the built-in kana orders, and orders read
// from a UTF-8 text file (the characters in turn) or a .tbl table (each character at its code).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/message.h"
#include "util/result.h"
#include "util/unit.h"

namespace quorvel {

// An ordered set of characters: each member has an index, and members' codes differ as their
// indices do. Indices need not be contiguous (a .tbl order has gaps).
struct CharOrder {
  CharOrder() = default;
  // `members` must rise strictly by index and hold each character once.
  CharOrder(std::string name, std::vector<std::pair<std::uint32_t, char32_t>> members);

  std::string name;                                         // as given on the command line
  std::vector<std::pair<std::uint32_t, char32_t>> members;  // (index, character), by rising index

  // The index of `c`, or none when it is not a member. Looks in a copy of the members sorted by
  // character, made by the constructor: change `members` only by making a new order.
  std::optional<std::uint32_t> indexOf(char32_t c) const;

 private:
  std::vector<std::pair<char32_t, std::uint32_t>> byCharacter_;
};

// The largest alphabet file loadOrder reads.
constexpr std::size_t kMaxAlphabetFileBytes = 1024 * 1024;

// The built-in order called `name`, or none when it is not a built-in name:
//   hiragana, katakana            the 46 letters in gojūon order, あいうえお … わをん
//   hiragana-0201, katakana-0201  the same 45 without を/ヲ, as JIS X 0201 orders its katakana
//   hiragana-jis                  U+3041 to U+3093 (ぁ … ん, 83 characters) in code order
//   katakana-jis                  U+30A1 to U+30F6 (ァ … ヶ, 86 characters) in code order
// Indices are 0, 1, 2, ...
std::optional<CharOrder> builtinOrder(std::string_view name);

// VALUE is a built-in name, or else a path: a name ending in ".tbl" (in either case) is read as a
// table (orderFromTable), any other file as UTF-8 text (orderFromText). `unit` is the unit a .tbl
// key must be. A file over kMaxAlphabetFileBytes is a user error; one that cannot be opened or
// read a system error with the path as its prefix.
Result<CharOrder, Failure> loadOrder(const std::string& value, UnitLayout unit);

// The order that the UTF-8 text `bytes` spells: its characters in turn, one index each from 0,
// with line ends (LF, CR) and a leading byte-order mark left out.
Result<CharOrder, UserError> orderFromText(std::string_view name, std::string_view bytes);

// The order a .tbl table gives: each entry "HEX=c" whose text is exactly one character puts c at
// the index its key spells as one `unit`. Other lines are left out.
Result<CharOrder, UserError> orderFromTable(std::string_view name, std::string_view bytes,
                                            UnitLayout unit);

}  // namespace quorvel
