// The checks shared by words and phrases.
#include "search/stringchecks.h"

namespace quorvel {

Result<void, UserError> checkLength(std::size_t cells, Notices& notices) {
  if (cells < 2) return UserError{"At least two characters are required for a relative search."};
  if (cells <= 4) {
    notices.push_back(Warning{"For accuracy, the search string should be at least 5 characters."});
  }
  return {};
}

Result<void, UserError> checkAnyOrder(const std::vector<Cell>& cells) {
  std::size_t characters = 0;
  bool repeated = false;
  std::vector<bool> seen;
  for (const Cell& cell : cells) {
    if (cell.kind != CellKind::kSymbol) continue;
    ++characters;
    const auto symbol = static_cast<std::size_t>(cell.value);
    if (symbol >= seen.size()) seen.resize(symbol + 1);
    repeated |= seen[symbol];
    seen[symbol] = true;
  }
  if (characters < 4) {
    return UserError{"\"-anyorder\" needs at least 4 characters other than \"*\"."};
  }
  if (!repeated) {
    return UserError{
        "\"-anyorder\" needs a character that occurs twice: without one, any run of different "
        "codes matches."};
  }
  return {};
}

UserError noAutoCapsWildcard() {
  return UserError{"No wildcard for AutoCaps was at the start of the string."};
}

}  // namespace quorvel
