// Turns the command line's search string into the search: the checks of its length and letter
// case, with their messages, and the classes a hit will reveal.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "failure.h"
#include "options.h"
#include "search.h"

namespace quorvel {

// The characters a given table fixes to one code each.
using Pins = std::map<char32_t, std::uint32_t>;

// The search for `options`, or the failure that ends the run with status 1. Warnings and the
// reports that do not stop the run are appended to `messages`, in order, either way. Each cell
// whose character `pins` holds must have that code.
std::variant<Search, Failure> prepareSearch(const Options& options, const Pins& pins,
                                            std::string& messages);

// The search of a plain word under the neighbour rule, with no checks: each character a literal
// cell or the wildcard, the class of the first literal and, when the word starts with a wildcard,
// the capitals that `autoCaps` names under the last leading one.
Search wordSearch(std::string_view text, UnitLayout unit = {},
                  std::optional<char> autoCaps = std::nullopt);

}  // namespace quorvel
