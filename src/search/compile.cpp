// The search string: a plain word of at most 30 characters, each a literal or the wildcard (or a
// table entry, in a spelling of it), or with "-phrase", "-alphabet" or "-anyorder" the characters
// of the class rule.
#include "search/compile.h"

#include <algorithm>
#include <cstring>

#include "search/phrase.h"
#include "search/stringchecks.h"

namespace quorvel {
namespace {

bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }

// The neighbour rule's search: literal cells, and the classes the first literal and the AutoCaps
// letter reveal.
Result<Search, UserError> compileWord(const SearchRequest& request, Notices& notices) {
  // An argument holds no NUL, so its C string is the whole argument.
  const std::string text = request.text.substr(
      0, std::min(std::strlen(request.text.c_str()), kMaxSearchLength));
  QUORVEL_TRY(checkLength(text.size(), notices));
  for (std::size_t k = 0; k + 1 < text.size(); ++k) {
    const char a = text[k];
    const char b = text[k + 1];
    if ((isUpper(a) && isLower(b)) || (isLower(a) && isUpper(b))) {
      notices.push_back(Warning{"Mixing cases may yield inaccurate results."});
      break;
    }
  }
  const std::size_t leadingWildcards = text.find_first_not_of(kWildcard);
  if (leadingWildcards == 0 && request.autoCaps) notices.push_back(noAutoCapsWildcard());

  return wordSpelling(text, {}, request.unit, request.autoCaps, request.pins);
}

}  // namespace

Search wordSearch(std::string_view text, UnitLayout unit, std::optional<char> autoCaps) {
  return wordSpelling(text, {}, unit, autoCaps, {});
}

Search wordSpelling(std::string_view text, std::span<const Piece> pieces, UnitLayout unit,
                    std::optional<char> autoCaps, const Pins& pins) {
  const std::size_t leadingWildcards = text.find_first_not_of(kWildcard);
  Search search;
  search.unit = unit;
  search.rule = SearchRule::kNeighbours;
  // A plain word's characters are bytes: ASCII ones can be a table's characters.
  auto pinned = [&](char32_t c) -> std::optional<std::uint32_t> {
    const auto pin = pins.find(c);
    if (pin == pins.end()) return std::nullopt;
    return pin->second;
  };
  std::optional<std::size_t> firstLiteral;
  std::size_t at = 0;
  auto addCharacter = [&](char c) {
    Cell cell;
    cell.kind = c == kWildcard ? CellKind::kWildcard : CellKind::kLiteral;
    cell.value = static_cast<signed char>(c);
    if (cell.kind == CellKind::kLiteral) {
      if (cell.value >= 0) cell.pin = pinned(static_cast<char32_t>(cell.value));
      if (!firstLiteral) firstLiteral = search.cells.size();
    }
    search.cells.push_back(cell);
  };
  if (pieces.empty()) {
    for (const char c : text) addCharacter(c);
  }
  for (const Piece& piece : pieces) {
    if (piece.word == nullptr) {
      addCharacter(text[at++]);
      continue;
    }
    const std::vector<std::uint32_t>& units = piece.word->units;
    for (std::size_t i = 0; i < units.size(); ++i) {
      Cell cell;
      cell.kind = CellKind::kEntry;
      cell.pin = units[i];
      if (i == 0) {
        cell.text = piece.word->text;
        cell.entryCells = units.size();
      }
      search.cells.push_back(cell);
    }
    at += piece.characters;
  }
  if (firstLiteral) {
    // The first literal, walked back with its unit to 'A' or 'a': the character is 8-bit and
    // wraps, so the walk ends for any character.
    unsigned char first = static_cast<unsigned char>(search.cells[*firstLiteral].value);
    std::int64_t steps = 0;
    for (; first != 'A' && first != 'a'; --first) ++steps;
    CharClass searched = latinLetters(static_cast<char>(first));
    searched.anchorCell = *firstLiteral;
    searched.anchorIndex = steps;
    search.classes.push_back(searched);
  }
  if (autoCaps && leadingWildcards != 0 && leadingWildcards != std::string::npos) {
    // The unit under the last leading wildcard is the AutoCaps letter, a capital at the code a
    // given table has for it. Leading wildcards come before any table entry.
    CharClass capitals = latinLetters('A');
    capitals.anchorCell = leadingWildcards - 1;
    capitals.anchorIndex = *autoCaps - 'A';
    search.classes.push_back(capitals);
    search.cells[leadingWildcards - 1].pin = pinned(static_cast<char32_t>(*autoCaps));
  }
  return search;
}

Result<Search, UserError> compileSearch(const SearchRequest& request, Notices& notices) {
  if (!request.phrase && request.alphabets.empty() && !request.anyOrder) {
    return compileWord(request, notices);
  }
  return classSearch(request, notices);
}

}  // namespace quorvel
