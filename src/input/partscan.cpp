// A part scanned range by range, and hits of it read again.
#include "input/partscan.h"

#include <algorithm>
#include <cerrno>

#include "input/rawlayout.h"
#include "input/streamscan.h"
#include "platform/namerules.h"
#include "platform/platform.h"
#include "util/orderedparts.h"

namespace quorvel {
namespace {

// Used where a size comparison, rather than a read, shows that the file no longer holds the bytes
// it is expected to.
SystemError shrank(const std::string& path) { return {path, "File shrank while being read"}; }

// The file of part `part` of `input` opened for reading, and its size; or why it cannot be read.
Result<PartFile> openPartFile(const Input& input, const InputPart& part, std::uint64_t& size) {
  if (part.failure) return *part.failure;
  if (part.held != nullptr) {
    size = input.fileSize.value_or(0);
    return PartFile{nullptr, part.held, size};
  }
  // On Windows a file named like a device (aux.bin) would open the device.
  if (namesDevice(part.path, platform::nameRules())) return deviceNameError(part.path);
  if (platform::isStandardOutput(part.path)) {
    return SystemError{part.path, "Input file is also the output"};
  }
  const platform::OpenedWhole opened = platform::openToReadWhole(part.path);
  if (const auto* error = std::get_if<platform::Errno>(&opened)) {
    return systemError(part.path, error->code);
  }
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
  std::FILE* handle = file.get();
  return PartFile{std::move(file), handle, size};
}

// The ranges of a part whose file holds `size` bytes: a file of a folder is one range of bytes;
// the ROM file given is one whatever its size, so that an empty one is told.
std::vector<PartRange> rangesOf(const Input& input, const InputPart& part, std::uint64_t size) {
  if (input.kind == InputKind::kFile) return {PartRange{false, 0, size, 0}};
  if (part.ranges.empty()) {
    if (size == 0) return {};
    return {PartRange{false, 0, size, 0}};
  }
  return part.ranges;
}

}  // namespace

Result<PartFile> openPartFile(const Input& input, std::size_t part) {
  std::uint64_t size = 0;
  Result<PartFile> opened = openPartFile(input, input.parts[part], size);
  if (!opened.ok() && input.partPrefix()) opened.error().prefix = input.parts[part].path;
  return opened;
}

std::vector<ScanUnit> scanUnits(const Input& input, std::uint64_t stretch, bool unpack) {
  std::vector<ScanUnit> units;
  // `step` bytes at a time: a stretch of raw sectors holds whole ones.
  auto cut = [&](std::size_t part, std::size_t range, std::uint64_t from, std::uint64_t to,
                 std::uint64_t step) {
    if (to - from <= 2 * stretch || step == 0) {
      units.push_back(ScanUnit{part, range, {}, unpack});
      return;
    }
    for (std::uint64_t at = from; at < to; at += step) {
      units.push_back(ScanUnit{part, range, ScanStretch{at, std::min(to, at + step)}, unpack});
    }
  };
  for (std::size_t part = 0; part < input.parts.size(); ++part) {
    const InputPart& held = input.parts[part];
    if (input.kind == InputKind::kFile && input.fileSize) {
      cut(part, 0, 0, *input.fileSize, stretch);
    } else if (held.ranges.empty() || input.kind == InputKind::kFile || unpack) {
      // The streams of a disc's files are found file by file, over the whole image.
      units.push_back(ScanUnit{part, std::nullopt, {}, unpack});
    } else {
      for (std::size_t range = 0; range < held.ranges.size(); ++range) {
        const PartRange& bytes = held.ranges[range];
        if (!bytes.raw) {
          cut(part, range, bytes.start, bytes.end, stretch);
        } else if (range < held.layouts.size() && held.layouts[range]) {
          // Raw sectors are cut where their layout was read before (rawlayout.h).
          cut(part, range, bytes.start, bytes.end, stretch / kRawSectorBytes * kRawSectorBytes);
        } else {
          units.push_back(ScanUnit{part, range, {}, false});
        }
      }
    }
  }
  return units;
}

const RawLayout* PartScan::layoutOf(std::size_t range) const {
  const std::vector<std::shared_ptr<const RawLayout>>& layouts = input_.parts[part_].layouts;
  return range < layouts.size() ? layouts[range].get() : nullptr;
}

PartScan::PartScan(const Input& input, const ScanUnit& unit, const ScanSet& pattern,
                   std::size_t context, const ScanWatch& watch, std::optional<std::uint64_t> size,
                   ScanRoom* room)
    : input_(input),
      part_(unit.part),
      unit_(unit),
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

Status PartScan::open() {
  const InputPart& part = input_.parts[part_];
  if (auto small = openSmall()) return *small;
  QUORVEL_TRY_TAKE(file, openPartFile(input_, part, size_));
  owned_ = std::move(file.owned);
  file_ = file.file;
  if (wantedSize_) {
    if (size_ < *wantedSize_) return named(shrank("Copying ROM into RAM"));
    size_ = *wantedSize_;
  }
  ranges_ = rangesOf(input_, part, size_);
  if (unit_.range) {
    if (*unit_.range >= ranges_.size()) return named(shrank("Copying ROM into RAM"));
    firstRange_ = *unit_.range;
    ranges_ = {ranges_[firstRange_]};
  }
  for (const PartRange& range : ranges_) {
    if (range.end > size_) return named(shrank("Copying ROM into RAM"));
  }
  return {};
}

std::optional<Status> PartScan::openSmall() {
  // A small file of a folder, on a thread with room to read it into, is read whole at once.
  const InputPart& part = input_.parts[part_];
  if (room_ == nullptr || input_.kind != InputKind::kFolder || !unit_.stretch.whole() ||
      part.failure || namesDevice(part.path, platform::nameRules())) {
    return std::nullopt;
  }
  std::uint8_t* room = room_->take(kSmallFileBytes);
  if (room == nullptr) return std::nullopt;
  const platform::SmallFile small =
      platform::readSmallFile(part.path, room, kSmallFileBytes, input_.output);
  using Kind = platform::SmallFile::Kind;
  switch (small.kind) {
    case Kind::kLarger:
      return std::nullopt;
    case Kind::kFifo:
      return Status(SystemError{part.path, "Is a FIFO, not a file"});
    case Kind::kOutput:
      return Status(SystemError{part.path, "Input file is also the output"});
    case Kind::kNoSize:
      return Status(SystemError{part.path, "Gives no size, so it cannot be searched"});
    case Kind::kFailed:
      return Status(systemError(part.path, small.error));
    case Kind::kRead:
      break;
  }
  size_ = small.size;
  if (wantedSize_) {
    if (size_ < *wantedSize_) return Status(named(shrank("Copying ROM into RAM")));
    size_ = *wantedSize_;
  }
  memory_ = std::span<const std::uint8_t>(room, size_);
  ranges_ = rangesOf(input_, part, size_);
  // The file is had: a scan of no range ends at once.
  file_ = nullptr;
  return Status();
}

Status PartScan::startRange() {
  const PartRange& range = ranges_[range_];
  if (memory_.data() != nullptr) {
    scan_ = std::make_unique<RomScan>(memory_.subspan(range.start, range.end - range.start),
                                      pattern_, context_);
    scan_->watch(watch_);
    return {};
  }
  // A ROM file that gives no size is read as it comes: it cannot be moved in.
  const bool streamed = input_.kind == InputKind::kFile && !input_.fileSize;
  if (!streamed && unit_.stretch.whole()) {
    if (const int error = platform::seekFile(file_, range.start); error != 0) {
      return named(systemError("Copying ROM into RAM", error));
    }
  }
  if (!unit_.stretch.whole() && range.raw) {
    // The stretch's sectors, and those after them that an occurrence and its context reach.
    // And the sector before, for the context in front of the first occurrences.
    const std::uint64_t reach = (pattern_.length + context_ + kBlockBytes - 1) / kBlockBytes + 1;
    const std::uint64_t to = std::min(range.end, unit_.stretch.to + reach * kRawSectorBytes);
    const std::uint64_t from = unit_.stretch.from > range.start
                                   ? unit_.stretch.from - kRawSectorBytes
                                   : unit_.stretch.from;
    const std::uint64_t first = range.firstSector + (from - range.start) / kRawSectorBytes;
    sectors_ = std::make_unique<SectorSource>(file_, RawRange{from, to, first},
                                              RomScan::windowBytes(pattern_, context_),
                                              unit_.stretch.from, unit_.stretch.to, false);
    scan_ = std::make_unique<RomScan>(*sectors_, pattern_, context_);
  } else if (!unit_.stretch.whole() || (streams_ && !range.raw)) {
    // A stretch of the range is read by offset, its offsets those of the file; so is the whole
    // range where the streams' finders read the file by offset too, which on some systems
    // moves the position a read of the file as it comes would go on from.
    const ScanStretch stretch =
        unit_.stretch.whole() ? ScanStretch{range.start, range.end} : unit_.stretch;
    scan_ = std::make_unique<RomScan>(file_, pattern_, context_, RomScan::kDefaultChunkSize,
                                      range.end, room_, stretch);
  } else if (range.raw) {
    sectors_ = std::make_unique<SectorSource>(
        file_, RawRange{range.start, range.end, range.firstSector},
        RomScan::windowBytes(pattern_, context_));
    scan_ = std::make_unique<RomScan>(*sectors_, pattern_, context_);
  } else {
    // From the start of the file it is mapped where the system can, unless there is room to
    // read it into; elsewhere it is read.
    scan_ = std::make_unique<RomScan>(file_, pattern_, context_, RomScan::kDefaultChunkSize,
                                      streamed ? UINT64_MAX : range.end - range.start, room_);
  }
  scan_->watch(watch_);
  return {};
}

PartStep PartScan::next(std::uint64_t& remaining) {
  PartStep step = PartHit{};
  switch (next(remaining, std::get<PartHit>(step))) {
    case PartState::kHit:
      break;
    case PartState::kWarning:
      step = std::move(warning_);
      break;
    case PartState::kEnd:
      step = NotFound{};
      break;
    case PartState::kFailed:
      step = std::move(failure_);
      break;
  }
  return step;
}

PartScan::PartState PartScan::fail(SystemError error) {
  over_ = true;
  failure_ = std::move(error);
  return PartState::kFailed;
}

PartScan::PartState PartScan::next(std::uint64_t& remaining, PartHit& hit) {
  if (over_) return PartState::kEnd;
  if (!file_ && memory_.data() == nullptr) {
    if (Status opened = open(); !opened.ok()) return fail(std::move(opened).error());
    if (unit_.unpack) {
      if (Status opened = openStreams(); !opened.ok()) return fail(named(std::move(opened).error()));
    }
  }
  if (streams_) return nextUnpacked(remaining, hit);
  return nextPlain(remaining, hit);
}

Status PartScan::openStreams() {
  std::vector<StreamSpace> spaces;
  if (input_.disc && input_.disc->part == part_) {
    // The files of the disc's file system, in the order of their first blocks in the image.
    const InputDisc& disc = *input_.disc;
    const PartRange& range = input_.parts[part_].ranges[disc.range];
    const std::uint64_t sector = range.raw ? kRawSectorBytes : kBlockBytes;
    for (const auto& [path, block] : disc.system.files.filesByFirstBlock()) {
      QUORVEL_TRY_TAKE(opened, openDiscFile(input_, file_, path));
      StreamSpace& space = spaces.emplace_back();
      space.owned = std::move(opened);
      space.bytes = space.owned.get();
      space.disc = space.owned.get();
      space.path = path;
      space.files = &disc.system.files;
      const auto blocks = static_cast<std::int64_t>(block) - disc.firstBlock;
      space.firstImageOffset =
          range.start + static_cast<std::uint64_t>(std::max<std::int64_t>(blocks, 0)) * sector;
    }
  } else if (input_.kind == InputKind::kFile || input_.kind == InputKind::kFolder) {
    // A ROM file, or a file of a folder; the stretch of a ROM file looks back for the streams
    // that reach into it. (An image's streams are those of its file system's files: one with
    // none, and the tracks beside the file system's, have none.)
    const InputPart& part = input_.parts[part_];
    StreamSpace& space = spaces.emplace_back();
    if (part.bytes && part.bytes->size() == size_) {
      space.bytes = part.bytes.get();
    } else {
      if (memory_.data() != nullptr) {
        streamBytes_ = std::make_unique<MemorySpace>(memory_);
      } else {
        streamBytes_ = std::make_unique<MappedFileSpace>(file_, size_);
      }
      space.bytes = streamBytes_.get();
    }
    if (!unit_.stretch.whole()) {
      const ScanStretch& stretch = unit_.stretch;
      space.headers.from = stretch.from > kUnpackLookBack ? stretch.from - kUnpackLookBack : 0;
      space.headers.reaching = stretch.from;
      // And past it as far as a hit that starts in it reaches.
      space.headers.to = stretch.to + pattern_.length;
      space.ownFrom = stretch.from;
      space.ownTo = stretch.to;
    }
  }
  streams_ = std::make_unique<StreamScan>(std::move(spaces), pattern_, context_, watch_);
  streams_->setPart(part_);
  return {};
}

PartScan::PartState PartScan::nextUnpacked(std::uint64_t& remaining, PartHit& hit) {
  for (;;) {
    if (inStream_) {
      if (streams_->nextHit(remaining, hit)) return PartState::kHit;
      inStream_ = false;
    }
    // The next hit of the bytes as they are, one at a time: each is weighed on its own.
    if (!waiting_ && !plainOver_) {
      std::uint64_t one = 1;
      PartHit plain;
      const PartState state = nextPlain(one, plain);
      if (state == PartState::kHit) {
        waiting_ = std::move(plain);
      } else if (state == PartState::kWarning || state == PartState::kFailed) {
        return state;
      } else {
        plainOver_ = true;  // the streams after the last hit are still to come
      }
    }
    const std::uint64_t reach =
        waiting_ ? waiting_->occurrence.offset + std::max<std::size_t>(waiting_->occurrence.bytes.size(), 1)
                 : UINT64_MAX;
    auto start = streams_->nextStart(reach);
    if (!start.ok()) return fail(named(std::move(start).error()));
    if (start.value() != UINT64_MAX) {
      // A stream before the waiting hit, or one whose packed bytes it meets.
      inStream_ = true;
      continue;
    }
    if (!waiting_) {
      over_ = true;
      streams_.reset();
      streamBytes_.reset();
      owned_.reset();
      file_ = nullptr;
      return PartState::kEnd;
    }
    PartHit plain = std::move(*waiting_);
    waiting_.reset();
    if (streams_->covers(plain.occurrence.offset, plain.occurrence.bytes.size())) continue;
    hit = std::move(plain);
    if (--remaining == 0) return PartState::kHit;
  }
}

PartScan::PartState PartScan::nextPlain(std::uint64_t& remaining, PartHit& hit) {
  if (over_) return PartState::kEnd;
  for (;;) {
    if (!scan_) {
      if (range_ >= ranges_.size()) {
        // The streams' finders read on after the last range.
        if (streams_) return PartState::kEnd;
        over_ = true;
        owned_.reset();
        file_ = nullptr;
        return PartState::kEnd;
      }
      if (Status started = startRange(); !started.ok()) return fail(std::move(started).error());
    }
    const RomScan::ScanState state = scan_->nextInto(remaining, hit.occurrence);
    if (state == RomScan::ScanState::kFound) {
      hit.spelling = scan_->spelling();
      const PartRange& range = ranges_[range_];
      if (sectors_) {
        const SectorPlace place = sectors_->placeOf(hit.occurrence.offset);
        hit.occurrence.offset = place.offset;
        hit.place.sector = place;
      } else {
        if (unit_.stretch.whole() && !(streams_ && memory_.data() == nullptr)) {
          hit.occurrence.offset += range.start;
        }
        hit.place.sector.reset();
      }
      hit.place.part = part_;
      hit.place.offset = hit.occurrence.offset;
      // The sectors before a hit have all been met.
      if (input_.disc) {
        const RawLayout* layout = layoutOf(firstRange_ + range_);
        const Form2Sectors* forms =
            layout != nullptr ? &layout->forms : sectors_ ? &sectors_->forms() : nullptr;
        auto file = discFileAt(input_, part_, firstRange_ + range_, hit.place.offset,
                               hit.place.sector,
                               [forms](std::uint64_t from,
                                       std::uint64_t to) -> Result<std::uint64_t> {
                                 return forms != nullptr ? forms->count(from, to) : 0;
                               });
        if (!file.ok()) {
          scan_.reset();
          return fail(named(std::move(file).error()));
        }
        hit.place.file = file.value();
      } else {
        hit.place.file.reset();
      }
      return PartState::kHit;
    }
    if (state == RomScan::ScanState::kFailed) {
      SystemError error = scan_->failure();
      scan_.reset();
      return fail(named(std::move(error)));
    }
    if (sectors_) {
      const RawLayout* layout = layoutOf(firstRange_ + range_);
      const auto sector = sectors_->takeSkippedSector();
      // Of a range in stretches, the stretch that holds its first such sector tells it.
      if (sector && (layout == nullptr || layout->firstNoData == sector)) {
        warning_ = Warning{"Sector " + std::to_string(*sector) + " of " +
                           input_.parts[part_].path +
                           " holds no CD-ROM data (an audio sector, or a damaged one): it and "
                           "any others like it are not searched."};
        return PartState::kWarning;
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
  readsStretches_ = parts > 2 * count;
}

PartReader::~PartReader() = default;

Status PartReader::openPart(std::size_t part, std::uint64_t size) {
  if (open_ == part) return {};
  const InputPart& held = input_.parts[part];
  open_.reset();
  bytes_.reset();
  sectors_.reset();
  sectorsRange_.reset();
  std::uint64_t now = 0;
  QUORVEL_TRY_TAKE(file, openPartFile(input_, held, now));
  if (now < size) {
    SystemError error = shrank("Copying ROM into RAM");
    if (input_.partPrefix()) error.prefix = held.path;
    return error;
  }
  owned_ = std::move(file.owned);
  file_ = file.file;
  open_ = part;
  ranges_ = rangesOf(input_, held, size);
  return {};
}

Status PartReader::streamOccurrenceAt(const HitPlace& place, std::uint64_t size,
                                      std::size_t length, std::size_t context, PartHit& out) {
  auto named = [&](SystemError error) {
    if (input_.partPrefix()) error.prefix = input_.parts[place.part].path;
    return error;
  };
  const StreamPlace& stream = *place.stream;
  const std::string* file = place.file ? place.file->path : nullptr;
  // Of the file of a disc, the offset in that file; of any other, in the part's.
  const std::uint64_t offset = place.file ? place.file->offset : place.offset;
  if (!unpacked_ || unpacked_->part != place.part || unpacked_->file != file ||
      unpacked_->offset != offset) {
    unpacked_.reset();
    QUORVEL_TRY(openPart(place.part, size));
    Unpacked fresh{place.part, file, offset, {}};
    Status read;
    if (file != nullptr) {
      auto opened = openDiscFile(input_, file_, file);
      if (!opened.ok()) return named(std::move(opened).error());
      read = unpackAgain(*opened.value(), offset, stream, fresh.data);
    } else {
      read = unpackAgain(FileSpace(file_, 0, size), offset, stream, fresh.data);
    }
    if (!read.ok()) return named(std::move(read).error());
    unpacked_ = std::move(fresh);
  }
  const std::vector<std::uint8_t>& data = unpacked_->data;
  if (stream.at >= data.size()) {
    return named(SystemError{"Copying ROM into RAM", "File changed while being read"});
  }
  const auto at = static_cast<std::size_t>(stream.at);
  const std::size_t end = std::min(data.size(), at + length);
  const std::size_t from = at > context ? at - context : 0;
  const std::size_t to = std::min(data.size(), end + context);
  out.place = place;
  out.occurrence.offset = place.offset;
  out.occurrence.before.assign(data.data() + from, data.data() + at);
  out.occurrence.bytes.assign(data.data() + at, data.data() + end);
  out.occurrence.after.assign(data.data() + end, data.data() + to);
  return {};
}

Status PartReader::occurrenceAt(std::size_t part, std::uint64_t size, std::uint64_t offset,
                                std::size_t length, std::size_t context, PartHit& out) {
  const InputPart& held = input_.parts[part];
  auto named = [&](SystemError error) {
    if (input_.partPrefix()) error.prefix = held.path;
    return error;
  };
  QUORVEL_TRY(openPart(part, size));
  const std::vector<PartRange>& ranges = ranges_;
  const auto range = std::find_if(ranges.begin(), ranges.end(), [&](const PartRange& r) {
    return r.start <= offset && offset < r.end;
  });
  if (range == ranges.end()) {
    return named(SystemError{"Copying ROM into RAM", "File changed while being read"});
  }
  const auto index = static_cast<std::size_t>(range - ranges.begin());
  out.place = placeInPart(part, offset);
  if (range->raw) {
    if (sectorsRange_ != index) {
      sectors_ = std::make_unique<RawSectorReader>(
          file_, RawRange{range->start, range->end, range->firstSector});
      sectorsRange_ = index;
      forms_.restart(range->firstSector);
    }
    SectorPlace place;
    if (Status read = sectors_->occurrenceAt(offset, length, context, out.occurrence, place);
        !read.ok()) {
      return named(std::move(read).error());
    }
    out.place.sector = place;
  } else {
    if (!bytes_) bytes_ = std::make_unique<RomReader>(file_, size);
    if (offset + length > range->end) {
      return named(SystemError{"Copying ROM into RAM", "File changed while being read"});
    }
    if (Status read = bytes_->occurrenceAt(offset, length, context, out.occurrence);
        !read.ok()) {
      return named(std::move(read).error());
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
  if (!file.ok()) return named(std::move(file).error());
  out.place.file = file.value();
  return {};
}

Result<std::uint64_t> PartReader::form2Sectors(std::uint64_t rangeFirst, std::uint64_t from,
                                               std::uint64_t to) {
  from = std::max(from, rangeFirst);
  // The sectors told go on from where they were, for the hits of one file read one by one.
  if (from < forms_.first() || from > forms_.end()) forms_.restart(from);
  while (forms_.end() < to) {
    QUORVEL_TRY_TAKE(read, sectors_->sector(forms_.end()));
    forms_.tell(read.layout.kind == SectorKind::kMode2Form2);
  }
  return forms_.count(from, to);
}

}  // namespace quorvel
