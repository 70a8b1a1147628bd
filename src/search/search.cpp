// Character classes shared by every kind of search.
#include "search/search.h"

namespace quorvel {

CharClass latinLetters(char first) {
  CharClass letters;
  letters.kind = first == 'A' ? ClassKind::kUpper : ClassKind::kLower;
  for (std::uint32_t i = 0; i < 26; ++i) {
    letters.members.emplace_back(i, static_cast<char32_t>(first + static_cast<char>(i)));
  }
  return letters;
}

}  // namespace quorvel
