// The three-line report. Cells are three columns wide for bytes and five for 16-bit units, and
// both labels six, so each input cell stands above the unit it was compared with. A plain word's
// cells show each character's code; the class rule's show the characters themselves.
#include "report.h"

#include <algorithm>
#include <cstdio>

#include "hex.h"
#include "utf8.h"

namespace quorvel {

std::string reportText(const Search& search, std::span<const std::uint8_t> bytes,
                       std::uint64_t offset, std::string_view linesBeforeOffset,
                       std::string_view linesAfterOffset) {
  const std::size_t width = search.unit.bytes;
  const std::size_t cell = width == 1 ? 3 : 5;
  std::string text = "Input:";
  for (const Cell& c : search.cells) {
    if (search.rule == SearchRule::kClasses) {
      // The character itself, right-aligned by the columns it takes on a terminal; a control
      // character as '.', as the glyphs of previews show it.
      std::string shown;
      std::size_t columns = 0;
      for (const char32_t ch : decodeUtf8(c.text).value_or(std::u32string())) {
        const bool control = ch < 0x20 || ch == 0x7F;
        appendUtf8(shown, control ? U'.' : ch);
        columns += control ? 1 : static_cast<std::size_t>(displayColumns(ch));
      }
      text.append(cell - std::min(cell, columns), ' ');
      text += shown;
    } else if (c.kind == CellKind::kWildcard) {
      text.append(cell - 1, ' ');
      text += '*';
    } else {
      text.append(cell - 2, ' ');
      appendHex(text, static_cast<std::uint8_t>(c.value));
    }
  }
  text += "\nROM:  ";
  for (std::size_t i = 0; i + width <= bytes.size(); i += width) {
    text += ' ';
    text += hexBytes(bytes.subspan(i, width));
  }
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
