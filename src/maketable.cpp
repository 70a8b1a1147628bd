// The table file of the reported occurrence.
#include "maketable.h"

#include <variant>

#include "implied.h"
#include "tablefile.h"
#include "tablename.h"

namespace quorvel {

namespace {

// The table file's text: the hit's lines, or the given table grown by those that win the
// reading of their codes (where two blocks of a plain word share codes, one line is kept).
std::string tableContent(const Search& search, const HitBasis& basis, const GivenTable* given,
                         Output& out) {
  std::vector<ImpliedLine> lines = impliedLines(search, basis);
  if (given == nullptr) return tableText(lines, search.unit);
  std::erase_if(lines, [&](const ImpliedLine& line) {
    return readCode(search, basis, line.code).ch != line.ch;
  });
  GrownTable grown = growTable(*given, lines, search.unit);
  if (grown.disagreements > 0) {
    out.print("Warning: %llu deduced %s the table given; its own %s kept.\n",
              static_cast<unsigned long long>(grown.disagreements), grown.disagreements == 1 ? "line disagrees with" : "lines disagree with",
              grown.disagreements == 1 ? "line is" : "lines are");
  }
  return std::move(grown.text);
}

}  // namespace

void makeTable(const Search& search, std::span<const std::uint8_t> hit, const std::string& romPath,
               bool overwrite, const GivenTable* given, Output& out) {
  bool revealed = !search.symbols.empty() || given != nullptr;
  for (const CharClass& charClass : search.classes) revealed |= charClass.anchorCell.has_value();
  if (!revealed) {
    out.write("Error: No letter in the search string to build a table from.\n");
    return;
  }
  const auto named = tableNameFor(romPath);
  if (const auto* error = std::get_if<SystemError>(&named)) {
    printSystemError(*error);
    return;
  }
  const std::string& tableName = std::get<std::string>(named);
  if (tableExists(tableName)) {
    if (!overwrite) {
      out.write("Error: Table already exists. Run with \"-f\" to overwrite.\n");
      return;
    }
    if (isSameFile(romPath, tableName)) {
      out.write("Error: Table would replace the ROM file itself.\n");
      return;
    }
  }
  const std::string text = tableContent(search, hitBasis(search, hit.data()), given, out);
  if (text.empty()) {
    // Every code the hit gives lies outside the unit's range: a table of no line helps nobody.
    out.write("Error: No character of the table has a code within the unit's range.\n");
    return;
  }
  auto created = createTable(tableName);
  if (const auto* error = std::get_if<SystemError>(&created)) {
    printSystemError(*error);
    return;
  }
  out.write("Creating table... ");
  if (const auto error = finishTable(std::get<PendingTable>(created), text)) {
    printSystemError(*error);
    return;
  }
  out.write("Done!\n");
}

}  // namespace quorvel
