// The pointers of a run: the report of one hit's, and the counts for every hit.
#include "run/pointerrun.h"

#include <algorithm>
#include <utility>

#include "pointers/filewindow.h"
#include "pointers/systembase.h"
#include "text/streampointers.h"

namespace quorvel {
namespace {

// What the pointer search of the file `file` takes for its base: the one given, or the one its
// header tells.
Result<PointerSetup> setupOf(FileWindow& window, std::optional<std::int64_t> base) {
  PointerSetup setup{{}, window.size()};
  if (base) {
    setup.rule.kind = BaseRule::Kind::kGiven;
    setup.rule.given = *base;
    return setup;
  }
  QUORVEL_TRY_TAKE(head, window.read(0, kSystemHeadBytes));
  setup.rule = systemBase(head, window.size());
  return setup;
}

// The offset of the hit at `place` in the file that holds it.
std::uint64_t offsetInFile(const HitPlace& place) {
  return place.file ? place.file->offset : place.offset;
}

// The file that holds the hit at `place`, a window that reads it, and the base of its pointers;
// no window, the warning among the report's notices, where the hit lies in a disc image outside
// every file of its file system.
Result<HitPointers> openHit(const Input& input, const HitPlace& place,
                            std::optional<std::int64_t> base) {
  HitPointers pointers;
  auto opened = hitFile(input, place);
  if (auto* warning = std::get_if<Warning>(&opened)) {
    pointers.report.notices.push_back(*warning);
    return pointers;
  }
  if (auto* error = std::get_if<SystemError>(&opened)) return std::move(*error);
  pointers.file = std::move(std::get<HitFile>(opened));
  pointers.window = std::make_unique<FileWindow>(*pointers.file.bytes);
  QUORVEL_TRY_TAKE(setup, setupOf(*pointers.window, base));
  pointers.setup = setup;
  return pointers;
}

}  // namespace

Result<HitPointers> findHitPointers(const Input& input, const Search& search,
                                    const GivenTable* given, std::optional<std::int64_t> base,
                                    const PartHit& hit) {
  QUORVEL_TRY_TAKE(pointers, openHit(input, hit.place, base));
  if (!pointers.window) return pointers;
  Occurrence inFile = hit.occurrence;
  inFile.offset = pointers.file.hitOffset;
  QUORVEL_TRY_TAKE(report, findPointers(search, given, pointers.setup, *pointers.window, inFile));
  pointers.report = std::move(report);
  return pointers;
}

Result<PointerLines> reportPointers(const Input& input, const Search& search,
                                    const GivenTable* given, std::optional<std::int64_t> base,
                                    const PartHit& hit) {
  if (hit.place.stream) {
    // The pointers to a stream's start: where it is, its data is had.
    QUORVEL_TRY_TAKE(opened, openHit(input, hit.place, base));
    if (!opened.window) return PointerLines{"", std::move(opened.report.notices)};
    QUORVEL_TRY_TAKE(report, findStreamPointers(opened.setup, *opened.window, opened.file.hitOffset));
    return PointerLines{streamPointerReportText(report, opened.setup), std::move(report.notices)};
  }
  QUORVEL_TRY_TAKE(found, findHitPointers(input, search, given, base, hit));
  if (!found.window) return PointerLines{"", std::move(found.report.notices)};
  return PointerLines{pointerReportText(found.report, found.setup, search.unit),
                      std::move(found.report.notices)};
}

// The hits of one file, from the first of them on, and the count of the pointers to their texts.
struct InputPointerCounts::Group {
  HitPlace first;
  HitFile file;
  std::unique_ptr<FileWindow> window;
  PointerSetup setup;
  std::unique_ptr<PointerCounts> counts;  // none where nothing is counted in the file
  // The starts of the streams whose data holds hits ("-unpack"), rising, and the pointers to
  // each once counted.
  std::vector<std::uint64_t> streams;
  std::vector<std::uint64_t> streamCounts;
};

InputPointerCounts::InputPointerCounts(const Search& search, const GivenTable* given,
                                       std::optional<std::int64_t> base)
    : search_(search), given_(given), base_(base) {}

InputPointerCounts::~InputPointerCounts() = default;

Status InputPointerCounts::finish(Group& group) {
  if (!group.counts) return {};
  QUORVEL_TRY(group.counts->finish());
  QUORVEL_TRY_TAKE(streams, countStreamPointers(group.setup, *group.window, group.streams));
  group.streamCounts = std::move(streams);
  // The counts are all that is read from now on: the file is let go.
  group.file.opened.reset();
  return {};
}

Status InputPointerCounts::count(const InputSearch& search) {
  const Input& input = search.input;
  // Only a ROM file's failures are told here; those of the parts of a folder or disc image are
  // told by the search that follows, which meets them again.
  const bool told = input.kind == InputKind::kFile;
  for (std::size_t part = 0; part < input.parts.size(); ++part) {
    PartScan scan(input, ScanUnit{part, std::nullopt, {}, search.unpack}, search.set, 0);
    for (;;) {
      std::uint64_t remaining = 1;
      PartStep step = scan.next(remaining);
      if (auto* error = std::get_if<SystemError>(&step)) {
        if (told) return std::move(*error);
        break;
      }
      if (std::holds_alternative<NotFound>(step)) break;
      if (std::holds_alternative<Warning>(step)) continue;
      const PartHit& hit = std::get<PartHit>(step);
      if (groups_.empty() || !sameHitFile(groups_.back()->first, hit.place)) {
        if (!groups_.empty()) QUORVEL_TRY(finish(*groups_.back()));
        auto group = std::make_unique<Group>();
        group->first = hit.place;
        auto opened = hitFile(input, hit.place);
        if (auto* error = std::get_if<SystemError>(&opened)) {
          if (told) return std::move(*error);
        } else if (auto* file = std::get_if<HitFile>(&opened)) {
          group->file = std::move(*file);
          group->window = std::make_unique<FileWindow>(*group->file.bytes);
          auto setup = setupOf(*group->window, base_);
          if (!setup.ok()) {
            if (told) return std::move(setup).error();
          } else if (setup.value().rule.known()) {
            group->setup = setup.value();
            group->counts = std::make_unique<PointerCounts>(search_, given_, group->setup,
                                                            *group->window);
          }
        }
        groups_.push_back(std::move(group));
      }
      Group& group = *groups_.back();
      if (!group.counts) continue;
      if (hit.place.stream) {
        const std::uint64_t start = offsetInFile(hit.place);
        if (group.streams.empty() || group.streams.back() != start) group.streams.push_back(start);
        continue;
      }
      Occurrence inFile = hit.occurrence;
      inFile.offset = offsetInFile(hit.place);
      if (Status added = group.counts->add(inFile); !added.ok()) {
        if (told) return added;
        group.counts.reset();
      }
    }
  }
  if (!groups_.empty()) {
    if (Status done = finish(*groups_.back()); !done.ok() && told) return done;
  }
  return {};
}

std::uint64_t InputPointerCounts::of(const HitPlace& place) const {
  // The last group that starts at or before the hit: the count met a new group wherever the
  // file changed from one hit to the next.
  const auto after = std::upper_bound(
      groups_.begin(), groups_.end(), place, [](const HitPlace& at, const auto& group) {
        return std::pair(at.part, at.offset) < std::pair(group->first.part, group->first.offset);
      });
  if (after == groups_.begin()) return 0;
  const Group& group = **(after - 1);
  if (!sameHitFile(group.first, place) || !group.counts) return 0;
  if (place.stream) {
    const auto stream = std::lower_bound(group.streams.begin(), group.streams.end(),
                                         offsetInFile(place));
    const auto index = static_cast<std::size_t>(stream - group.streams.begin());
    if (stream == group.streams.end() || *stream != offsetInFile(place) ||
        index >= group.streamCounts.size()) {
      return 0;
    }
    return group.streamCounts[index];
  }
  return group.counts->of(offsetInFile(place));
}

}  // namespace quorvel
