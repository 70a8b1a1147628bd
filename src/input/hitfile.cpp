// The file that holds a hit, opened for reading by offset.
#include "input/hitfile.h"

#include <algorithm>
#include <vector>

#include "input/cdsector.h"
#include "input/partscan.h"

namespace quorvel {
namespace {

SystemError changed() { return SystemError{"Copying ROM into RAM", "File changed while being read"}; }

// A file of a disc's file system: its extents of logical blocks, read from a range of a plain
// image or from the user data of a raw one.
class DiscFileSpace : public ByteSpace {
 public:
  DiscFileSpace(std::FILE* file, const PartRange& range, std::int64_t firstBlock,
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
      const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count, extent->bytes - inExtent));
      const std::int64_t block =
          static_cast<std::int64_t>(extent->block + inExtent / kBlockBytes) - firstBlock_;
      if (block < 0) return changed();
      const auto byte = static_cast<std::size_t>(inExtent % kBlockBytes);
      QUORVEL_TRY(range_.raw ? readRaw(static_cast<std::uint64_t>(block), byte, into, n)
                             : readPlain(static_cast<std::uint64_t>(block), byte, into, n));
      into += n;
      offset += n;
      count -= n;
    }
    return {};
  }

 private:
  Status readBytes(std::uint64_t at, std::uint8_t* into, std::size_t count) const {
    if (at > range_.end || count > range_.end - at) return changed();
    return FileSpace(file_, 0, range_.end).readAt(at, into, count);
  }

  // The blocks of a plain image follow each other: the bytes are read as they are.
  Status readPlain(std::uint64_t block, std::size_t byte, std::uint8_t* into,
                   std::size_t count) const {
    return readBytes(range_.start + block * kBlockBytes + byte, into, count);
  }

  // Each block of a raw image is the user data of its sector, read a few dozen sectors at once.
  Status readRaw(std::uint64_t block, std::size_t byte, std::uint8_t* into,
                 std::size_t count) const {
    constexpr std::size_t kSectorsAtOnce = 32;
    std::vector<std::uint8_t> raw;
    while (count > 0) {
      const std::size_t sectors =
          std::min<std::size_t>(kSectorsAtOnce, (byte + count + kBlockBytes - 1) / kBlockBytes);
      raw.resize(sectors * kRawSectorBytes);
      QUORVEL_TRY(readBytes(range_.start + block * kRawSectorBytes, raw.data(), raw.size()));
      for (std::size_t s = 0; s < sectors && count > 0; ++s) {
        const std::uint8_t* sector = raw.data() + s * kRawSectorBytes;
        const SectorLayout layout = sectorLayout({sector, kSectorHeaderBytes});
        if (layout.kind == SectorKind::kNoData || layout.dataSize < kBlockBytes) return changed();
        const std::size_t n = std::min(count, kBlockBytes - byte);
        std::copy_n(sector + layout.dataStart + byte, n, into);
        into += n;
        count -= n;
        byte = 0;
      }
      block += sectors;
    }
    return {};
  }

  std::FILE* file_;
  PartRange range_;
  std::int64_t firstBlock_;
  std::vector<DiscFiles::Extent> extents_;
  std::uint64_t size_ = 0;
};

}  // namespace

std::variant<HitFile, Warning, SystemError> hitFile(const Input& input, const HitPlace& place) {
  if (input.disc && !place.file) {
    return Warning{"The hit lies in no file of the disc's file system: its pointers are not "
                   "searched for."};
  }
  auto opened = openPartFile(input, place.part);
  if (auto* error = std::get_if<SystemError>(&opened)) return std::move(*error);
  PartFile& part = std::get<PartFile>(opened);
  HitFile file;
  if (place.file) {
    const InputDisc& disc = *input.disc;
    const PartRange& range = input.parts[disc.part].ranges[disc.range];
    file.bytes = std::make_unique<DiscFileSpace>(part.file, range, disc.firstBlock,
                                                 disc.system.files.extentsOf(place.file->path));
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
