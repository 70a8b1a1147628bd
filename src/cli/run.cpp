// The run: help and usage, the banner, the option scan, the search, then the report of one
// occurrence (and its table), the list of all of them or their ranking. Every failure and
// report is printed here, once, through the printer of messages.h.
#include "cli/run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "cli/inputrun.h"
#include "cli/messages.h"
#include "cli/help.h"
#include "cli/optionscan.h"
#include "cli/progress.h"
#include "cli/runsteps.h"
#include "platform/output.h"
#include "platform/platform.h"
#include "report/list.h"
#include "report/maketable.h"
#include "report/report.h"
#include "rom/romscan.h"
#include "run/ranking.h"
#include "run/searchprogress.h"
#include "scan/alignedreading.h"
#include "scan/scanset.h"
#include "search/alphabet.h"
#include "search/compile.h"
#include "search/pins.h"
#include "search/spellings.h"
#include "table/giventable.h"
#include "table/tabledecoder.h"
#include "text/textpointers.h"

namespace quorvel {

// What "-pointers" reads the ROM with: a handle of its own, so that the texts around hits can be
// read while the scan goes on, and the base.
struct PointerRun {
  platform::OwnedFile file;
  FileWindow window;
  PointerSetup setup;
};

namespace {

int reportTable(const Prepared& run, const Search& search, const Occurrence& found,
                const HitWhere* where, Output& out);

}  // namespace

void printNotFound(Output& out) { out.write("String not found!\n"); }

void printCount(std::uint64_t count, Output& out) {
  if (count == 0) {
    printNotFound(out);
  } else {
    out.print("Occurrences: %llu\n", static_cast<unsigned long long>(count));
  }
}

int reportHit(const Prepared& run, const Occurrence& found, std::size_t spelling,
              const RankedReport* ranked, Output& out, const HitWhere* where) {
  const Search& search = run.spellings[spelling];
  if (where != nullptr) {
    out.write(reportText(search, found.bytes.span(), found.offset, where->before, where->after));
  } else {
    out.write(reportText(search, found.bytes.span(), found.offset));
  }
  if (ranked != nullptr) {
    out.print("Hit: %llu of %llu in file order, score %d\n",
              static_cast<unsigned long long>(ranked->hit.number()),
              static_cast<unsigned long long>(ranked->total),
              static_cast<int>(ranked->hit.score()));
  }
  const int status = reportTable(run, search, found, where, out);
  if (run.pointers == nullptr) return status;
  auto pointers =
      findPointers(search, run.given, run.pointers->setup, run.pointers->window, found);
  if (const auto* error = std::get_if<SystemError>(&pointers)) return printFailure(*error, out);
  const PointerReport& report = std::get<PointerReport>(pointers);
  out.write(pointerReportText(report, run.pointers->setup, search.unit));
  printNotices(report.notices, out);
  return status;
}

namespace {

// The table of the chosen occurrence of `search`, when asked for, named after the ROM or the file
// of a folder or disc image that holds the hit; the exit status.
int reportTable(const Prepared& run, const Search& search, const Occurrence& found,
                const HitWhere* where, Output& out) {
  if (!run.options.makeTable) return 0;
  if (auto misaligned = misalignedTableWarning(search, found.before.span(), found.bytes.span(),
                                               found.after.span())) {
    printNotice(*misaligned, out);
  }
  const TableOutcome table = makeTable(
      search, found.bytes.span(),
      TableRequest{where != nullptr ? where->romPath : run.options.romPath, run.options.overwrite,
                   run.given});
  printNotices(table.notices, out);
  if (table.created) out.write("Creating table... ");
  if (table.failure) {
    printFailure(*table.failure, out);  // mostly the run still ends as one that found its hit
  } else if (table.created) {
    out.write("Done!\n");
  }
  return table.status;
}

int reportOccurrence(const Prepared& run, RomScan& scan, Output& out) {
  std::uint64_t remaining = static_cast<std::uint64_t>(run.options.disp);
  const ScanStep step = scan.next(remaining);
  if (const auto* error = std::get_if<SystemError>(&step)) return printFailure(*error, out);
  if (std::holds_alternative<NotFound>(step)) {
    printNotFound(out);
    return 0;
  }
  return reportHit(run, std::get<Occurrence>(step), scan.spelling(), nullptr, out);
}

int listAll(const Prepared& run, RomScan& scan, const PointerCounts* pointers, Output& out) {
  const auto listed = listOccurrences(run.spellings, run.table, scan, out, pointers);
  if (const auto* error = std::get_if<SystemError>(&listed)) return printFailure(*error, out);
  if (out.failed()) return 1;
  printCount(std::get<std::uint64_t>(listed), out);
  return 0;
}

int rank(const Prepared& run, std::FILE* file, const PointerCounts* pointers,
         SearchProgress& progress, Output& out) {
  std::optional<std::uint64_t> nth;
  if (!run.options.listAll) nth = static_cast<std::uint64_t>(run.options.disp);
  RankRequest request{run.search, nth, run.table, 0, pointers, run.spellings};
  request.progress = &progress;
  return printRanking(run, rankHits(request, file, out), out);
}

}  // namespace

int printRanking(const Prepared& run, const RankOutcome& outcome, Output& out,
                 const std::function<HitWhere(const HitPlace&)>& where) {
  if (const auto* failure = std::get_if<Failure>(&outcome)) return printFailure(*failure, out);
  if (std::holds_alternative<NotFound>(outcome)) {
    printNotFound(out);
    return 0;
  }
  if (const auto* chosen = std::get_if<RankedReport>(&outcome)) {
    if (!where) return reportHit(run, chosen->occurrence, chosen->spelling, chosen, out);
    const HitWhere place = where(chosen->place);
    return reportHit(run, chosen->occurrence, chosen->spelling, chosen, out, &place);
  }
  if (out.failed()) return 1;
  const RankedList& list = std::get<RankedList>(outcome);
  if (list.listed < list.total) {
    printNotice(Warning{"Only the best " + std::to_string(list.listed) +
                        " of the hits read from a pipe are listed."},
                out);
  }
  printCount(list.total, out);
  return 0;
}

namespace {

// What "-pointers" needs of the ROM opened as `file`: a second handle and the base, given or
// read from the ROM's header; none, with a warning, for a pipe, which cannot be read twice.
std::variant<std::optional<PointerRun>, SystemError> preparePointers(const Options& options,
                                                                     std::FILE* file,
                                                                     Output& out) {
  if (!options.pointers) return std::optional<PointerRun>();
  const std::optional<std::uint64_t> size = platform::regularFileSizeLeft(file);
  if (!size) {
    // A directory and an empty file are no pipes: the scan reports them.
    const bool empty = std::fseek(file, 0, SEEK_END) == 0 && std::ftell(file) == 0;
    std::clearerr(file);
    std::rewind(file);
    if (empty || platform::isDirectory(options.romPath)) return std::optional<PointerRun>();
    printNotice(Warning{"\"-pointers\" is ignored: the ROM is read from a pipe, which cannot be "
                        "read twice."},
                out);
    return std::optional<PointerRun>();
  }
  auto opened = openRomFile(options.romPath);
  if (auto* error = std::get_if<SystemError>(&opened)) return std::move(*error);
  platform::OwnedFile second = std::move(std::get<platform::OwnedFile>(opened));
  std::FILE* handle = second.get();
  std::optional<PointerRun> prepared(
      PointerRun{std::move(second), FileWindow(handle, *size), PointerSetup{{}, *size}});
  if (options.base) {
    prepared->setup.rule.kind = BaseRule::Kind::kGiven;
    prepared->setup.rule.given = *options.base;
  } else {
    auto head = prepared->window.read(0, kSystemHeadBytes);
    if (auto* error = std::get_if<SystemError>(&head)) return std::move(*error);
    prepared->setup.rule = systemBase(std::get<std::span<const std::uint8_t>>(head), *size);
  }
  return prepared;
}

// The pointers to the text of every hit, for "-all" and "-rank", which need a base; none (with a
// warning) without one.
std::variant<std::optional<PointerCounts>, SystemError> countPointers(const Prepared& run,
                                                                      std::FILE* file,
                                                                      Output& out) {
  if (run.pointers == nullptr || (!run.options.listAll && !run.options.rank)) {
    return std::optional<PointerCounts>();
  }
  if (!run.pointers->setup.rule.known()) {
    printNotice(Warning{run.options.listAll
                            ? "Without a base \"-all\" cannot count the pointers of every hit: "
                              "give \"-base\" (the report of one hit finds it)."
                            : "Without a base \"-rank\" cannot put the hits whose text has "
                              "pointers first: give \"-base\" (the report of one hit finds it)."},
                out);
    return std::optional<PointerCounts>();
  }
  std::optional<PointerCounts> counts;
  counts.emplace(run.search, run.given, run.pointers->setup, run.pointers->window);
  if (auto error = counts->count(file)) return std::move(*error);
  std::rewind(file);
  if (run.options.listAll) out.write(baseLine(run.pointers->setup));
  return counts;
}

// Opens the ROM and reports, lists or ranks what the search finds in it; a folder or a disc
// image goes to the search of its parts.
int searchRom(Prepared run, Output& out) {
  const std::string& path = run.options.romPath;
  if (platform::isFolder(path)) return searchInput(run, InputKind::kFolder, out);
  auto opened = openRomFile(path);
  if (const auto* error = std::get_if<SystemError>(&opened)) return printFailure(*error, out);
  platform::OwnedFile file = std::move(std::get<platform::OwnedFile>(opened));
  const auto kind = imageKind(file.get(), path);
  if (const auto* error = std::get_if<SystemError>(&kind)) return printFailure(*error, out);
  if (const auto& image = std::get<std::optional<InputKind>>(kind)) {
    file.reset();
    return searchInput(run, *image, out);
  }
  auto pointers = preparePointers(run.options, file.get(), out);
  if (const auto* error = std::get_if<SystemError>(&pointers)) return printFailure(*error, out);
  std::optional<PointerRun>& pointerRun = std::get<std::optional<PointerRun>>(pointers);
  if (pointerRun) run.pointers = &*pointerRun;
  auto counted = countPointers(run, file.get(), out);
  if (const auto* error = std::get_if<SystemError>(&counted)) return printFailure(*error, out);
  const std::optional<PointerCounts>& counts = std::get<std::optional<PointerCounts>>(counted);
  const PointerCounts* perHit = counts ? &*counts : nullptr;
  SearchProgress progress;
  progress.bytesTotal = platform::regularFileSizeLeft(file.get()).value_or(0);
  const ProgressLine line(progress, run.options.rank, out);
  if (run.options.rank) return rank(run, file.get(), perHit, progress, out);
  RomScan scan(file.get(), ScanSet(run.spellings), run.options.listAll ? kPreviewBytes : 0);
  scan.watch(ScanWatch{nullptr, &progress.bytesRead});
  if (run.options.listAll) return listAll(run, scan, perHit, out);
  return reportOccurrence(run, scan, out);
}

// The search the options ask for, the table given and the alphabets loaded on the way; the
// failure that ends the run otherwise.
int prepareAndSearch(const Options& options, Output& out) {
  std::optional<GivenTable> given;
  SearchRequest request{options.text, options.unit, options.autoCaps, options.phrase, {}, {},
                        options.anyOrder, {}};
  if (options.tablePath) {
    Notices notices;
    auto loaded = loadGivenTable(*options.tablePath, notices);
    printNotices(notices, out);
    if (const auto* failure = std::get_if<Failure>(&loaded)) return printFailure(*failure, out);
    given = std::move(std::get<GivenTable>(loaded));
    request.pins = tablePins(*given, options.unit);
    request.words = tableWords(*given, options.text, options.unit);
  }
  for (const std::string& value : options.alphabets) {
    auto loaded = loadOrder(value, options.unit);
    if (const auto* failure = std::get_if<Failure>(&loaded)) return printFailure(*failure, out);
    request.alphabets.push_back(std::move(std::get<CharOrder>(loaded)));
  }
  Notices notices;
  const auto compiled = compileSpellings(request, notices);
  printNotices(notices, out);
  if (const auto* error = std::get_if<UserError>(&compiled)) return printFailure(*error, out);
  if (options.listAll && options.makeTable) {
    printNotice(Warning{"\"-mktbl\" is ignored with \"-all\"."}, out);
  }
  if (options.base && !options.pointers) {
    printNotice(Warning{"\"-base\" is ignored without \"-pointers\"."}, out);
  }
  std::optional<TableDecoder> reader;
  if (given) reader.emplace(*given);
  const std::vector<Search>& spellings = std::get<std::vector<Search>>(compiled);
  const Prepared run{options, spellings.front(), spellings, given ? &*given : nullptr,
                     reader ? &*reader : nullptr};
  return searchRom(run, out);
}

bool isAny(const char* arg, std::initializer_list<const char*> words) {
  for (const char* word : words) {
    if (std::strcmp(arg, word) == 0) return true;
  }
  return false;
}

int run(int argc, char** argv, Output& out) {
  if (argc > 1 && argv[1] != nullptr) {
    if (isAny(argv[1], {"-help", "--help", "-h"})) {
      out.write(helpText());
      return 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
      out.write(versionText());
      return 0;
    }
  }
  if (argc <= 2) {
    const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : "quorvel";
    out.print("Usage: %s <filename> <string>\n", program);
    out.print("For an explanation of optional arguments, type \"%s -help\".\n", program);
    return 1;
  }
  // Before anything is written: standard output may be the ROM itself.
  if (const auto error = refuseRomAsOutput(argv[1])) return printFailure(*error, out);
  out.write(bannerText());
  const ParsedOptions parsed = parseOptions(argc, argv);
  printNotices(parsed.notices, out);
  if (parsed.fatal) return 1;
  return prepareAndSearch(parsed.options, out);
}

}  // namespace

int runQuorvel(int argc, char** argv) {
  std::clearerr(stdout);
  Output out(stdout);
  int status;
  try {
    status = run(argc, argv, out);
  } catch (const std::bad_alloc&) {
    printSystemError(systemError("Allocating memory", ENOMEM));
    status = 1;
  }
  // A report that could not be written has not been seen: that is a failure of its own.
  if (const auto error = out.finish()) {
    printSystemError(*error);
    status = 1;
  }
  return status;
}

}  // namespace quorvel
