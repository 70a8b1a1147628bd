// The table file of the reported occurrence.
#include "report/maketable.h"

#include <algorithm>

#include "platform/platform.h"
#include "search/implied.h"
#include "table/tablefile.h"
#include "table/tableparse.h"
#include "table/tablename.h"
#include "util/hex.h"
#include "util/utf8.h"

namespace quorvel {
namespace {

// The line "/XX=<END>" of the end code `code`, ending in `lineEnd`.
std::string endLine(std::uint32_t code, UnitLayout unit, std::string_view lineEnd) {
  std::uint8_t bytes[2];
  putUnit(bytes, code, unit);
  std::string line = "/";
  for (std::size_t i = 0; i < unit.bytes; ++i) appendHex(line, bytes[i]);
  return line + "=<END>" + std::string(lineEnd);
}

// The lines of the hit, and the code between words where it has neither that code nor the blank.
std::vector<CodeLine> hitLines(const Search& search, const HitBasis& basis,
                               const RevealedCodes& revealed) {
  std::vector<CodeLine> lines = impliedLines(search, basis);
  if (const auto separator = revealed.separator) {
    const bool named = std::any_of(lines.begin(), lines.end(), [&](const CodeLine& line) {
      return line.code == *separator || line.ch == U' ';
    });
    if (!named) lines.push_back({*separator, U' '});
  }
  return lines;
}

// The table file's text: the hit's lines, or the given table grown by those that win the
// reading of their codes (where two blocks of a plain word share codes, one line is kept).
std::string tableContent(const Search& search, const HitBasis& basis, const TableRequest& request,
                         const RevealedCodes& revealed, Notices& notices) {
  std::vector<CodeLine> lines = hitLines(search, basis, revealed);
  const std::optional<std::uint32_t>& endCode = revealed.endCode;
  const GivenTable* given = request.given;
  if (given == nullptr) {
    std::string text = tableText(lines, search.unit);
    const bool taken = endCode && std::any_of(lines.begin(), lines.end(), [&](const CodeLine& line) {
                         return line.code == *endCode;
                       });
    if (endCode && !taken) text += endLine(*endCode, search.unit, "\n");
    return text;
  }
  std::erase_if(lines, [&](const CodeLine& line) {
    // The code between words is no code of the hit's table: it stays.
    return (!revealed.separator || line.code != *revealed.separator) &&
           readCode(search, basis, line.code).ch != line.ch;
  });
  const std::string_view lineEnd = platform::textLineEnd();
  GrownTable grown = growTable(*given, lines, search.unit, lineEnd);
  if (grown.disagreements > 0) {
    const bool one = grown.disagreements == 1;
    notices.push_back(Warning{std::to_string(grown.disagreements) + " deduced " +
                              (one ? "line disagrees with" : "lines disagree with") +
                              " the table given; its own " + (one ? "line is" : "lines are") +
                              " kept."});
  }
  // The end code is added where the table has none, and no entry of its code.
  const bool hasEnd = std::any_of(given->parsed.lines.begin(), given->parsed.lines.end(), [&](const TableLine& line) {
    return line.kind == TableLineKind::kEnd || (endCode && unitCode(line, search.unit) == endCode);
  });
  if (endCode && !hasEnd) {
    const std::string_view found = firstLineEnd(withoutByteOrderMark(given->bytes));
    grown.text += endLine(*endCode, search.unit, found.empty() ? lineEnd : found);
  }
  return std::move(grown.text);
}

}  // namespace

Result<PreparedTable, Failure> prepareTable(const Search& search, std::span<const std::uint8_t> hit,
                                            const TableRequest& request, Notices& notices,
                                            const RevealedCodes& revealed) {
  bool letters = !search.symbols.empty() || request.given != nullptr;
  for (const CharClass& charClass : search.classes) letters |= charClass.anchorCell.has_value();
  if (!letters) return UserError{"No letter in the search string to build a table from."};
  auto named = tableNameFor(request.romPath);
  if (!named.ok()) return std::move(named).error();
  PreparedTable prepared;
  prepared.name = std::move(named).value();
  if (tableExists(prepared.name)) {
    if (!request.overwrite) return UserError{"Table already exists. Run with \"-f\" to overwrite."};
    if (isSameFile(request.romPath, prepared.name)) {
      return UserError{"Table would replace the ROM file itself."};
    }
  }
  prepared.text = tableContent(search, hitBasis(search, hit.data()), request, revealed, notices);
  if (prepared.text.empty()) {
    // Every code the hit gives lies outside the unit's range: a table of no line helps nobody.
    return UserError{"No character of the table has a code within the unit's range."};
  }
  if (prepared.text.size() > kMaxGivenTableBytes) {
    // A table "-tbl" could not read again.
    return UserError{"The table would be over 16 MiB, more than \"-tbl\" reads; it is not written."};
  }
  return prepared;
}

TableOutcome writeTable(const PreparedTable& prepared, const TableRequest& request) {
  TableOutcome outcome;
  const std::string& tableName = prepared.name;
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
  if (Result<void, Failure> finished = finishTable(created.value(), prepared.text, unchanged);
      !finished.ok()) {
    outcome.failure = std::move(finished).error();
  }
  return outcome;
}

TableOutcome makeTable(const Search& search, std::span<const std::uint8_t> hit,
                       const TableRequest& request) {
  Notices notices;
  auto prepared = prepareTable(search, hit, request, notices);
  TableOutcome outcome;
  if (prepared.ok()) {
    outcome = writeTable(prepared.value(), request);
  } else {
    outcome.failure = std::move(prepared).error();
  }
  outcome.notices = std::move(notices);
  return outcome;
}

}  // namespace quorvel
