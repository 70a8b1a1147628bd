// The pointers to streams' starts: the exact search for their offsets under each reading.
#include "text/streampointers.h"

#include <algorithm>

#include "pointers/pointerpass.h"
#include "text/candidatevalues.h"

namespace quorvel {
namespace {

struct StreamPass {
  std::vector<RangeReading> readings;  // of each range of values, by its index
  std::vector<std::uint32_t> streams;  // the stream of each range
  PointerPassResult found;
};

// The exact search for the offsets `starts` (one id each, in order) under every reading of the
// setup's rule.
Result<StreamPass> searchStarts(const PointerSetup& setup, FileWindow& window,
                                std::span<const std::uint64_t> starts) {
  StreamPass pass;
  PointerTargets targets;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    addCandidates(targets, pass.readings, nullptr, nullptr, setup.rule, starts[i], starts[i], 1,
                  static_cast<std::uint32_t>(i), Neighbours{});
  }
  targets.finish();
  if (targets.empty()) return pass;
  for (const PointerTargets::Range& range : targets.ranges()) pass.streams.push_back(range.id);
  const PointerQuery query{nullptr, &targets, setup.rule.formats(), nullptr, nullptr};
  QUORVEL_TRY_TAKE(found, searchForPointers(window.space(), query, starts.size()));
  pass.found = std::move(found);
  return pass;
}

}  // namespace

Result<PointerReport> findStreamPointers(const PointerSetup& setup, FileWindow& window,
                                         std::uint64_t start) {
  PointerReport report;
  report.text.start = start;
  if (!setup.rule.known()) {
    report.notices.push_back(Warning{
        "The pointers to a stream are searched for under a base: give \"-base\" (a Game Boy "
        "Advance header gives 8000000)."});
    return report;
  }
  const std::uint64_t starts[] = {start};
  QUORVEL_TRY_TAKE(pass, searchStarts(setup, window, starts));
  report.searched = true;
  std::vector<FoundPointer> found;
  for (const PointerHit& hit : pass.found.exact) {
    const RangeReading& reading = pass.readings[hit.target];
    found.push_back({hit, reading.base, start, reading.mapping, {}, {}, false, false});
  }
  // By offset; of two that share bytes (a 16-bit reading inside a 32-bit one), the first.
  std::stable_sort(found.begin(), found.end(), [](const FoundPointer& a, const FoundPointer& b) {
    return a.hit.offset < b.hit.offset;
  });
  std::uint64_t taken = 0;  // the end of the bytes of the last pointer kept
  for (FoundPointer& pointer : found) {
    if (!report.pointers.empty() && pointer.hit.offset < taken) continue;
    taken = pointer.hit.offset + formatBytes(pointer.hit.format);
    ++report.total;
    if (report.pointers.size() < kMaxReportedPointers) report.pointers.push_back(std::move(pointer));
  }
  return report;
}

Result<std::vector<std::uint64_t>> countStreamPointers(const PointerSetup& setup,
                                                       FileWindow& window,
                                                       std::span<const std::uint64_t> starts) {
  std::vector<std::uint64_t> counts(starts.size(), 0);
  if (!setup.rule.known() || starts.empty()) return counts;
  QUORVEL_TRY_TAKE(pass, searchStarts(setup, window, starts));
  // A place counts once for its stream, whatever readings of it hold the start.
  std::vector<std::uint64_t> lastPlace(starts.size(), UINT64_MAX);
  for (const PointerHit& hit : pass.found.exact) {
    const std::uint32_t stream = pass.streams[hit.target];
    if (lastPlace[stream] == hit.offset) continue;
    lastPlace[stream] = hit.offset;
    ++counts[stream];
  }
  return counts;
}

std::string streamPointerReportText(const PointerReport& report, const PointerSetup& setup) {
  return baseLine(setup) + pointerLines(report);
}

}  // namespace quorvel
