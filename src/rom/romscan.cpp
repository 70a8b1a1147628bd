// Streams a ROM file through the relative scan in fixed-size chunks.
//
// The window holds a stretch of the file. Each round scans every start offset whose occurrence
// (and the context asked for behind it) lies wholly in the window, then keeps the bytes that later
// starts and the context in front of them still need: a read window moves them to the front of
// its buffer and reads on behind them, a mapped one is mapped anew from just before them.
#include "rom/romscan.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "platform/namerules.h"
#include "platform/platform.h"

namespace quorvel {

std::uint8_t* ScanRoom::take(std::size_t size) {
  if (size > size_) {
    bytes_.reset(new (std::nothrow) std::uint8_t[size]);
    size_ = bytes_ ? size : 0;
  }
  return bytes_.get();
}

RomScan::RomScan(std::FILE* file, ScanSet pattern, std::size_t context, std::size_t chunkSize,
                 std::uint64_t byteLimit, ScanRoom* room, ScanStretch stretch)
    : file_(file),
      pattern_(std::move(pattern)),
      context_(std::min(context, ByteRun::kCapacity)),
      chunkSize_(chunkSize),
      byteLimit_(byteLimit),
      stretch_(stretch),
      byOffset_(!stretch.whole()) {
  if (byOffset_) {
    // The bytes of the stretch's starts and what their occurrences and context reach.
    const std::uint64_t reach = pattern_.length + context_;
    readEnd_ = std::min(byteLimit_, stretch_.to > UINT64_MAX - reach ? UINT64_MAX : stretch_.to + reach);
    base_ = stretch_.from - std::min<std::uint64_t>(stretch_.from, context_);
    nextStart_ = static_cast<std::size_t>(stretch_.from - base_);
    total_ = base_;
  }
  if (room != nullptr || !startMapping()) {
    if (byOffset_) {
      readEnd_ = std::min(readEnd_, platform::regularFileSize(file_).value_or(0));
      if (readEnd_ <= base_) atEnd_ = true;
    } else {
      sizeLeft_ = platform::regularFileSizeLeft(file_);
      if (byteLimit_ != UINT64_MAX) {
        sizeLeft_ = std::min(sizeLeft_.value_or(byteLimit_), byteLimit_);
      }
    }
    // Without exceptions: too little memory for the buffer must not end in an abort, however
    // little is left. next() reports it.
    bufferSize_ = chunkSize_ + pattern_.length + 2 * context_;
    if (room != nullptr) {
      bytes_ = room->take(bufferSize_);
    } else {
      buffer_.reset(new (std::nothrow) std::uint8_t[bufferSize_]);
      bytes_ = buffer_.get();
    }
    window_ = bytes_;
  }
}

RomScan::RomScan(std::span<const std::uint8_t> bytes, ScanSet pattern, std::size_t context)
    : file_(nullptr),
      pattern_(std::move(pattern)),
      context_(std::min(context, ByteRun::kCapacity)),
      chunkSize_(bytes.size()),
      byteLimit_(bytes.size()) {
  // Every byte is there at once: the window is the bytes, and nothing is read.
  static const std::uint8_t kNothing[1] = {};
  window_ = bytes.empty() ? kNothing : bytes.data();
  filled_ = bytes.size();
  total_ = bytes.size();
  atEnd_ = true;
}

RomScan::RomScan(ChunkSource& source, ScanSet pattern, std::size_t context, std::size_t chunkSize)
    : file_(nullptr),
      pattern_(std::move(pattern)),
      context_(std::min(context, ByteRun::kCapacity)),
      chunkSize_(chunkSize),
      byteLimit_(UINT64_MAX),
      source_(&source) {
  bufferSize_ = windowBytes(pattern_, context_, chunkSize_);
  buffer_.reset(new (std::nothrow) std::uint8_t[bufferSize_]);
  bytes_ = buffer_.get();
  window_ = bytes_;
}

RomScan::~RomScan() = default;

namespace {

// A mapped window spans this many chunks: mapping and unmapping cost per window, and the pages
// touched in it count as memory in use until it is unmapped. 16 MiB by default; 4 MiB for a
// stretch, as a large file is scanned in stretches on every core at once.
constexpr std::size_t kChunksPerWindow = 16;
constexpr std::size_t kChunksPerStretchWindow = 4;

std::size_t roundUp(std::size_t n, std::size_t step) { return (n + step - 1) / step * step; }

}  // namespace

bool RomScan::startMapping() {
  const std::optional<std::uint64_t> size = platform::mappableSize(file_, byOffset_);
  if (!size) return false;
  fileSize_ = std::min(*size, byOffset_ ? readEnd_ : byteLimit_);
  if (fileSize_ <= base_) {
    // Nothing of the file is left for the stretch: it ends at once.
    static const std::uint8_t kNothing[1] = {};
    window_ = kNothing;
    atEnd_ = true;
    filled_ = 0;
    nextStart_ = 0;
    return true;
  }
  // Room for the chunks after a start that alignment may have moved back by up to a page.
  const std::size_t page = platform::mappingAlignment();
  const std::size_t chunks = byOffset_ ? kChunksPerStretchWindow : kChunksPerWindow;
  mappingSize_ = roundUp(chunkSize_ * chunks + pattern_.length + 2 * context_, page) + page;
  return slideMapping(0).ok();
}

Status RomScan::slideMapping(std::size_t keepFrom) {
  const std::uint64_t target = base_ + keepFrom;
  const std::uint64_t start = target - target % platform::mappingAlignment();
  const std::uint64_t left = fileSize_ - start;
  const std::size_t size = left < mappingSize_ ? static_cast<std::size_t>(left) : mappingSize_;
  if (const int error = mapping_.map(file_, start, size); error != 0) {
    return systemError("Copying ROM into RAM", error);
  }
  window_ = mapping_.data();
  nextStart_ = static_cast<std::size_t>(base_ + nextStart_ - start);
  base_ = start;
  filled_ = size;
  total_ = start + size;
  atEnd_ = total_ == fileSize_;
  return {};
}

bool RomScan::readWindow(void (*body)(void*), void* context) {
  if (!mapping_.held()) {
    body(context);
    return true;
  }
  return platform::readMapped(body, context);
}

void RomScan::watch(const ScanWatch& watch) {
  watch_ = watch;
  // What a mapping took in when the scan was made counts as read.
  if (watch_.bytesRead != nullptr) watch_.bytesRead->fetch_add(total_, std::memory_order_relaxed);
}

void RomScan::countRead(std::uint64_t before) {
  if (watch_.bytesRead != nullptr && total_ > before) {
    watch_.bytesRead->fetch_add(total_ - before, std::memory_order_relaxed);
  }
}

Status RomScan::fillFromSource() {
  if (runEnded_) {
    // Nothing of the run that ended is kept: no occurrence reaches into the next one.
    base_ += filled_;
    filled_ = 0;
    nextStart_ = 0;
    runEnded_ = false;
    runEndSeen_ = false;
  }
  for (;;) {
    const std::size_t room = bufferSize_ - filled_;
    QUORVEL_TRY_TAKE(chunk, source_->read(bytes_ + filled_, room));
    const std::size_t got = std::min(chunk.bytes, room);
    if (chunk.startsEnd && stretch_.to == UINT64_MAX) stretch_.to = *chunk.startsEnd;
    if (chunk.startsFrom) startsFloor_ = *chunk.startsFrom;
    filled_ += got;
    total_ += got;
    runEnded_ = chunk.runEnds;
    atEnd_ = chunk.end || (got == 0 && !chunk.runEnds);
    // A run that ends before anything of it was read leaves nothing to scan: go on to the next.
    if (got > 0 || atEnd_ || filled_ > 0) return {};
    runEnded_ = false;
  }
}

Status RomScan::fill() {
  const std::uint64_t before = total_;
  struct Counted {
    RomScan& scan;
    std::uint64_t before;
    ~Counted() { scan.countRead(before); }
  } counted{*this, before};
  if (watch_.stop != nullptr && watch_.stop->load(std::memory_order_relaxed)) {
    // Told to stop: what is left is not read.
    atEnd_ = true;
    return {};
  }
  const std::size_t keepFrom = nextStart_ > context_ ? nextStart_ - context_ : 0;
  if (mapping_.held()) return slideMapping(keepFrom);
  std::memmove(bytes_, bytes_ + keepFrom, filled_ - keepFrom);
  filled_ -= keepFrom;
  nextStart_ -= keepFrom;
  base_ += keepFrom;
  if (source_ != nullptr) return fillFromSource();
  if (byOffset_) return fillByOffset();

  std::size_t room = bufferSize_ - filled_;
  bool last = false;
  if (sizeLeft_ && *sizeLeft_ - total_ <= room) {
    room = static_cast<std::size_t>(*sizeLeft_ - total_);
    last = true;
  }
  errno = 0;
  const std::size_t got = std::fread(bytes_ + filled_, 1, room, file_);
  if (got < room && std::ferror(file_)) {
    return systemError("Copying ROM into RAM", errno != 0 ? errno : EIO);
  }
  filled_ += got;
  total_ += got;
  if (got < room || last) atEnd_ = true;
  if (atEnd_ && total_ == 0) return SystemError{"Copying ROM into RAM", "File is empty"};
  return {};
}

Status RomScan::fillByOffset() {
  const std::uint64_t at = base_ + filled_;
  const std::size_t room = static_cast<std::size_t>(
      std::min<std::uint64_t>(bufferSize_ - filled_, readEnd_ > at ? readEnd_ - at : 0));
  const auto read = platform::readFileAt(file_, at, bytes_ + filled_, room);
  if (!read.ok()) return systemError("Copying ROM into RAM", read.error().code);
  const std::size_t got = read.value();
  filled_ += got;
  total_ += got;
  if (got < room) return SystemError{"Copying ROM into RAM", "File shrank while being read"};
  if (base_ + filled_ >= readEnd_) atEnd_ = true;
  return {};
}

void RomScan::readOccurrence(std::size_t index, std::size_t spelling,
                             Occurrence& occurrence) {
  const std::uint8_t* data = window_;
  const std::size_t end = index + pattern_.patterns[spelling].length;
  spelling_ = spelling;
  const std::size_t beforeFrom = index > context_ ? index - context_ : 0;
  const std::size_t afterTo = std::min(filled_, end + context_);
  occurrence.offset = base_ + index;
  occurrence.bytes.assign(data + index, data + end);
  occurrence.before.assign(data + beforeFrom, data + index);
  occurrence.after.assign(data + end, data + afterTo);
}

ScanStep RomScan::next(std::uint64_t& remaining) {
  // The one object every path returns, so that it is built in place: it holds an Occurrence
  // until the last moment, and a hit is read straight into it.
  ScanStep step;
  switch (nextInto(remaining, std::get<Occurrence>(step))) {
    case ScanState::kFound:
      break;
    case ScanState::kEnd:
      step = NotFound{};
      break;
    case ScanState::kFailed:
      step = std::move(failure_);
      break;
  }
  return step;
}

RomScan::ScanState RomScan::fail(SystemError error) {
  failure_ = std::move(error);
  return ScanState::kFailed;
}

RomScan::ScanState RomScan::nextInto(std::uint64_t& remaining, Occurrence& occurrence) {
  if (window_ == nullptr) return fail(systemError("Allocating space for ROM in RAM", ENOMEM));
  const std::size_t length = pattern_.length;
  for (;;) {
    // Starts below scanEnd have their occurrence (of the longest spelling, of any at the end of
    // the file or of a run of a source) and its context in the window.
    const std::size_t needed = atEnd_ || runEnded_ ? pattern_.shortest : length + context_;
    std::size_t scanEnd = filled_ >= needed ? filled_ - needed + 1 : 0;
    // A stretch takes no start at or past its end.
    // Nor one before a source says they begin.
    if (base_ + nextStart_ < startsFloor_) {
      nextStart_ = static_cast<std::size_t>(std::min<std::uint64_t>(startsFloor_ - base_, filled_));
    }
    const bool stretchEnds =
        stretch_.to != UINT64_MAX && (stretch_.to <= base_ || stretch_.to - base_ <= scanEnd);
    if (stretchEnds) scanEnd = static_cast<std::size_t>(std::max(stretch_.to, base_) - base_);
    if (nextStart_ < scanEnd) {
      const std::size_t starts = scanEnd - nextStart_;
      const std::size_t span = atEnd_ ? filled_ - nextStart_ : starts + length - 1;
      // Everything that reads the window, and nothing that owns memory: a mapped window that
      // fails a read ends this at once (mapfault.h).
      std::optional<SetHit> found;
      auto read = [&] {
        found = scanSet(pattern_, window_ + nextStart_, starts, span, remaining);
        if (found) readOccurrence(nextStart_ + found->offset, found->spelling, occurrence);
      };
      using Read = decltype(read);
      if (!readWindow([](void* body) { (*static_cast<Read*>(body))(); }, &read)) {
        return fail(platform::mappedReadError(file_, fileSize_));
      }
      if (found) {
        nextStart_ += found->offset + 1;
        return ScanState::kFound;
      }
      nextStart_ = scanEnd;
    }
    if (stretchEnds || atEnd_ || (runEnded_ && !runEndSeen_)) {
      // At the end of a run the caller hears of it first; the next fill lets the window go.
      runEndSeen_ = runEnded_;
      if (stretchEnds) atEnd_ = true;
      return ScanState::kEnd;
    }
    if (Status filled = fill(); !filled.ok()) return fail(std::move(filled).error());
  }
}

Result<platform::OwnedFile> openRomFile(const std::string& path) {
  if (namesDevice(path, platform::nameRules())) return deviceNameError(path);
  const Result<std::FILE*, platform::Errno> opened = platform::openBinaryForReading(path);
  if (!opened.ok()) {
    const int code = opened.error().code;
    // A directory fails where reading it fails on systems that open it.
    if (code == EISDIR) return systemError("Copying ROM into RAM", EISDIR);
    return systemError(path, code);
  }
  return platform::OwnedFile(opened.value());
}

Status refuseRomAsOutput(const char* path) {
  try {
    // A device is never opened, not even to learn what it is.
    if (namesDevice(path, platform::nameRules()) || !platform::isStandardOutput(path)) return {};
    return SystemError{path, "Input file is also the output"};
  } catch (const std::bad_alloc&) {
    // No memory for a copy of the path: its opening will say so.
    return {};
  }
}

}  // namespace quorvel
