// The search string: a plain word of at most 30 characters, each a literal or the wildcard, or
// with "-phrase" or "-alphabet" the characters of the class rule.
#include "compile.h"

#include <algorithm>
#include <cstring>

#include "phrase.h"
#include "stringchecks.h"

namespace quorvel {
namespace {

bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }

// The neighbour rule's search: literal cells, and the classes the first literal and the AutoCaps
// letter reveal.
std::variant<Search, UserError> compileWord(const SearchRequest& request, Notices& notices) {
  // An argument holds no NUL, so its C string is the whole argument.
  const std::string text = request.text.substr(
      0, std::min(std::strlen(request.text.c_str()), kMaxSearchLength));
  if (auto error = checkLength(text.size(), notices)) return std::move(*error);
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

  Search search = wordSearch(text, request.unit, request.autoCaps);
  // A plain word's characters are bytes: ASCII ones can be a table's characters. The wildcard
  // that stands for the AutoCaps letter is that capital.
  auto pinned = [&](char32_t c) -> std::optional<std::uint32_t> {
    const auto pin = request.pins.find(c);
    if (pin == request.pins.end()) return std::nullopt;
    return pin->second;
  };
  for (Cell& cell : search.cells) {
    if (cell.kind == CellKind::kLiteral && cell.value >= 0) {
      cell.pin = pinned(static_cast<char32_t>(cell.value));
    }
  }
  if (request.autoCaps && leadingWildcards != 0 && leadingWildcards != std::string::npos) {
    search.cells[leadingWildcards - 1].pin = pinned(static_cast<char32_t>(*request.autoCaps));
  }
  return search;
}

}  // namespace

Search wordSearch(std::string_view text, UnitLayout unit, std::optional<char> autoCaps) {
  const std::size_t leadingWildcards = text.find_first_not_of(kWildcard);
  Search search;
  search.unit = unit;
  search.rule = SearchRule::kNeighbours;
  for (char c : text) {
    Cell cell;
    cell.kind = c == kWildcard ? CellKind::kWildcard : CellKind::kLiteral;
    cell.value = static_cast<signed char>(c);
    search.cells.push_back(cell);
  }
  if (leadingWildcards != std::string::npos) {
    // The first literal, walked back with its unit to 'A' or 'a': the character is 8-bit and
    // wraps, so the walk ends for any character.
    unsigned char first = static_cast<unsigned char>(text[leadingWildcards]);
    std::int64_t steps = 0;
    for (; first != 'A' && first != 'a'; --first) ++steps;
    CharClass searched = latinLetters(static_cast<char>(first));
    searched.anchorCell = leadingWildcards;
    searched.anchorIndex = steps;
    search.classes.push_back(searched);
  }
  if (autoCaps && leadingWildcards != 0 && leadingWildcards != std::string::npos) {
    // The unit under the last leading wildcard is the AutoCaps letter.
    CharClass capitals = latinLetters('A');
    capitals.anchorCell = leadingWildcards - 1;
    capitals.anchorIndex = *autoCaps - 'A';
    search.classes.push_back(capitals);
  }
  return search;
}

std::variant<Search, UserError> compileSearch(const SearchRequest& request, Notices& notices) {
  if (!request.phrase && request.alphabets.empty()) return compileWord(request, notices);
  return classSearch(request, notices);
}

}  // namespace quorvel
