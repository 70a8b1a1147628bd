// The search string: a plain word of at most 30 characters, each a literal or the wildcard, or
// with "-phrase" or "-alphabet" the characters of the class rule.
#include "prepare.h"

#include <algorithm>
#include <cstring>

#include "phrase.h"
#include "utf8.h"

namespace quorvel {
namespace {

bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }

// The neighbour rule's search: literal cells, and the classes the first literal and the AutoCaps
// letter reveal.
std::variant<Search, Failure> prepareWord(const Options& options, const Pins& pins,
                                          std::string& messages) {
  // The argument holds no NUL, so its C string is the whole argument.
  const std::string text = options.text.substr(0, std::min(std::strlen(options.text.c_str()),
                                                           kMaxSearchLength));
  if (text.size() < 2) {
    return UserError{"Error: At least two characters are required for a relative search.\n"};
  }
  if (text.size() <= 4) {
    messages += "Warning: For accuracy, the search string should be at least 5 characters.\n";
  }
  for (std::size_t k = 0; k + 1 < text.size(); ++k) {
    const char a = text[k];
    const char b = text[k + 1];
    if ((isUpper(a) && isLower(b)) || (isLower(a) && isUpper(b))) {
      messages += "Warning: Mixing cases may yield inaccurate results.\n";
      break;
    }
  }
  const std::size_t leadingWildcards = text.find_first_not_of(kWildcard);
  if (leadingWildcards == 0 && options.autoCaps) {
    messages += "Error: No wildcard for AutoCaps was at the start of the string.\n";
  }

  Search search = wordSearch(text, options.unit, options.autoCaps);
  // A plain word's characters are bytes: ASCII ones can be a table's characters.
  for (Cell& cell : search.cells) {
    if (cell.kind != CellKind::kLiteral || cell.value < 0) continue;
    if (const auto pin = pins.find(static_cast<char32_t>(cell.value)); pin != pins.end()) {
      cell.pin = pin->second;
    }
  }
  return search;
}

}  // namespace

Search wordSearch(std::string_view text, UnitLayout unit, std::optional<char> autoCaps) {
  const std::size_t leadingWildcards = text.find_first_not_of(kWildcard);
  Search search;
  search.unit = unit;
  search.legacyTable = true;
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

std::variant<Search, Failure> prepareSearch(const Options& options, const Pins& pins,
                                            std::string& messages) {
  if (!options.phrase && options.alphabets.empty()) return prepareWord(options, pins, messages);
  ClassSearchRequest request;
  request.pins = pins;
  request.unit = options.unit;
  request.phrase = options.phrase;
  request.autoCaps = options.autoCaps;
  for (const std::string& value : options.alphabets) {
    auto loaded = loadOrder(value, options.unit.bytes, options.unit.bigEndian);
    if (auto* error = std::get_if<AlphabetError>(&loaded)) return UserError{error->message};
    if (auto* error = std::get_if<SystemError>(&loaded)) return *error;
    request.alphabets.push_back(std::move(std::get<CharOrder>(loaded)));
  }
  auto text = decodeUtf8(options.text);
  if (!text) return UserError{"Error: The search string is not valid UTF-8.\n"};
  request.text = std::move(*text);
  auto search = classSearch(request, messages);
  if (auto* error = std::get_if<UserError>(&search)) return *error;
  return std::move(std::get<Search>(search));
}

}  // namespace quorvel
