// The search of a folder or disc image, printed as the search of one file is, with the place of
// each hit; each part that cannot be read is told in its turn, and the run ends with status 1.
#include "cli/inputrun.h"

#include <algorithm>

#include "cli/messages.h"
#include "cli/progress.h"
#include "input/cdsector.h"
#include "report/placelines.h"
#include "run/inputrank.h"
#include "run/inputsearch.h"
#include "scan/scan.h"
#include "util/threads.h"
#include "util/orderedparts.h"

namespace quorvel {
namespace {

// The bytes a search of `input` reads, as far as they are known before: a folder's are not.
std::uint64_t bytesToRead(const Input& input) {
  std::uint64_t bytes = 0;
  for (const InputPart& part : input.parts) {
    for (const PartRange& range : part.ranges) {
      const std::uint64_t size = range.end - range.start;
      bytes += range.raw ? size / kRawSectorBytes * kBlockBytes : size;
    }
  }
  return bytes;
}

HitWhere whereOf(const Input& input, const HitPlace& place) {
  // The table is named after the file of a folder that holds the hit, as after a ROM file; after
  // the image or cue sheet given otherwise.
  const std::string& named =
      input.kind == InputKind::kFolder ? input.parts[place.part].path : input.path;
  return HitWhere{linesBeforeOffset(input, place), linesAfterOffset(place), named};
}

int search(const Prepared& run, const Input& input, Output& out) {
  printNotices(input.notices, out);
  // The parts of an input are searched for the string as written, and read once each.
  if (run.spellings.size() > 1) {
    printNotice(Warning{"In a folder or disc image the string is searched as written: the "
                        "entries of \"-tbl\" that spell it are not."},
                out);
  }
  if (run.options.pointers) {
    printNotice(Warning{"\"-pointers\" is ignored in a folder or disc image."}, out);
  }
  SearchProgress progress;
  progress.bytesTotal = bytesToRead(input);
  if (input.kind == InputKind::kFolder) progress.partsTotal = input.parts.size();
  const ProgressLine line(progress, run.options.rank, out);
  int status = 0;
  const InputReports reports{
      [&](const Warning& warning) { printNotice(warning, out); },
      [&](const SystemError& error) { status = printFailure(error, out); }};
  const ScanPattern pattern = makeScanPattern(run.search);
  const unsigned threads = threadsFor(input.parts.size());
  const InputSearch search{input, pattern, reports, &progress, threads};
  auto where = [&](const HitPlace& place) { return whereOf(input, place); };
  int result = 0;
  if (run.options.rank) {
    std::optional<std::uint64_t> nth;
    if (!run.options.listAll) nth = static_cast<std::uint64_t>(run.options.disp);
    RankRequest request{run.search, nth, run.table};
    request.progress = &progress;
    InputRankSource source(input, reports, threads);
    result = printRanking(run, rankHits(request, source, out), out, where);
  } else if (run.options.listAll) {
    const std::uint64_t count = listInputHits(search, run.search, run.table, out);
    if (out.failed()) return 1;
    printCount(count, out);
  } else {
    auto found = findNthHit(search, static_cast<std::uint64_t>(run.options.disp));
    if (const auto* hit = std::get_if<PartHit>(&found)) {
      const HitWhere place = where(hit->place);
      result = reportHit(run, hit->occurrence, 0, nullptr, out, &place);
    } else {
      printNotFound(out);
    }
  }
  return std::max(status, result);
}

}  // namespace

int searchInput(const Prepared& run, InputKind kind, Output& out) {
  const std::string& path = run.options.romPath;
  auto opened = kind == InputKind::kFolder ? openFolder(path) : openImage(path, kind);
  if (const auto* failure = std::get_if<Failure>(&opened)) return printFailure(*failure, out);
  return search(run, std::get<Input>(opened), out);
}

}  // namespace quorvel
