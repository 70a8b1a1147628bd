// Raw sectors read for their user data, streamed and by offset.
#include "input/rawsectors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/platform.h"

namespace quorvel {
namespace {

// Raw sectors read at once: about 1 MiB.
constexpr std::size_t kSectorsPerBlock = 448;

// Tells a failed read from a file that merely ended early. The caller sets errno to 0 before
// reading, so a value left by an earlier call is not reported; EIO stands in when the library gave
// no code.
SystemError readError(std::FILE* file) {
  if (std::ferror(file)) return systemError("Copying ROM into RAM", errno != 0 ? errno : EIO);
  return SystemError{"Copying ROM into RAM", "File shrank while being read"};
}

// The bytes of user data a sector holds of those `rawBytes` the file has of it.
std::size_t dataHeld(const SectorLayout& layout, std::size_t rawBytes) {
  // The second test also keeps the subtraction below from wrapping when the cut falls inside the
  // header. With data at 16 and 2048 bytes of it, a sector cut to 1000 raw bytes holds 984.
  if (layout.kind == SectorKind::kNoData || rawBytes <= layout.dataStart) return 0;
  return std::min<std::size_t>(layout.dataSize, rawBytes - layout.dataStart);
}

}  // namespace

SectorSource::SectorSource(std::FILE* file, const RawRange& range, std::size_t window,
                           std::uint64_t ownEnd, bool threaded)
    : SectorSource(file, range, window, range.start, ownEnd, threaded) {}

SectorSource::SectorSource(std::FILE* file, const RawRange& range, std::size_t window,
                           std::uint64_t ownStart, std::uint64_t ownEnd, bool threaded)
    : range_(range),
      ownStart_(ownStart),
      ownEnd_(ownEnd),
      startsFromTold_(ownStart <= range.start),
      keep_(window / kBlockBytes + 4),
      ahead_(file, range.start, range.end, kSectorsPerBlock * kRawSectorBytes, threaded) {
  forms_.restart(range.firstSector);
}

Result<bool> SectorSource::readBlock() {
  QUORVEL_TRY_TAKE(block, ahead_.next());
  if (!block) return false;
  block_ = block->data;
  blockFilled_ = block->size;
  blockStart_ = block->start;
  inBlock_ = 0;
  return true;
}

Result<ChunkSource::Chunk> SectorSource::read(std::uint8_t* into, std::size_t room) {
  std::size_t out = 0;
  // Where the stretch's own sectors begin or end, told with the chunk that holds the place (or
  // the next one, where nothing was delivered before it).
  std::optional<std::uint64_t> startsFrom, startsEnd;
  auto deliver = [&](bool runEnds, bool end) {
    delivered_ += out;
    return Chunk{out, runEnds, end, startsEnd, startsFrom};
  };
  while (out < room) {
    if (!sectorStarted_) {
      if (inBlock_ >= blockFilled_) {
        QUORVEL_TRY_TAKE(more, readBlock());
        if (!more) return deliver(false, true);
      }
      const std::uint64_t at = blockStart_ + inBlock_;
      if (at >= ownStart_ && !startsFromTold_) {
        // The stretch's own sectors begin: what was delivered before is their context.
        startsFromTold_ = true;
        startsFrom = delivered_ + out;
        if (out > 0) return deliver(false, false);
      }
      if (at >= ownEnd_ && !startsEndTold_) {
        // The sectors after the stretch's own: what is delivered from here on starts nothing.
        startsEndTold_ = true;
        startsEnd = delivered_ + out;
        if (out > 0) return deliver(false, false);
      }
      sectorBytes_ = std::min(kRawSectorBytes, blockFilled_ - inBlock_);
      layout_ =
          sectorLayout({block_ + inBlock_, std::min(sectorBytes_, kSectorHeaderBytes)});
      const std::uint64_t sector = (at - range_.start) / kRawSectorBytes + range_.firstSector;
      // (A sector met again after a break in the run is told once.)
      if (sector == forms_.end()) forms_.tell(layout_.kind == SectorKind::kMode2Form2);
      if (dataHeld(layout_, sectorBytes_) == 0) {
        // Skipped; the data after it is not joined to the data before it. A last sector cut
        // too short to hold data is none to warn of: the cut is told when the image is opened.
        const bool cut = sectorBytes_ < kRawSectorBytes;
        if (layout_.kind == SectorKind::kNoData && !cut && !skipped_ && at >= ownStart_ &&
            at < ownEnd_) {
          skipped_ = sector;
        }
        breakPending_ = breakPending_ || runHasData_;
        inBlock_ += sectorBytes_;
        continue;
      }
      if (breakPending_) {
        breakPending_ = false;
        runHasData_ = false;
        return deliver(true, false);
      }
      sectorStarted_ = true;
      runHasData_ = true;
      dataDone_ = 0;
      recent_.push_back({delivered_ + out, at + layout_.dataStart, sector, layout_.kind});
      if (recent_.size() > keep_) recent_.pop_front();
    }
    const std::size_t held = dataHeld(layout_, sectorBytes_);
    const std::size_t n = std::min(held - dataDone_, room - out);
    std::memcpy(into + out, block_ + inBlock_ + layout_.dataStart + dataDone_, n);
    out += n;
    dataDone_ += n;
    if (dataDone_ == held) {
      sectorStarted_ = false;
      inBlock_ += sectorBytes_;
    }
  }
  return deliver(false, false);
}

// Takes the last record starting at or before `position`. With records at 0, 2048 and 4096,
// position 3000 belongs to the second, at byte 952. A position older than the records kept gives
// an empty place.
SectorPlace SectorSource::placeOf(std::uint64_t position) const {
  auto after = std::upper_bound(recent_.begin(), recent_.end(), position,
                                [](std::uint64_t p, const Delivered& d) { return p < d.position; });
  if (after == recent_.begin()) return {};
  const Delivered& held = *(after - 1);
  const std::uint64_t byte = position - held.position;
  return {held.offset + byte, held.sector, static_cast<std::uint32_t>(byte), held.kind};
}

// skipped_ stays set after it is told; clearing it would let read() note a later sector as the
// first.
std::optional<std::uint64_t> SectorSource::takeSkippedSector() {
  if (!skipped_ || skippedTold_) return std::nullopt;
  skippedTold_ = true;
  return skipped_;
}

Result<RawSectorReader::Sector> RawSectorReader::sector(std::uint64_t sector) {
  if (sector < range_.firstSector) return Sector{};
  const std::uint64_t at = range_.start + (sector - range_.firstSector) * kRawSectorBytes;
  if (at >= range_.end) return Sector{};
  const bool held = sector >= heldFirst_ && (sector - heldFirst_) * kRawSectorBytes < heldBytes_;
  if (!held) {
    // From the sector before on: the context in front of a hit is there as well.
    const std::uint64_t first = sector > range_.firstSector ? sector - 1 : sector;
    const std::uint64_t from = range_.start + (first - range_.firstSector) * kRawSectorBytes;
    raw_.resize(kHeldSectors * kRawSectorBytes);
    const auto want =
        static_cast<std::size_t>(std::min<std::uint64_t>(raw_.size(), range_.end - from));
    heldBytes_ = 0;
    if (const int error = platform::seekFile(file_, from); error != 0) {
      return systemError("Copying ROM into RAM", error);
    }
    errno = 0;
    const std::size_t got = std::fread(raw_.data(), 1, want, file_);
    if (got < want) return readError(file_);
    heldFirst_ = first;
    heldBytes_ = got;
  }
  const std::size_t start = static_cast<std::size_t>(sector - heldFirst_) * kRawSectorBytes;
  const std::size_t bytes = std::min(kRawSectorBytes, heldBytes_ - start);
  const std::uint8_t* raw = raw_.data() + start;
  Sector out;
  out.layout = sectorLayout({raw, std::min(bytes, kSectorHeaderBytes)});
  out.size = dataHeld(out.layout, bytes);
  out.data = raw + out.layout.dataStart;
  return out;
}

Status RawSectorReader::occurrenceAt(std::uint64_t offset, std::size_t length,
                                     std::size_t context, Occurrence& out, SectorPlace& place) {
  const SystemError changed{"Copying ROM into RAM", "File changed while being read"};
  if (offset < range_.start) return changed;
  context = std::min(context, ByteRun::kCapacity);
  const std::uint64_t first = (offset - range_.start) / kRawSectorBytes + range_.firstSector;
  const auto inSector = static_cast<std::size_t>((offset - range_.start) % kRawSectorBytes);
  auto read = sector(first);
  if (!read.ok()) return std::move(read).error();
  Sector at = read.value();
  if (at.size == 0 || inSector < at.layout.dataStart || inSector - at.layout.dataStart >= at.size) {
    return changed;
  }
  const std::size_t byte = inSector - at.layout.dataStart;
  place = {offset, first, static_cast<std::uint32_t>(byte), at.layout.kind};

  // The hit, and what follows it in this sector and the data sectors after it.
  std::uint8_t ahead[2 * ByteRun::kCapacity];
  const std::size_t wanted = std::min(length + context, sizeof ahead);
  std::size_t got = std::min(at.size - byte, wanted);
  std::memcpy(ahead, at.data + byte, got);
  for (std::uint64_t s = first + 1; got < wanted; ++s) {
    QUORVEL_TRY_TAKE(more, sector(s));
    if (more.size == 0) break;
    const std::size_t n = std::min(more.size, wanted - got);
    std::memcpy(ahead + got, more.data, n);
    got += n;
  }
  if (got < length) return changed;

  // What comes before it, back to the start of its run of data sectors.
  std::uint8_t behind[ByteRun::kCapacity];
  std::size_t before = 0;
  read = sector(first);
  if (!read.ok()) return std::move(read).error();
  at = read.value();
  before = std::min(byte, context);
  std::memcpy(behind + context - before, at.data + byte - before, before);
  for (std::uint64_t s = first; before < context && s > range_.firstSector; --s) {
    QUORVEL_TRY_TAKE(more, sector(s - 1));
    if (more.size == 0) break;
    const std::size_t n = std::min(more.size, context - before);
    std::memcpy(behind + context - before - n, more.data + more.size - n, n);
    before += n;
  }
  out.offset = offset;
  out.before.assign(behind + context - before, behind + context);
  out.bytes.assign(ahead, ahead + length);
  out.after.assign(ahead + length, ahead + got);
  return {};
}

}  // namespace quorvel
