// The script of "-dump" and the table it names, made, checked and written.
#include "run/dumprun.h"

#include <algorithm>

#include "report/atlasscript.h"
#include "report/maketable.h"
#include "report/scripttext.h"
#include "run/pointerrun.h"
#include "run/tabletexts.h"
#include "scan/alignedreading.h"
#include "table/tablefile.h"
#include "table/tablename.h"
#include "table/tableparse.h"
#include "text/textspan.h"

namespace quorvel {
namespace {

// The script ready to be written.
struct PreparedScript {
  std::string name;
  std::string text;
  std::size_t texts = 0;
  std::size_t pointers = 0;
  Notices notices;
};

// What the texts of the table show beyond the hit's letters: the code between words, and the end
// code (records have none: what pads them is taken for the blank where no other code is).
RevealedCodes revealedCodes(const PointerReport& report, const TableEntries& entries) {
  if (entries.records) return {report.separator ? report.separator : entries.before, std::nullopt};
  return {report.separator, entries.before ? entries.before : report.endCode};
}

// The script of the texts `entries` list, spelled through `parsed`, which the script names
// `tableName`.
Result<PreparedScript, Failure> prepareScript(const DumpRequest& request, HitPointers& found,
                                              const TableEntries& entries,
                                              const RevealedCodes& revealed,
                                              const ParsedTable& parsed,
                                              const std::string& tableName) {
  PreparedScript script;
  auto named = scriptNameFor(request.named);
  if (!named.ok()) return std::move(named).error();
  script.name = std::move(named).value();
  if (tableExists(script.name)) {
    if (!request.overwrite) return UserError{"Script already exists. Run with \"-f\" to overwrite."};
    if (isSameFile(request.named, script.name)) {
      return UserError{"Script would replace the ROM file itself."};
    }
  }
  if (tableName.find('"') != std::string::npos) {
    return UserError{"The script cannot name the table \"" + tableName +
                     "\": its name holds a double quote."};
  }
  const UnitLayout unit = request.search.unit;
  // A table without an end code ends texts where the table's places show one.
  std::vector<std::uint8_t> endCode;
  const bool tableEnds = std::any_of(parsed.lines.begin(), parsed.lines.end(), [](const TableLine& line) {
    return line.kind == TableLineKind::kEnd;
  });
  if (!tableEnds && revealed.endCode) {
    endCode.resize(unit.bytes);
    putUnit(endCode.data(), *revealed.endCode, unit);
  }
  const ScriptTable spelling(parsed, unit.bytes, endCode);
  QUORVEL_TRY_TAKE(texts, tableTexts(*found.window, entries, found.report, spelling, unit.bytes));
  texts.script.heading = "Script of " + request.named + ": " + entries.described;
  texts.script.tableName = tableName;
  script.text = atlasScriptText(texts.script);
  script.texts = texts.script.texts.size();
  script.pointers = texts.pointers;
  script.notices = std::move(texts.notices);
  return script;
}

std::string counted(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

int dumpHit(const DumpRequest& request, RunEdge& edge) {
  const Search& search = request.search;
  const Occurrence& hit = request.hit.occurrence;
  if (request.hit.place.stream) {
    return edge.failure(UserError{"The hit lies in a compressed stream: \"-dump\" writes only "
                                  "texts that stand in the file as they are."});
  }
  auto searched = findHitPointers(request.input, search, request.given, request.base, request.hit);
  if (!searched.ok()) return edge.failure(searched.error());
  HitPointers& found = searched.value();
  const PointerReport& report = found.report;
  auto tellPointers = [&] {
    if (found.window) edge.out().write(pointerReportText(report, found.setup, search.unit));
    edge.notices(report.notices);
  };
  // The table's entries and where they point, the texts read as the hit's text reads.
  std::optional<TextFinder> reader;
  if (found.window) {
    reader.emplace(search, request.given, *found.window);
    auto text = reader->textOf(found.file.hitOffset, hit.bytes.span());
    if (!text.ok()) return edge.failure(text.error());
  }
  const TextShare share = [&](std::uint64_t from, std::uint64_t to) -> Result<unsigned, Failure> {
    QUORVEL_TRY_TAKE(held, reader->hold(from, to));
    if (!held) return 0u;
    std::uint64_t units = 0, texty = 0;
    for (std::uint64_t at = from; at + search.unit.bytes <= to; at += search.unit.bytes) {
      const TextFinder::Unit one = reader->unit(at);
      ++units;
      if (one.kind != TextFinder::Kind::kUndecoded || reader->isSeparator(one)) ++texty;
    }
    // An empty text (its end code alone) is told by how it lies beside the others.
    return units == 0 ? 100u : static_cast<unsigned>(100 * texty / units);
  };
  Result<TableEntries, Failure> entries =
      found.window ? tableEntries(*found.window, found.setup.rule, report, search.unit, share)
                   : Result<TableEntries, Failure>(
                         UserError{"No pointers were searched for: \"-dump\" has no texts to write."});
  const RevealedCodes revealed = entries.ok() ? revealedCodes(report, entries.value()) : RevealedCodes{};

  // The table, made now and written once the script can be too.
  const TableRequest tableRequest{request.named, request.overwrite, request.given};
  Notices tableNotices;
  std::optional<PreparedTable> table;
  if (request.makeTable) {
    if (auto misaligned = misalignedTableWarning(search, hit.before.span(), hit.bytes.span(),
                                                 hit.after.span())) {
      tableNotices.push_back(*misaligned);
    }
    auto prepared = prepareTable(search, hit.bytes.span(), tableRequest, tableNotices, revealed);
    if (!prepared.ok()) {
      edge.notices(tableNotices);
      edge.failure(prepared.error());
      tellPointers();
      return 1;
    }
    table = std::move(prepared).value();
  }
  if (!entries.ok()) {
    tellPointers();
    return edge.failure(entries.error());
  }
  std::optional<ParsedTable> parsedTable;
  if (table) {
    auto parsed = parseTable(table->text);
    if (!parsed.ok()) return edge.failure(UserError{"The table made is not valid UTF-8."});
    parsedTable = std::move(parsed).value();
  }
  const ParsedTable& parsed = table ? *parsedTable : request.given->parsed;
  const std::string& tableName = table ? table->name : request.given->path;
  auto script = prepareScript(request, found, entries.value(), revealed, parsed, tableName);
  if (!script.ok()) {
    tellPointers();
    return edge.failure(script.error());
  }

  if (table) {
    edge.notices(tableNotices);
    const TableOutcome outcome = writeTable(*table, tableRequest);
    if (outcome.created) edge.out().write("Creating table... ");
    if (outcome.failure) {
      edge.failure(*outcome.failure);
      tellPointers();
      return 1;
    }
    edge.out().write("Done!\n");
  }
  tellPointers();
  const PreparedScript& made = script.value();
  edge.notices(made.notices);
  auto created = createTable(made.name, false, "script");
  if (!created.ok()) return edge.failure(created.error());
  if (Result<void, Failure> written = finishTable(created.value(), made.text); !written.ok()) {
    return edge.failure(written.error());
  }
  edge.out().write("Script: " + made.name + ", " + counted(made.texts, "text", "texts") + " and " +
                   counted(made.pointers, "pointer", "pointers") + "\n");
  return 0;
}

}  // namespace quorvel
