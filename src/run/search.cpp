// The steps of a run: what the options ask for made ready, the input opened and searched by one
// path whatever it is, and what the search finds reported, listed or ranked.
#include "run/search.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "input/cdsector.h"
#include "input/input.h"
#include "input/rawlayout.h"
#include "pointers/filewindow.h"
#include "pointers/systembase.h"
#include "report/list.h"
#include "report/maketable.h"
#include "report/placelines.h"
#include "report/report.h"
#include "run/dumprun.h"
#include "run/inputsearch.h"
#include "run/pointerrun.h"
#include "run/ranking.h"
#include "scan/alignedreading.h"
#include "scan/scanset.h"
#include "search/alphabet.h"
#include "search/compile.h"
#include "search/pins.h"
#include "search/spellings.h"
#include "table/giventable.h"
#include "table/tabledecoder.h"
#include "text/textpointers.h"
#include "util/threads.h"

namespace quorvel {
namespace {

// What the run has made of the options by the time the input is searched.
struct Prepared {
  const Options& options;
  const Search& search;               // as written
  std::span<const Search> spellings;  // through the table given: `search` first, then the rest
  const GivenTable* given;            // "-tbl", or null
  const TableDecoder* table;          // its decoder for previews, or null
};

// One search of an input, and where its reports go.
struct SearchRun {
  const Prepared& prepared;
  const Input& input;
  RunEdge& edge;
  bool pointers = false;  // "-pointers", on an input that can be read again
  int status = 0;         // 1 once a failure was told

  Output& out() { return edge.out(); }
  void fail(const Failure& failure) { status = std::max(status, edge.failure(failure)); }
};

void printNotFound(Output& out) { out.write("String not found!\n"); }

// The end of a list: its count, or that there was nothing to list.
void printCount(std::uint64_t count, Output& out) {
  if (count == 0) {
    printNotFound(out);
  } else {
    out.print("Occurrences: %llu\n", static_cast<unsigned long long>(count));
  }
}

// The bytes a search of `input` reads, as far as they are known before: a folder's are not.
std::uint64_t bytesToRead(const Input& input) {
  if (input.kind == InputKind::kFile) return input.fileSize.value_or(0);
  std::uint64_t bytes = 0;
  for (const InputPart& part : input.parts) {
    for (const PartRange& range : part.ranges) {
      const std::uint64_t size = range.end - range.start;
      bytes += range.raw ? size / kRawSectorBytes * kBlockBytes : size;
    }
  }
  return bytes;
}

// The table of the chosen hit of `search`, when asked for, named after the ROM or the file of a
// folder that holds the hit; the exit status.
int reportTable(SearchRun& run, const Search& search, const Occurrence& found,
                const std::string& named) {
  const Prepared& prepared = run.prepared;
  if (!prepared.options.makeTable) return 0;
  if (auto misaligned = misalignedTableWarning(search, found.before.span(), found.bytes.span(),
                                               found.after.span())) {
    run.edge.notice(*misaligned);
  }
  const TableOutcome table = makeTable(
      search, found.bytes.span(), TableRequest{named, prepared.options.overwrite, prepared.given});
  run.edge.notices(table.notices);
  if (table.created) run.out().write("Creating table... ");
  if (table.failure) {
    run.edge.failure(*table.failure);  // mostly the run still ends as one that found its hit
  } else if (table.created) {
    run.out().write("Done!\n");
  }
  return table.status;
}

// The report of the chosen hit, of spelling `spelling`, where it stands among ranked hits, its
// table when asked for, and the pointers to its text; the exit status.
int reportHit(SearchRun& run, const Occurrence& found, std::size_t spelling, const HitPlace& place,
              const RankedReport* ranked) {
  const Prepared& prepared = run.prepared;
  const Input& input = run.input;
  const Search& search = prepared.spellings[spelling];
  run.out().write(reportText(search, found.bytes.span(), found.offset,
                             linesBeforeOffset(input, place), linesAfterOffset(place)));
  if (ranked != nullptr) {
    run.out().print("Hit: %llu of %llu in file order, score %d\n",
                    static_cast<unsigned long long>(ranked->hit.number()),
                    static_cast<unsigned long long>(ranked->total),
                    static_cast<int>(ranked->hit.score()));
  }
  // The table is named after the file of a folder that holds the hit, as after a ROM file; after
  // the image or cue sheet given otherwise.
  const std::string& named =
      input.kind == InputKind::kFolder ? input.parts[place.part].path : input.path;
  if (prepared.options.dump) {
    const PartHit hit{found, place, spelling};
    return dumpHit(DumpRequest{input, search, prepared.given, prepared.options.base, hit, named,
                               prepared.options.makeTable, prepared.options.overwrite},
                   run.edge);
  }
  int status = reportTable(run, search, found, named);
  if (!run.pointers) return status;
  auto lines = reportPointers(input, search, prepared.given, prepared.options.base,
                              PartHit{found, place, spelling});
  if (!lines.ok()) return run.edge.failure(lines.error());
  run.out().write(lines.value().text);
  run.edge.notices(lines.value().notices);
  return status;
}

// What a ranking ended with: its report, the end of its list, or its failure; the exit status.
int printRanking(SearchRun& run, const RankOutcome& outcome) {
  if (const auto* failure = std::get_if<Failure>(&outcome)) return run.edge.failure(*failure);
  if (std::holds_alternative<NotFound>(outcome)) {
    printNotFound(run.out());
    return 0;
  }
  if (const auto* chosen = std::get_if<RankedReport>(&outcome)) {
    return reportHit(run, chosen->occurrence, chosen->spelling, chosen->place, chosen);
  }
  if (run.out().failed()) return 1;
  const RankedList& list = std::get<RankedList>(outcome);
  if (list.listed < list.total) {
    run.edge.notice(Warning{"Only the best " + std::to_string(list.listed) +
                            " of the hits read from a pipe are listed."});
  }
  printCount(list.total, run.out());
  return 0;
}

// Whether the ROM file of `input` is an empty regular file: no pipe, though it gives no size.
bool isEmptyFile(const Input& input) {
  std::FILE* file = input.parts.front().held;
  const bool empty = std::fseek(file, 0, SEEK_END) == 0 && std::ftell(file) == 0;
  std::clearerr(file);
  std::rewind(file);
  return empty;
}

// The counts of pointers to the text of every hit, for "-all" and "-rank", which need a base;
// none (with a warning) where the ROM file has none. For a ROM file a header gives the base of,
// "-all" says so first.
std::unique_ptr<InputPointerCounts> countPointers(SearchRun& run, const InputSearch& search) {
  const Prepared& prepared = run.prepared;
  const Options& options = prepared.options;
  if (!run.pointers || (!options.listAll && !options.rank)) return nullptr;
  // The files of a folder or disc image each have their own header: the base is the one given,
  // or the one each file's header tells. A ROM file without either counts nothing, and says so.
  std::string baseText;
  if (run.input.kind == InputKind::kFile) {
    PointerSetup setup{{}, *run.input.fileSize};
    if (options.base) {
      setup.rule.kind = BaseRule::Kind::kGiven;
      setup.rule.given = *options.base;
    } else {
      FileWindow window(run.input.parts.front().held, *run.input.fileSize);
      auto head = window.read(0, kSystemHeadBytes);
      if (!head.ok()) {
        run.fail(head.error());
        return nullptr;
      }
      setup.rule = systemBase(head.value(), setup.size);
    }
    if (!setup.rule.known()) {
      run.edge.notice(Warning{
          options.listAll ? "Without a base \"-all\" cannot count the pointers of every hit: "
                            "give \"-base\" (the report of one hit finds it)."
                          : "Without a base \"-rank\" cannot put the hits whose text has "
                            "pointers first: give \"-base\" (the report of one hit finds it)."});
      return nullptr;
    }
    baseText = baseLine(setup);
  }
  auto counts = std::make_unique<InputPointerCounts>(prepared.search, prepared.given, options.base);
  if (Status counted = counts->count(search); !counted.ok()) {
    run.fail(counted.error());
    return nullptr;
  }
  if (options.listAll) run.out().write(baseText);
  return counts;
}

// Searches `input` for what `prepared` asks, and reports, lists or ranks what it finds.
int searchInput(const Prepared& prepared, const Input& input, RunEdge& edge) {
  const Options& options = prepared.options;
  SearchRun run{prepared, input, edge};
  edge.notices(input.notices);
  // "-dump" is ignored with "-all", with a warning.
  const bool dump = options.dump && !options.listAll;
  run.pointers = options.pointers || dump;
  if (dump) {
    // The script's offsets are those of the file its texts are inserted into, read by offset.
    if (input.kind == InputKind::kIsoImage || input.kind == InputKind::kRawImage ||
        input.kind == InputKind::kCueSheet) {
      return edge.failure(UserError{"\"-dump\" needs the extracted file: give the file of the "
                                    "disc that holds the text, or a folder of the disc's files."});
    }
    if (!input.rereadable() && !isEmptyFile(input)) {
      return edge.failure(UserError{"\"-dump\" needs a ROM file it can read again, not a pipe."});
    }
  }
  if (run.pointers && !input.rereadable()) {
    // An empty file is no pipe: the scan tells it.
    if (!isEmptyFile(input)) {
      edge.notice(Warning{"\"-pointers\" is ignored: the ROM is read from a pipe, which cannot be "
                          "read twice."});
    }
    run.pointers = false;
  }
  bool unpack = options.unpack;
  if (unpack && !input.rereadable()) {
    if (!isEmptyFile(input)) {
      edge.notice(Warning{"\"-unpack\" is ignored: the ROM is read from a pipe, whose streams "
                          "cannot be read by offset."});
    }
    unpack = false;
  }
  if (unpack && input.kind != InputKind::kFile && input.kind != InputKind::kFolder &&
      !input.disc) {
    edge.notice(Warning{"The image holds no ISO-9660 file system: \"-unpack\" looks for "
                        "streams in the files of one, so its bytes are searched as they are."});
  }
  const ScanSet set(prepared.spellings);
  const InputReports reports{[&](const Warning& warning) { edge.notice(warning); },
                             [&](const SystemError& error) { run.fail(error); }};
  SearchProgress progress;
  progress.bytesTotal = bytesToRead(input);
  if (input.kind == InputKind::kFolder) progress.partsTotal = input.parts.size();
  const InputSearch search{input,
                           set,
                           prepared.spellings,
                           reports,
                           &progress,
                           threadsFor(UINT64_MAX),
                           unpack ? kUnpackStretchBytes : kStretchBytes,
                           unpack};
  const std::unique_ptr<InputPointerCounts> counts = countPointers(run, search);
  if (run.status != 0 && input.kind == InputKind::kFile) return run.status;
  PointersOf pointersOf;
  if (counts) pointersOf = [&](const HitPlace& place) { return counts->of(place); };
  const std::unique_ptr<RunEdge::Shown> shown = edge.showProgress(progress, options.rank);
  int result = 0;
  if (options.rank) {
    std::optional<std::uint64_t> nth;
    if (!options.listAll) nth = static_cast<std::uint64_t>(options.disp);
    RankRequest request{prepared.search, nth, prepared.table};
    if (counts) request.pointers = &pointersOf;
    request.spellings = prepared.spellings;
    request.progress = &progress;
    request.unpack = unpack;
    result = printRanking(run, rankHits(request, input, reports, search.threads, run.out()));
  } else if (options.listAll) {
    auto listed = listInputHits(search, prepared.table, run.out(), pointersOf);
    if (!listed.ok()) return std::max(run.status, run.edge.failure(listed.error()));
    if (run.out().failed()) return 1;
    printCount(listed.value(), run.out());
  } else {
    auto found = findNthHit(search, static_cast<std::uint64_t>(options.disp));
    if (auto* hit = std::get_if<PartHit>(&found)) {
      result = reportHit(run, hit->occurrence, hit->spelling, hit->place, nullptr);
    } else if (auto* error = std::get_if<SystemError>(&found)) {
      result = run.edge.failure(*error);
    } else {
      printNotFound(run.out());
    }
  }
  return std::max(run.status, result);
}

}  // namespace

int runSearch(const Options& options, RunEdge& edge) {
  std::optional<GivenTable> given;
  SearchRequest request{options.text, options.unit, options.autoCaps, options.phrase, {}, {},
                        options.anyOrder, {}};
  if (options.tablePath) {
    Notices notices;
    auto loaded = loadGivenTable(*options.tablePath, notices);
    edge.notices(notices);
    if (!loaded.ok()) return edge.failure(loaded.error());
    given = std::move(loaded).value();
    request.pins = tablePins(*given, options.unit);
    request.words = tableWords(*given, options.text, options.unit);
  }
  for (const std::string& value : options.alphabets) {
    auto loaded = loadOrder(value, options.unit);
    if (!loaded.ok()) return edge.failure(loaded.error());
    request.alphabets.push_back(std::move(loaded).value());
  }
  Notices notices;
  const auto compiled = compileSpellings(request, notices);
  edge.notices(notices);
  if (!compiled.ok()) return edge.failure(compiled.error());
  if (options.listAll && options.makeTable) {
    edge.notice(Warning{"\"-mktbl\" is ignored with \"-all\"."});
  }
  if (options.listAll && options.dump) {
    edge.notice(Warning{"\"-dump\" is ignored with \"-all\"."});
  }
  if (options.base && !options.pointers && !(options.dump && !options.listAll)) {
    edge.notice(Warning{"\"-base\" is ignored without \"-pointers\"."});
  }
  std::optional<TableDecoder> decoder;
  if (given) decoder.emplace(*given);
  const std::vector<Search>& spellings = compiled.value();
  const Prepared prepared{options, spellings.front(), spellings, given ? &*given : nullptr,
                          decoder ? &*decoder : nullptr};
  auto opened = openInput(options.romPath);
  if (!opened.ok()) return edge.failure(opened.error());
  Input& input = opened.value();
  // The raw sectors of a large image are told apart first, so that its stretches are scanned on
  // every core with what each needs of the sectors before it.
  if (threadsFor(UINT64_MAX) > 1) {
    if (Status read = readRawLayouts(input, kStretchBytes / 4, threadsFor(UINT64_MAX));
        !read.ok()) {
      return edge.failure(read.error());
    }
  }
  // The stretches of a ROM file find its streams through one mapping of it.
  if (options.unpack && input.kind == InputKind::kFile && input.fileSize) {
    InputPart& part = input.parts.front();
    part.bytes = std::make_shared<MappedFileSpace>(part.held, *input.fileSize);
  }
  return searchInput(prepared, input, edge);
}

}  // namespace quorvel
