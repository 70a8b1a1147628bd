// The three-line report. Cells are three columns wide for bytes and five for 16-bit units, and
// both labels six, so each input cell stands above the unit it was compared with. A plain word's
// cells show each character's code; the class rule's show the characters themselves; a table
// entry's show its text over its key's units.
#include "report/report.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "util/hex.h"
#include "util/utf8.h"

namespace quorvel {

namespace {

// `text` as a terminal shows it, a control character as '.', as the glyphs of previews show it,
// and the columns it takes.
std::pair<std::string, std::size_t> shownText(const std::string& text) {
  std::string shown;
  std::size_t columns = 0;
  for (const char32_t ch : decodeUtf8(text).value_or(std::u32string())) {
    const bool control = ch < 0x20 || ch == 0x7F;
    appendUtf8(shown, control ? U'.' : ch);
    columns += control ? 1 : static_cast<std::size_t>(displayColumns(ch));
  }
  return {shown, columns};
}

}  // namespace

std::string reportText(const Search& search, std::span<const std::uint8_t> bytes,
                       std::uint64_t offset, std::string_view linesBeforeOffset,
                       std::string_view linesAfterOffset) {
  const std::size_t width = search.unit.bytes;
  const std::size_t cell = width == 1 ? 3 : 5;
  std::string text = "Input:";
  std::string rom = "\nROM:  ";
  auto addUnit = [&](std::size_t k) {
    if ((k + 1) * width > bytes.size()) return;
    rom += ' ';
    rom += hexBytes(bytes.subspan(k * width, width));
  };
  for (std::size_t k = 0; k < search.cells.size();) {
    const Cell& c = search.cells[k];
    if (c.kind == CellKind::kEntry) {
      // A table entry's text over the units of its key, right-aligned; where it is wider than
      // they are, the units move right to stay under its end.
      const std::size_t units = std::max<std::size_t>(c.entryCells, 1);
      const auto [shown, columns] = shownText(c.text);
      const std::size_t span = std::max(units * cell, columns + 1);
      text.append(span - columns, ' ');
      text += shown;
      rom.append(span - units * cell, ' ');
      for (std::size_t u = 0; u < units; ++u) addUnit(k + u);
      k += units;
      continue;
    }
    if (search.rule == SearchRule::kClasses) {
      // The character itself, right-aligned by the columns it takes on a terminal.
      const auto [shown, columns] = shownText(c.text);
      text.append(cell - std::min(cell, columns), ' ');
      text += shown;
    } else if (c.kind == CellKind::kWildcard) {
      text.append(cell - 1, ' ');
      text += '*';
    } else {
      text.append(cell - 2, ' ');
      appendHex(text, static_cast<std::uint8_t>(c.value));
    }
    addUnit(k++);
  }
  text += rom;
  text += '\n';
  text += linesBeforeOffset;
  char where[64];
  std::snprintf(where, sizeof where, "Offset: 0x%llX (%llu)\n",
                static_cast<unsigned long long>(offset), static_cast<unsigned long long>(offset));
  text += where;
  text += linesAfterOffset;
  return text;
}

}  // namespace quorvel
