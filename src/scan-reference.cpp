// The plain reference scan: every start offset, each candidate checked against the rules of the
// search as they are written, with no compiled tests. The kernels are held against it.
#include "scan.h"

namespace quorvel {
namespace {

// The neighbour rule: each pair of neighbouring literals differs as its characters do.
bool neighboursMatch(const Search& search, const std::uint32_t* units) {
  const std::vector<Cell>& cells = search.cells;
  for (std::size_t k = 0; k + 1 < cells.size(); ++k) {
    if (cells[k].kind != CellKind::kLiteral || cells[k + 1].kind != CellKind::kLiteral) continue;
    if (checkRelativity(static_cast<signed char>(cells[k].value),
                        static_cast<signed char>(cells[k + 1].value), units[k],
                        units[k + 1]) == 0) {
      return false;
    }
  }
  return true;
}

// The class rule, over every pair of cells.
bool classesMatch(const Search& search, const std::uint32_t* units) {
  const std::vector<Cell>& cells = search.cells;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    for (std::size_t j = i + 1; j < cells.size(); ++j) {
      const Cell& a = cells[i];
      const Cell& b = cells[j];
      const std::int64_t unitDifference = std::int64_t{units[j]} - units[i];
      if (a.kind == CellKind::kMember && b.kind == CellKind::kMember) {
        if (a.group == b.group && unitDifference != b.value - a.value) return false;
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
  return search.classRule ? classesMatch(search, units) : neighboursMatch(search, units);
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
