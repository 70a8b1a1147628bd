// The pins of a given table.
#include "search/pins.h"

#include <set>

namespace quorvel {

Pins tablePins(const GivenTable& table, UnitLayout unit) {
  Pins pins;
  std::set<char32_t> several;
  for (const TableLine& line : table.parsed.lines) {
    if (line.kind != TableLineKind::kEntry) continue;
    const auto code = unitCode(line, unit);
    const auto ch = singleCharacter(line.text);
    if (!code || !ch) continue;
    const auto [at, added] = pins.emplace(*ch, *code);
    // emplace keeps the first code, so an entry repeated with the same code leaves its pin
    // standing.
    if (!added && at->second != *code) several.insert(*ch);
  }
  // Erased only after the last line: dropped inside the loop, a character at 41, 42 and 43 would
  // be pinned again by 43.
  for (const char32_t ch : several) pins.erase(ch);
  return pins;
}

}  // namespace quorvel
