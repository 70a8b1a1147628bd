// The plain reference scan: every start offset, each candidate checked against the rules of the
// search as they are written, with no compiled tests. The kernels are held against it.
#include "scan/scan.h"

#include <optional>
#include <vector>

namespace quorvel {
namespace {

// The neighbour rule: each literal differs from the literal before it as their characters do,
// table entries between them passed over, unless both are pinned (their codes are checked on their
// own). A wildcard parts them.
bool neighboursMatch(const Search& search, const std::uint32_t* units) {
  const std::vector<Cell>& cells = search.cells;
  std::optional<std::size_t> previous;
  for (std::size_t k = 0; k < cells.size(); ++k) {
    const Cell& b = cells[k];
    if (b.kind == CellKind::kEntry) continue;
    if (b.kind != CellKind::kLiteral) {
      previous.reset();
      continue;
    }
    if (previous) {
      const Cell& a = cells[*previous];
      if (!(a.pin && b.pin) &&
          checkRelativity(static_cast<signed char>(a.value), static_cast<signed char>(b.value),
                          units[*previous], units[k]) == 0) {
        return false;
      }
    }
    previous = k;
  }
  return true;
}

// The class rule, over every pair of cells. A pinned member's code is checked on its own; the
// other members of its class are placed by the first pinned one, and members of a class that has
// none by each other. A table entry's units are its key's (checked on their own); a key of one
// unit is apart from every member's and symbol's.
bool classesMatch(const Search& search, const std::uint32_t* units) {
  const std::vector<Cell>& cells = search.cells;
  std::vector<std::optional<std::size_t>> firstPinned(search.classes.size());
  for (std::size_t k = 0; k < cells.size(); ++k) {
    const Cell& c = cells[k];
    if (c.kind == CellKind::kMember && c.pin && !firstPinned[c.group]) firstPinned[c.group] = k;
  }
  // A unit of a longer key stands for nothing of its own: like a wildcard here.
  auto apart = [](const Cell& c) {
    return c.kind != CellKind::kWildcard && (c.kind != CellKind::kEntry || c.entryCells == 1);
  };
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const Cell& a = cells[i];
    if (a.kind == CellKind::kMember && !a.pin && firstPinned[a.group]) {
      const std::size_t p = *firstPinned[a.group];
      if (std::int64_t{units[i]} - units[p] != a.value - cells[p].value) return false;
    }
    for (std::size_t j = i + 1; j < cells.size(); ++j) {
      const Cell& b = cells[j];
      const std::int64_t unitDifference = std::int64_t{units[j]} - units[i];
      if (a.kind == CellKind::kMember && b.kind == CellKind::kMember) {
        const bool placedByPin = a.pin || b.pin || firstPinned[a.group];
        if (a.group == b.group && !placedByPin && unitDifference != b.value - a.value) return false;
      } else if (a.kind == CellKind::kSymbol && b.kind == CellKind::kSymbol) {
        if ((a.value == b.value) != (unitDifference == 0)) return false;
      } else if (a.kind == CellKind::kEntry && b.kind == CellKind::kEntry) {
        continue;  // both pinned: the same entry twice has the same code
      } else if (apart(a) && apart(b)) {
        if (unitDifference == 0) return false;  // a symbol, a member or an entry apart
      }
    }
  }
  return true;
}

}  // namespace

int checkRelativity(signed char a, signed char b, std::uint32_t c, std::uint32_t d) {
  return a - b == std::int64_t{c} - std::int64_t{d} ? 1 : 0;
}

bool isOccurrence(const Search& search, const std::uint8_t* at) {
  std::uint32_t units[kMaxCells];
  const std::size_t count = std::min(search.cells.size(), kMaxCells);
  for (std::size_t k = 0; k < count; ++k) {
    units[k] = unitAt(at + k * search.unit.bytes, search.unit);
    if (search.cells[k].pin && units[k] != *search.cells[k].pin) return false;
  }
  return search.rule == SearchRule::kClasses ? classesMatch(search, units)
                                              : neighboursMatch(search, units);
}

std::optional<std::size_t> scanReference(const Search& search, const std::uint8_t* data,
                                         std::size_t size, std::uint64_t& remaining) {
  const std::size_t length = search.cells.size() * search.unit.bytes;
  if (length == 0 || size < length) return std::nullopt;
  for (std::size_t s = 0; s + length <= size; ++s) {
    if (isOccurrence(search, data + s) && --remaining == 0) return s;
  }
  return std::nullopt;
}

}  // namespace quorvel
