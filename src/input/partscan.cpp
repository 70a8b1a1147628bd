// A part scanned range by range, and hits of it read again.
#include "input/partscan.h"

#include <algorithm>
#include <cerrno>

#include "platform/namerules.h"
#include "platform/platform.h"
#include "util/orderedparts.h"

namespace quorvel {
namespace {

SystemError shrank(const std::string& path) { return {path, "File shrank while being read"}; }

// The file of part `part` opened for reading, and its size; or why it cannot be read.
std::variant<platform::OwnedFile, SystemError> openPartFile(const InputPart& part,
                                                            std::uint64_t& size) {
  if (part.failure) return *part.failure;
  // On Windows a file named like a device (aux.bin) would open the device.
  if (namesDevice(part.path, platform::nameRules())) return deviceNameError(part.path);
  if (platform::isStandardOutput(part.path)) {
    return SystemError{part.path, "Input file is also the output"};
  }
  const platform::OpenedWhole opened = platform::openToReadWhole(part.path);
  if (const int* code = std::get_if<int>(&opened)) return systemError(part.path, *code);
  if (std::holds_alternative<platform::IsFifo>(opened)) {
    return SystemError{part.path, "Is a FIFO, not a file"};
  }
  platform::OwnedFile file(std::get<std::FILE*>(opened));
  const auto left = platform::regularFileSizeLeft(file.get());
  // An empty file has nothing to search; one that holds bytes but gives its size as 0 (as the
  // files of /proc do) has no size to read up to.
  if (!left && std::fgetc(file.get()) != EOF) {
    return SystemError{part.path, "Gives no size, so it cannot be searched"};
  }
  size = left.value_or(0);
  return file;
}

// The ranges of a part whose file holds `size` bytes: a file of a folder is one range of bytes.
std::vector<PartRange> rangesOf(const InputPart& part, std::uint64_t size) {
  if (part.ranges.empty()) {
    if (size == 0) return {};
    return {PartRange{false, 0, size, 0}};
  }
  return part.ranges;
}

}  // namespace

PartScan::PartScan(const Input& input, std::size_t part, const ScanPattern& pattern,
                   std::size_t context, const ScanWatch& watch, std::optional<std::uint64_t> size,
                   ScanRoom* room)
    : input_(input),
      part_(part),
      pattern_(pattern),
      context_(context),
      watch_(watch),
      wantedSize_(size),
      room_(room) {}

PartScan::~PartScan() = default;

SystemError PartScan::named(SystemError error) const {
  if (input_.partPrefix()) error.prefix = input_.parts[part_].path;
  return error;
}

std::optional<SystemError> PartScan::open() {
  const InputPart& part = input_.parts[part_];
  auto opened = openPartFile(part, size_);
  if (auto* error = std::get_if<SystemError>(&opened)) return std::move(*error);
  file_ = std::move(std::get<platform::OwnedFile>(opened));
  if (wantedSize_) {
    if (size_ < *wantedSize_) return named(shrank("Copying ROM into RAM"));
    size_ = *wantedSize_;
  }
  ranges_ = rangesOf(part, size_);
  for (const PartRange& range : ranges_) {
    if (range.end > size_) return named(shrank("Copying ROM into RAM"));
  }
  return std::nullopt;
}

std::optional<SystemError> PartScan::startRange() {
  const PartRange& range = ranges_[range_];
  if (const int error = platform::seekFile(file_.get(), range.start); error != 0) {
    return named(systemError("Copying ROM into RAM", error));
  }
  if (range.raw) {
    sectors_ = std::make_unique<SectorSource>(
        file_.get(), RawRange{range.start, range.end, range.firstSector},
        RomScan::windowBytes(pattern_, context_));
    scan_ = std::make_unique<RomScan>(*sectors_, pattern_, context_);
  } else {
    // From the start of the file it is mapped where the system can, unless there is room to
    // read it into; elsewhere it is read.
    scan_ = std::make_unique<RomScan>(file_.get(), pattern_, context_, RomScan::kDefaultChunkSize,
                                      range.end - range.start, room_);
  }
  scan_->watch(watch_);
  return std::nullopt;
}

PartStep PartScan::next(std::uint64_t& remaining) {
  if (over_) return NotFound{};
  if (!file_) {
    if (auto error = open()) {
      over_ = true;
      return std::move(*error);
    }
  }
  for (;;) {
    if (!scan_) {
      if (range_ >= ranges_.size()) {
        over_ = true;
        file_.reset();
        return NotFound{};
      }
      if (auto error = startRange()) {
        over_ = true;
        return std::move(*error);
      }
    }
    ScanStep step = scan_->next(remaining);
    if (auto* found = std::get_if<Occurrence>(&step)) {
      PartHit hit{std::move(*found), {}};
      const PartRange& range = ranges_[range_];
      if (sectors_) {
        const SectorPlace place = sectors_->placeOf(hit.occurrence.offset);
        hit.occurrence.offset = place.offset;
        hit.place.sector = place;
      } else {
        hit.occurrence.offset += range.start;
      }
      hit.place.part = part_;
      hit.place.offset = hit.occurrence.offset;
      // The sectors before a hit have all been met.
      const Form2Sectors* forms = sectors_ ? &sectors_->forms() : nullptr;
      auto file = discFileAt(input_, part_, range_, hit.place.offset, hit.place.sector,
                             [forms](std::uint64_t from, std::uint64_t to) {
                               return std::variant<std::uint64_t, SystemError>(
                                   forms != nullptr ? forms->count(from, to) : 0);
                             });
      if (auto* error = std::get_if<SystemError>(&file)) {
        over_ = true;
        scan_.reset();
        return named(std::move(*error));
      }
      hit.place.file = std::get<std::optional<DiscFilePlace>>(file);
      return hit;
    }
    if (auto* error = std::get_if<SystemError>(&step)) {
      over_ = true;
      scan_.reset();
      return named(std::move(*error));
    }
    if (sectors_) {
      if (const auto sector = sectors_->takeSkippedSector()) {
        return Warning{"Sector " + std::to_string(*sector) + " of " + input_.parts[part_].path +
                       " holds no CD-ROM data (an audio sector, or a damaged one): it and any "
                       "others like it are not searched."};
      }
    }
    if (scan_->atRunEnd()) continue;
    scan_.reset();
    sectors_.reset();
    ++range_;
  }
}

ThreadRooms::ThreadRooms(std::size_t parts, unsigned threads) {
  const std::size_t count = threadsFor(parts, threads);
  if (count > 1) rooms_.resize(count);
}

PartReader::~PartReader() = default;

std::optional<SystemError> PartReader::occurrenceAt(std::size_t part, std::uint64_t size,
                                                    std::uint64_t offset, std::size_t length,
                                                    std::size_t context, PartHit& out) {
  const InputPart& held = input_.parts[part];
  auto named = [&](SystemError error) {
    if (input_.partPrefix()) error.prefix = held.path;
    return error;
  };
  if (open_ != part) {
    open_.reset();
    bytes_.reset();
    sectors_.reset();
    sectorsRange_.reset();
    std::uint64_t now = 0;
    auto opened = openPartFile(held, now);
    if (auto* error = std::get_if<SystemError>(&opened)) return std::move(*error);
    if (now < size) return named(shrank("Copying ROM into RAM"));
    file_ = std::move(std::get<platform::OwnedFile>(opened));
    open_ = part;
  }
  const std::vector<PartRange> ranges = rangesOf(held, size);
  const auto range = std::find_if(ranges.begin(), ranges.end(), [&](const PartRange& r) {
    return r.start <= offset && offset < r.end;
  });
  if (range == ranges.end()) {
    return named(SystemError{"Copying ROM into RAM", "File changed while being read"});
  }
  const auto index = static_cast<std::size_t>(range - ranges.begin());
  out.place = HitPlace{part, offset, std::nullopt, std::nullopt};
  if (range->raw) {
    if (sectorsRange_ != index) {
      sectors_ = std::make_unique<RawSectorReader>(
          file_.get(), RawRange{range->start, range->end, range->firstSector});
      sectorsRange_ = index;
      forms_.restart(range->firstSector);
    }
    SectorPlace place;
    if (auto error = sectors_->occurrenceAt(offset, length, context, out.occurrence, place)) {
      return named(std::move(*error));
    }
    out.place.sector = place;
  } else {
    if (!bytes_) bytes_ = std::make_unique<RomReader>(file_.get(), size);
    if (offset + length > range->end) {
      return named(SystemError{"Copying ROM into RAM", "File changed while being read"});
    }
    if (auto error = bytes_->occurrenceAt(offset, length, context, out.occurrence)) {
      return named(std::move(*error));
    }
    // The context stays within the range, as the scan saw it.
    Occurrence& found = out.occurrence;
    const auto before = static_cast<std::size_t>(
        std::min<std::uint64_t>(found.before.size(), offset - range->start));
    const auto after = static_cast<std::size_t>(
        std::min<std::uint64_t>(found.after.size(), range->end - offset - length));
    const ByteRun wholeBefore = found.before;
    const ByteRun wholeAfter = found.after;
    found.before.assign(wholeBefore.end() - before, wholeBefore.end());
    found.after.assign(wholeAfter.begin(), wholeAfter.begin() + after);
  }
  auto file = discFileAt(input_, part, index, offset, out.place.sector,
                         [&](std::uint64_t from, std::uint64_t to) {
                           return form2Sectors(range->firstSector, from, to);
                         });
  if (auto* error = std::get_if<SystemError>(&file)) return named(std::move(*error));
  out.place.file = std::get<std::optional<DiscFilePlace>>(file);
  return std::nullopt;
}

std::variant<std::uint64_t, SystemError> PartReader::form2Sectors(std::uint64_t rangeFirst,
                                                                 std::uint64_t from,
                                                                 std::uint64_t to) {
  from = std::max(from, rangeFirst);
  // The sectors told go on from where they were, for the hits of one file read one by one.
  if (from < forms_.first() || from > forms_.end()) forms_.restart(from);
  while (forms_.end() < to) {
    auto read = sectors_->sector(forms_.end());
    if (auto* error = std::get_if<SystemError>(&read)) return std::move(*error);
    forms_.tell(std::get<RawSectorReader::Sector>(read).layout.kind == SectorKind::kMode2Form2);
  }
  return forms_.count(from, to);
}

}  // namespace quorvel
