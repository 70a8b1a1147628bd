// The run: help and usage, the banner, the option scan, the search, then the report of one
// occurrence (and its table) or the list of all of them. Every failure is printed here, once.
#include "run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <variant>

#include "giventable.h"
#include "list.h"
#include "maketable.h"
#include "options.h"
#include "output.h"
#include "prepare.h"
#include "rankrun.h"
#include "report.h"
#include "romscan.h"
#include "scan.h"

namespace quorvel {
namespace {

constexpr const char* kBanner = "Quorvel 0.1  Copyright (c) 2026 the Quorvel developers\n";
constexpr const char* kHelp =
    "Quorvel 0.1 - optional arguments:\n"
    "  -mktbl              Create the table file for the English alphabet in the\n"
    "                      case that was searched for.\n"
    "  -autocaps <letter>  Automatically generate the uppercase alphabet of the ROM\n"
    "                      and include it in your table file.\n"
    "  -disp <number>      Specify which occurrence of the string you want to\n"
    "                      be returned (and subsequently used to make a table file).\n"
    "  -f                  Allows for overwriting of an existing table file.\n"
    "  -all                List every occurrence with a preview of the text around it\n"
    "                      instead of reporting one.\n"
    "  -16le               Read the text as 16-bit codes, low byte first, at every\n"
    "                      byte offset.\n"
    "  -16be               Read the text as 16-bit codes, high byte first, at every\n"
    "                      byte offset.\n"
    "  -phrase             Search the string as it is written: capitals, small\n"
    "                      letters and digits each in their own order, every other\n"
    "                      character standing for itself.\n"
    "  -alphabet <name>    Search in another order of characters: hiragana, katakana,\n"
    "                      hiragana-0201, katakana-0201, hiragana-jis, katakana-jis,\n"
    "                      or a file: a .tbl table or a text of the characters in order.\n"
    "  -tbl <file>         Search, preview and grow with a table you have: its codes\n"
    "                      fix the characters it holds, and \"-mktbl\" adds what a hit\n"
    "                      reveals to its lines.\n"
    "  -rank               Put the hits whose surroundings read most like text first;\n"
    "                      \"-disp\" then picks the n-th best.\n";

// Prints a failure in its own form; the run then ends with status 1.
int fail(const Failure& failure, Output& out) {
  // A user error goes out through `out`, in order with the rest of the text, while a system error
  // goes to printSystemError without passing through it.
  if (const auto* error = std::get_if<UserError>(&failure)) {
    out.write(error->message);
  } else {
    printSystemError(std::get<SystemError>(failure));
  }
  return 1;
}

// Reports the wanted occurrence and writes its table when asked to.
int reportOccurrence(const Options& options, const Search& search, const GivenTable* given,
                     RomScan& scan, Output& out) {
  // next() counts its argument down, so it gets a local copy, which must be at least 1. With
  // "-disp 3" the scan passes two hits and stops on the third, when the count reaches 0.
  std::uint64_t remaining = static_cast<std::uint64_t>(options.disp);
  const ScanStep step = scan.next(remaining);
  if (const auto* error = std::get_if<SystemError>(&step)) return fail(*error, out);
  // Also reached when the ROM has hits but fewer than asked for, such as two hits with "-disp 3".
  // A search that ran to the end without a hit is not a failure, hence status 0.
  if (std::holds_alternative<NotFound>(step)) {
    out.write("String not found!\n");
    return 0;
  }
  // Refers into `step`, which therefore has to stay alive until the report and the table are done.
  const Occurrence& found = std::get<Occurrence>(step);
  out.write(reportText(search, found.bytes.span(), found.offset));
  if (options.makeTable) {
    makeTable(search, found.bytes.span(), options.romPath, options.overwrite, given, out);
  }
  return 0;
}

// Opens the ROM and reports, lists or ranks what the search finds in it.
int searchRom(const Options& options, const Search& search, const GivenTable* given, Output& out) {
  auto opened = openRomFile(options.romPath);
  if (const auto* error = std::get_if<SystemError>(&opened)) return fail(*error, out);
  std::FILE* const file = std::get<std::FILE*>(opened);
  // `table` points into this optional, so the reader must outlive the listing or ranking that uses
  // it. Without a given table it stays empty and `table` is null.
  std::optional<TableReader> reader;
  if (given != nullptr) reader.emplace(*given);
  const TableReader* const table = reader ? &*reader : nullptr;
  // Tested before the RomScan is built, because that constructor takes over `file` and rankHits
  // needs the handle itself. It also means that "-rank" is chosen over "-all" when both are given.
  if (options.rank) return rankHits(RankRun{options, search, given, table}, file, out);
  // Only the list shows surrounding text. The report of a single hit needs no more than the hit's
  // own bytes, so it asks for no context.
  RomScan scan(file, makeScanPattern(search), options.listAll ? kPreviewBytes : 0);
  if (options.listAll) return listOccurrences(search, table, scan, out);
  return reportOccurrence(options, search, given, scan, out);
}

// Goes through the stages in order and returns at the first that fails. The result is the exit
// status: 0 for help and for a completed search, 1 for wrong usage or a failure.
int run(int argc, char** argv, Output& out) {
  // Comes before the argument count check, since "-help" alone gives an argc of 2 and would
  // otherwise end in the usage text.
  if (argc > 1 && argv[1] != nullptr && std::strcmp(argv[1], "-help") == 0) {
    out.write(kHelp);
    return 0;
  }
  if (argc <= 2) {
    // argc may be 0 and argv[0] null, so a fixed name stands in.
    const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : "quorvel";
    out.print("Usage: %s <filename> <string>\n", program);
    out.print("For an explanation of optional arguments, type \"%s -help\".\n", program);
    return 1;
  }
  // Before anything is written: standard output may be the ROM itself.
  if (const auto error = refuseRomAsOutput(argv[1])) return fail(*error, out);
  out.write(kBanner);
  const ParsedOptions parsed = parseOptions(argc, argv);
  // Written before `fatal` is tested, so that the messages appear even when the run stops here.
  out.write(parsed.messages);
  if (parsed.fatal) return 1;
  const Options& options = parsed.options;

  std::string messages;
  std::optional<GivenTable> given;
  Pins pins;
  if (options.tablePath) {
    auto loaded = loadGivenTable(*options.tablePath, messages);
    out.write(messages);
    // Already written above; emptied so that the write after prepareSearch does not repeat it.
    messages.clear();
    if (const auto* failure = std::get_if<Failure>(&loaded)) return fail(*failure, out);
    given = std::move(std::get<GivenTable>(loaded));
    // Needs the loaded table and the chosen unit, and must precede prepareSearch, which takes the
    // pins. Without "-tbl" they stay as constructed.
    pins = tablePins(*given, options.unit);
  }
  auto prepared = prepareSearch(options, pins, messages);
  out.write(messages);
  if (const auto* failure = std::get_if<Failure>(&prepared)) return fail(*failure, out);
  const Search& search = std::get<Search>(prepared);
  // Only a warning: the run goes on, and the listing branch of searchRom never reaches
  // reportOccurrence, where the table would be made.
  if (options.listAll && options.makeTable) {
    out.write("Warning: \"-mktbl\" is ignored with \"-all\".\n");
  }

  return searchRom(options, search, given ? &*given : nullptr, out);
}

}  // namespace

// Wraps run() so that running out of memory and failed output both end in status 1.
int runQuorvel(int argc, char** argv) {
  std::clearerr(stdout);
  // Declared outside the try block, so text written before an allocation failure still gets its
  // finish() below.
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
    // Replaces even a status of 0 from a search that succeeded.
    status = 1;
  }
  return status;
}

}  // namespace quorvel
