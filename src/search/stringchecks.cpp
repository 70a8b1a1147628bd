// The checks shared by words and phrases.
#include "stringchecks.h"

namespace quorvel {

std::optional<UserError> checkLength(std::size_t cells, Notices& notices) {
  if (cells < 2) return UserError{"At least two characters are required for a relative search."};
  if (cells <= 4) {
    notices.push_back(Warning{"For accuracy, the search string should be at least 5 characters."});
  }
  return std::nullopt;
}

UserError noAutoCapsWildcard() {
  return UserError{"No wildcard for AutoCaps was at the start of the string."};
}

}  // namespace quorvel
