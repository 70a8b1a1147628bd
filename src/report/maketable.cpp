// The table file of the reported occurrence.
#include "report/maketable.h"

#include "platform/platform.h"
#include "search/implied.h"
#include "table/tablefile.h"
#include "table/tablename.h"

namespace quorvel {
namespace {

// The table file's text: the hit's lines, or the given table grown by those that win the
// reading of their codes (where two blocks of a plain word share codes, one line is kept).
std::string tableContent(const Search& search, const HitBasis& basis, const GivenTable* given,
                         Notices& notices) {
  std::vector<CodeLine> lines = impliedLines(search, basis);
  if (given == nullptr) return tableText(lines, search.unit);
  std::erase_if(lines, [&](const CodeLine& line) {
    return readCode(search, basis, line.code).ch != line.ch;
  });
  GrownTable grown = growTable(*given, lines, search.unit, platform::textLineEnd());
  if (grown.disagreements > 0) {
    const bool one = grown.disagreements == 1;
    notices.push_back(Warning{std::to_string(grown.disagreements) + " deduced " +
                              (one ? "line disagrees with" : "lines disagree with") +
                              " the table given; its own " + (one ? "line is" : "lines are") +
                              " kept."});
  }
  return std::move(grown.text);
}

}  // namespace

TableOutcome makeTable(const Search& search, std::span<const std::uint8_t> hit,
                       const TableRequest& request) {
  TableOutcome outcome;
  bool revealed = !search.symbols.empty() || request.given != nullptr;
  for (const CharClass& charClass : search.classes) revealed |= charClass.anchorCell.has_value();
  if (!revealed) {
    outcome.failure = UserError{"No letter in the search string to build a table from."};
    return outcome;
  }
  auto named = tableNameFor(request.romPath);
  if (!named.ok()) {
    outcome.failure = std::move(named).error();
    return outcome;
  }
  const std::string& tableName = named.value();
  if (tableExists(tableName)) {
    if (!request.overwrite) {
      outcome.failure = UserError{"Table already exists. Run with \"-f\" to overwrite."};
      return outcome;
    }
    if (isSameFile(request.romPath, tableName)) {
      outcome.failure = UserError{"Table would replace the ROM file itself."};
      return outcome;
    }
  }
  const std::string text =
      tableContent(search, hitBasis(search, hit.data()), request.given, outcome.notices);
  if (text.empty()) {
    // Every code the hit gives lies outside the unit's range: a table of no line helps nobody.
    outcome.failure = UserError{"No character of the table has a code within the unit's range."};
    return outcome;
  }
  if (text.size() > kMaxGivenTableBytes) {
    // A table "-tbl" could not read again.
    outcome.failure =
        UserError{"The table would be over 16 MiB, more than \"-tbl\" reads; it is not written."};
    return outcome;
  }
  // A table grown keeps its bytes as they are; a new one is text in the system's line ends.
  const GivenTable* given = request.given;
  auto created = createTable(tableName, given != nullptr);
  if (!created.ok()) {
    outcome.failure = std::move(created).error();
    return outcome;
  }
  outcome.created = true;
  // The table given, grown in place, must still be what was read: what another run or the user
  // wrote to it meanwhile would be lost.
  auto unchanged = [&]() -> Result<void, Failure> {
    if (given == nullptr || !isSameFile(given->path, tableName) || stillAsRead(*given)) return {};
    outcome.status = 1;
    return UserError{"Table \"" + given->path +
                     "\" changed after this run read it; it is left as it is."};
  };
  if (Result<void, Failure> finished = finishTable(created.value(), text, unchanged);
      !finished.ok()) {
    outcome.failure = std::move(finished).error();
  }
  return outcome;
}

}  // namespace quorvel
