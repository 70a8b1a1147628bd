// The table that one hit implies, as lines of the table file and as a reading of codes.
#include "search/implied.h"

#include <algorithm>

namespace quorvel {

Glyph::Kind glyphKind(ClassKind kind) {
  switch (kind) {
    case ClassKind::kLower: return Glyph::Kind::kLower;
    case ClassKind::kUpper: return Glyph::Kind::kUpper;
    case ClassKind::kDigit: return Glyph::Kind::kDigit;
    case ClassKind::kOther: break;
  }
  return Glyph::Kind::kOther;
}

namespace {

// The member at `index`, if the class has one: members are by rising index, and most classes
// hold every index from 0 on.
const char32_t* memberAt(const CharClass& charClass, std::int64_t index) {
  const auto& members = charClass.members;
  if (index < 0 || members.empty() || index > members.back().first) return nullptr;
  const std::size_t at = static_cast<std::size_t>(index);
  if (at < members.size() && members[at].first == index) return &members[at].second;
  const auto found = std::lower_bound(
      members.begin(), members.end(), index,
      [](const std::pair<std::uint32_t, char32_t>& m, std::int64_t i) { return m.first < i; });
  if (found == members.end() || found->first != index) return nullptr;
  return &found->second;
}

bool isControl(char32_t c) { return c < 0x20 || c == 0x7F; }

}  // namespace

HitBasis hitBasis(const Search& search, const std::uint8_t* hit) {
  HitBasis basis;
  const std::size_t width = search.unit.bytes;
  for (std::size_t k = 0; k < search.classes.size() && k < kMaxClasses; ++k) {
    const CharClass& charClass = search.classes[k];
    if (!charClass.anchorCell) {
      basis.starts[k] = 0;
      continue;
    }
    const std::uint32_t unit = unitAt(hit + *charClass.anchorCell * width, search.unit);
    std::int64_t start = std::int64_t{unit} - charClass.anchorIndex;
    if (search.rule == SearchRule::kNeighbours && width == 1) start &= 0xFF;
    basis.starts[k] = start;
  }
  if (search.symbols.empty()) return basis;
  for (std::size_t i = 0; i < search.cells.size(); ++i) {
    const Cell& cell = search.cells[i];
    if (cell.kind == CellKind::kSymbol) {
      basis.symbolCodes[static_cast<std::size_t>(cell.value)] =
          unitAt(hit + i * width, search.unit);
    }
  }
  return basis;
}

bool sameBasis(const Search& search, const HitBasis& a, const HitBasis& b) {
  const std::size_t classes = std::min(search.classes.size(), kMaxClasses);
  const std::size_t symbols = std::min(search.symbols.size(), kMaxCells);
  return std::equal(a.starts.begin(), a.starts.begin() + classes, b.starts.begin()) &&
         std::equal(a.symbolCodes.begin(), a.symbolCodes.begin() + symbols, b.symbolCodes.begin());
}

bool symbolOnMember(const Search& search, const HitBasis& basis) {
  for (std::size_t s = 0; s < search.symbols.size() && s < kMaxCells; ++s) {
    for (std::size_t k = 0; k < search.classes.size() && k < kMaxClasses; ++k) {
      const CharClass& charClass = search.classes[k];
      if (!charClass.anchorCell) continue;
      if (memberAt(charClass, std::int64_t{basis.symbolCodes[s]} - basis.starts[k])) return true;
    }
  }
  return false;
}

Glyph readCode(const Search& search, const HitBasis& basis, std::uint32_t code) {
  Glyph glyph;
  glyph.code = code;
  for (std::size_t s = 0; s < search.symbols.size(); ++s) {
    if (basis.symbolCodes[s] == code) {
      glyph.kind = Glyph::Kind::kSymbol;
      glyph.ch = search.symbols[s];
      return glyph;
    }
  }
  const bool wraps = search.rule == SearchRule::kNeighbours && search.unit.bytes == 1;
  for (std::size_t k = 0; k < search.classes.size() && k < kMaxClasses; ++k) {
    const CharClass& charClass = search.classes[k];
    if (!charClass.anchorCell) continue;
    std::int64_t index = std::int64_t{code} - basis.starts[k];
    if (wraps) index &= 0xFF;
    if (const char32_t* member = memberAt(charClass, index)) {
      glyph.kind = glyphKind(charClass.kind);
      glyph.ch = *member;
      return glyph;
    }
  }
  return glyph;
}

std::vector<CodeLine> impliedLines(const Search& search, const HitBasis& basis) {
  std::vector<CodeLine> lines;
  const std::int64_t maxCode = search.unit.maxValue();
  if (search.rule == SearchRule::kNeighbours) {
    // The blocks by starting code, a stable sort keeping the first class first on a tie.
    std::vector<std::size_t> order;
    for (std::size_t k = 0; k < search.classes.size() && k < kMaxClasses; ++k) {
      if (search.classes[k].anchorCell) order.push_back(k);
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
      return basis.starts[x] < basis.starts[y];
    });
    for (const std::size_t k : order) {
      for (const auto& [index, ch] : search.classes[k].members) {
        std::int64_t code = basis.starts[k] + index;
        if (search.unit.bytes == 1) code &= 0xFF;
        if (code < 0 || code > maxCode) continue;
        lines.push_back({static_cast<std::uint32_t>(code), ch});
      }
    }
    return lines;
  }
  // Every line in precedence order; after a stable sort by code the first of each code wins.
  auto add = [&](std::int64_t code, char32_t ch) {
    if (code >= 0 && code <= maxCode && !isControl(ch)) {
      lines.push_back({static_cast<std::uint32_t>(code), ch});
    }
  };
  for (std::size_t s = 0; s < search.symbols.size(); ++s)
    add(basis.symbolCodes[s], search.symbols[s]);
  for (std::size_t k = 0; k < search.classes.size() && k < kMaxClasses; ++k) {
    if (!search.classes[k].anchorCell) continue;
    for (const auto& [index, ch] : search.classes[k].members) add(basis.starts[k] + index, ch);
  }
  std::stable_sort(lines.begin(), lines.end(),
                   [](const CodeLine& x, const CodeLine& y) { return x.code < y.code; });
  lines.erase(std::unique(lines.begin(), lines.end(),
                          [](const CodeLine& x, const CodeLine& y) { return x.code == y.code; }),
              lines.end());
  return lines;
}

}  // namespace quorvel
