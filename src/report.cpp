// The three-line report. Cells are three columns wide for bytes and five for 16-bit units, and
// both labels six, so each input cell stands above the unit it was compared with. A plain word's
// cells show each character's code; the class rule's show the characters themselves.
#include "report.h"

#include <algorithm>
#include <cstdio>

#include "utf8.h"

namespace quorvel {

std::string reportText(const Search& search, std::span<const std::uint8_t> bytes,
                       std::uint64_t offset) {
  const std::size_t width = search.unit.bytes;
  const int cell = width == 1 ? 3 : 5;
  std::string text = "Input:";
  char field[16];
  for (const Cell& c : search.cells) {
    if (search.classRule) {
      // The character itself, right-aligned by the columns it takes on a terminal.
      int columns = 0;
      if (const auto chars = decodeUtf8(c.text)) {
        for (const char32_t ch : *chars) columns += displayColumns(ch);
      }
      text.append(static_cast<std::size_t>(std::max(cell - columns, 0)), ' ');
      text += c.text;
    } else if (c.kind == CellKind::kWildcard) {
      std::snprintf(field, sizeof field, "%*s", cell, "*");
      text += field;
    } else {
      std::snprintf(field, sizeof field, "%*s%02X", cell - 2, "",
                    static_cast<unsigned>(static_cast<unsigned char>(c.value)));
      text += field;
    }
  }
  text += "\nROM:  ";
  for (std::size_t i = 0; i + width <= bytes.size(); i += width) {
    text += ' ';
    for (std::size_t b = 0; b < width; ++b) {
      std::snprintf(field, sizeof field, "%02X", bytes[i + b]);
      text += field;
    }
  }
  char where[64];
  std::snprintf(where, sizeof where, "\nOffset: 0x%llX (%llu)\n", static_cast<unsigned long long>(offset),
                static_cast<unsigned long long>(offset));
  text += where;
  return text;
}

}  // namespace quorvel
