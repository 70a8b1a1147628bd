// The table file of the reported occurrence.
#include "maketable.h"

#include <variant>

#include "filename.h"
#include "implied.h"
#include "tablefile.h"

namespace quorvel {

void makeTable(const Search& search, std::span<const std::uint8_t> hit, const std::string& romPath,
               bool overwrite, Output& out) {
  bool revealed = !search.symbols.empty();
  for (const CharClass& charClass : search.classes) revealed |= charClass.anchorCell.has_value();
  if (!revealed) {
    out.write("Error: No letter in the search string to build a table from.\n");
    return;
  }
  const std::string tableName = fileNameNoExt(romPath) + ".tbl";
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
  auto created = createTable(tableName);
  if (const auto* error = std::get_if<SystemError>(&created)) {
    printSystemError(*error);
    return;
  }
  out.write("Creating table... ");
  const std::string text = tableText(impliedLines(search, hitBasis(search, hit.data())), search.unit);
  if (const auto error = finishTable(std::get<PendingTable>(created), text)) {
    printSystemError(*error);
    return;
  }
  out.write("Done!\n");
}

}  // namespace quorvel
