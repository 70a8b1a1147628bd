// The file that holds a hit, opened for reading by offset.
#include "input/hitfile.h"

#include <algorithm>
#include <vector>

#include "input/cdsector.h"
#include "input/partscan.h"

namespace quorvel {
namespace {

SystemError changed() { return SystemError{"Copying ROM into RAM", "File changed while being read"}; }

// A file of a disc's file system in a plain image: its extents of logical blocks, read as they
// are.
class PlainDiscFileSpace : public DiscFileSpace {
 public:
  PlainDiscFileSpace(std::FILE* file, const PartRange& range, std::int64_t firstBlock,
                     std::vector<DiscFiles::Extent> extents)
      : file_(file), range_(range), firstBlock_(firstBlock), extents_(std::move(extents)) {
    for (const DiscFiles::Extent& extent : extents_) {
      size_ = std::max(size_, extent.fileOffset + extent.bytes);
    }
  }

  std::uint64_t size() const override { return size_; }

  Status readAt(std::uint64_t offset, std::uint8_t* into, std::size_t count) const override {
    while (count > 0) {
      const auto extent = std::find_if(extents_.begin(), extents_.end(), [&](const auto& e) {
        return e.fileOffset <= offset && offset < e.fileOffset + e.bytes;
      });
      if (extent == extents_.end()) return changed();
      const std::uint64_t inExtent = offset - extent->fileOffset;
      const auto n =
          static_cast<std::size_t>(std::min<std::uint64_t>(count, extent->bytes - inExtent));
      const std::int64_t block = static_cast<std::int64_t>(extent->block) - firstBlock_;
      if (block < 0) return changed();
      const std::uint64_t at =
          range_.start + static_cast<std::uint64_t>(block) * kBlockBytes + inExtent;
      if (at > range_.end || n > range_.end - at) return changed();
      QUORVEL_TRY(FileSpace(file_, 0, range_.end).readAt(at, into, n));
      into += n;
      offset += n;
      count -= n;
    }
    return {};
  }

  DiscBytePlace placeOf(std::uint64_t offset) const override {
    for (const DiscFiles::Extent& extent : extents_) {
      if (extent.fileOffset <= offset && offset < extent.fileOffset + extent.bytes) {
        const std::uint64_t inExtent = offset - extent.fileOffset;
        return {imageOffsetOf(extent, inExtent), std::nullopt, extent.block + inExtent / kBlockBytes,
                static_cast<std::uint32_t>(inExtent % kBlockBytes)};
      }
    }
    return {range_.end, std::nullopt, 0, 0};
  }

  void forEachPiece(std::uint64_t from, std::uint64_t to, const Piece& piece) const override {
    for (const DiscFiles::Extent& extent : extents_) {
      const std::uint64_t start = std::max(from, extent.fileOffset);
      const std::uint64_t end = std::min(to, extent.fileOffset + extent.bytes);
      if (start >= end) continue;
      const std::uint64_t at = imageOffsetOf(extent, start - extent.fileOffset);
      piece(at, at + (end - start));
    }
  }

 private:
  std::uint64_t imageOffsetOf(const DiscFiles::Extent& extent, std::uint64_t inExtent) const {
    const std::int64_t block = static_cast<std::int64_t>(extent.block) - firstBlock_;
    return range_.start + static_cast<std::uint64_t>(std::max<std::int64_t>(block, 0)) * kBlockBytes +
           inExtent;
  }

  std::FILE* file_;
  PartRange range_;
  std::int64_t firstBlock_;
  std::vector<DiscFiles::Extent> extents_;
  std::uint64_t size_ = 0;
};

// A file of a disc's file system in a raw image: the user data of its sectors, each of them
// counting in the file what the offsets of hits count (2,048 bytes, or the 2,324 of a Mode 2
// Form 2 sector), found from the sectors' headers when the file is opened.
class RawDiscFileSpace : public DiscFileSpace {
 public:
  // A sector's user data, and where it stands in the file.
  struct Sector {
    std::uint64_t fileOffset = 0;
    std::uint64_t dataAt = 0;  // offset of the user data in the image
    std::uint32_t size = 0;
    std::uint64_t number = 0;  // as the reports count sectors
    SectorKind kind = SectorKind::kMode1;
    std::uint64_t block = 0;   // its logical block
  };

  RawDiscFileSpace(std::FILE* file, std::vector<Sector> sectors, std::uint64_t size)
      : file_(file), sectors_(std::move(sectors)), size_(size) {}

  // The sectors of `extents` in the raw range `range` whose first sector is logical block
  // `firstBlock`, read for their layouts.
  static Result<std::unique_ptr<RawDiscFileSpace>> open(std::FILE* file, const PartRange& range,
                                                        std::int64_t firstBlock,
                                                        const std::vector<DiscFiles::Extent>& extents) {
    constexpr std::size_t kSectorsAtOnce = 32;
    std::vector<Sector> sectors;
    std::vector<std::uint8_t> raw(kSectorsAtOnce * kRawSectorBytes);
    std::uint64_t size = 0;
    for (const DiscFiles::Extent& extent : extents) {
      const std::int64_t first = static_cast<std::int64_t>(extent.block) - firstBlock;
      if (first < 0) return changed();
      std::uint64_t offset = extent.fileOffset;
      for (std::uint64_t k = 0; k < extent.blocks; k += kSectorsAtOnce) {
        const std::uint64_t at = range.start + (static_cast<std::uint64_t>(first) + k) * kRawSectorBytes;
        const std::size_t count = static_cast<std::size_t>(
            std::min<std::uint64_t>(kSectorsAtOnce, extent.blocks - k));
        if (at > range.end || count * kRawSectorBytes > range.end - at) return changed();
        QUORVEL_TRY(FileSpace(file, 0, range.end).readAt(at, raw.data(), count * kRawSectorBytes));
        for (std::size_t s = 0; s < count; ++s) {
          const SectorLayout layout = sectorLayout({raw.data() + s * kRawSectorBytes,
                                                    kSectorHeaderBytes});
          if (layout.kind == SectorKind::kNoData) return changed();
          // A sector of Form 1 holds the file's bytes up to the extent's size; one of Form 2 is
          // the file's whole.
          const std::uint64_t counted = (k + s) * kBlockBytes;
          std::uint32_t bytes = layout.dataSize;
          if (layout.kind != SectorKind::kMode2Form2) {
            bytes = static_cast<std::uint32_t>(std::min<std::uint64_t>(
                kBlockBytes, extent.bytes > counted ? extent.bytes - counted : 0));
          }
          if (bytes == 0) continue;
          sectors.push_back({offset, at + s * kRawSectorBytes + layout.dataStart, bytes,
                             range.firstSector + static_cast<std::uint64_t>(first) + k + s,
                             layout.kind, extent.block + k + s});
          offset += bytes;
        }
      }
      size = std::max(size, offset);
    }
    std::sort(sectors.begin(), sectors.end(),
              [](const Sector& a, const Sector& b) { return a.fileOffset < b.fileOffset; });
    return std::make_unique<RawDiscFileSpace>(file, std::move(sectors), size);
  }

  std::uint64_t size() const override { return size_; }

  Status readAt(std::uint64_t offset, std::uint8_t* into, std::size_t count) const override {
    auto sector = std::upper_bound(sectors_.begin(), sectors_.end(), offset,
                                   [](std::uint64_t at, const Sector& s) { return at < s.fileOffset; });
    while (count > 0) {
      if (sector == sectors_.begin()) return changed();
      const Sector& held = *(sector - 1);
      const std::uint64_t inSector = offset - held.fileOffset;
      if (inSector >= held.size) return changed();
      const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count, held.size - inSector));
      QUORVEL_TRY(FileSpace(file_, 0, UINT64_MAX).readAt(held.dataAt + inSector, into, n));
      into += n;
      offset += n;
      count -= n;
      ++sector;
    }
    return {};
  }

  DiscBytePlace placeOf(std::uint64_t offset) const override {
    const Sector* held = sectorOf(offset);
    if (held == nullptr) return {UINT64_MAX, std::nullopt, 0, 0};
    const auto inSector = static_cast<std::uint32_t>(offset - held->fileOffset);
    const std::uint64_t at = held->dataAt + inSector;
    return {at, SectorPlace{at, held->number, inSector, held->kind}, held->block, inSector};
  }

  void forEachPiece(std::uint64_t from, std::uint64_t to, const Piece& piece) const override {
    auto sector = std::upper_bound(sectors_.begin(), sectors_.end(), from,
                                   [](std::uint64_t at, const Sector& s) { return at < s.fileOffset; });
    if (sector != sectors_.begin()) --sector;
    for (; sector != sectors_.end() && sector->fileOffset < to; ++sector) {
      const std::uint64_t start = std::max(from, sector->fileOffset);
      const std::uint64_t end = std::min(to, sector->fileOffset + sector->size);
      if (start < end) piece(sector->dataAt + (start - sector->fileOffset),
                             sector->dataAt + (end - sector->fileOffset));
    }
  }

 private:
  const Sector* sectorOf(std::uint64_t offset) const {
    auto sector = std::upper_bound(sectors_.begin(), sectors_.end(), offset,
                                   [](std::uint64_t at, const Sector& s) { return at < s.fileOffset; });
    if (sector == sectors_.begin()) return nullptr;
    const Sector& held = *(sector - 1);
    return offset - held.fileOffset < held.size ? &held : nullptr;
  }

  std::FILE* file_;
  std::vector<Sector> sectors_;  // by their offset in the file
  std::uint64_t size_;
};

}  // namespace

Result<std::unique_ptr<DiscFileSpace>> openDiscFile(const Input& input, std::FILE* image,
                                                    const std::string* path) {
  const InputDisc& disc = *input.disc;
  const PartRange& range = input.parts[disc.part].ranges[disc.range];
  std::vector<DiscFiles::Extent> extents = disc.system.files.extentsOf(path);
  if (range.raw) {
    auto opened = RawDiscFileSpace::open(image, range, disc.firstBlock, extents);
    if (!opened.ok()) return std::move(opened).error();
    return std::unique_ptr<DiscFileSpace>(std::move(opened).value());
  }
  return std::unique_ptr<DiscFileSpace>(
      std::make_unique<PlainDiscFileSpace>(image, range, disc.firstBlock, std::move(extents)));
}

std::variant<HitFile, Warning, SystemError> hitFile(const Input& input, const HitPlace& place) {
  if (input.disc && !place.file) {
    return Warning{"The hit lies in no file of the disc's file system: its pointers are not "
                   "searched for."};
  }
  QUORVEL_TRY_TAKE(part, openPartFile(input, place.part));
  HitFile file;
  if (place.file) {
    auto opened = openDiscFile(input, part.file, place.file->path);
    if (!opened.ok()) return std::move(opened).error();
    file.bytes = std::move(opened).value();
    file.hitOffset = place.file->offset;
  } else {
    file.bytes = std::make_unique<FileSpace>(part.file, 0, part.size);
    file.hitOffset = place.offset;
  }
  file.opened = std::move(part.owned);
  return file;
}

bool sameHitFile(const HitPlace& a, const HitPlace& b) {
  const std::string* fileA = a.file ? a.file->path : nullptr;
  const std::string* fileB = b.file ? b.file->path : nullptr;
  return a.part == b.part && fileA == fileB;
}

}  // namespace quorvel
