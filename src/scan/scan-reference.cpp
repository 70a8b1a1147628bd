// The plain reference scan: every start offset, each candidate checked against the rules of the
// search as they are written, with no compiled tests. The kernels are held against it.
#include "scan.h"

#include <optional>
#include <vector>

namespace quorvel {
namespace {

// The neighbour rule: each pair of neighbouring literals differs as its characters do, unless
// both are pinned (their codes are checked on their own).
bool neighboursMatch(const Search& search, const std::uint32_t* units) {
  const std::vector<Cell>& cells = search.cells;
  for (std::size_t k = 0; k + 1 < cells.size(); ++k) {
    const Cell& a = cells[k];
    const Cell& b = cells[k + 1];
    if (a.kind != CellKind::kLiteral || b.kind != CellKind::kLiteral || (a.pin && b.pin)) continue;
    if (checkRelativity(static_cast<signed char>(a.value), static_cast<signed char>(b.value),
                        units[k], units[k + 1]) == 0) {
      return false;
    }
  }
  return true;
}

// The class rule, over every pair of cells. A pinned member's code is checked on its own; the
// other members of its class are placed by the first pinned one, and members of a class that has
// none by each other.
bool classesMatch(const Search& search, const std::uint32_t* units) {
  const std::vector<Cell>& cells = search.cells;
  std::vector<std::optional<std::size_t>> firstPinned(search.classes.size());
  for (std::size_t k = 0; k < cells.size(); ++k) {
    const Cell& c = cells[k];
    if (c.kind == CellKind::kMember && c.pin && !firstPinned[c.group]) firstPinned[c.group] = k;
  }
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
      } else if (a.kind != CellKind::kWildcard && b.kind != CellKind::kWildcard) {
        if (unitDifference == 0) return false;  // a symbol and a member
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
