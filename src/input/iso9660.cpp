// ISO-9660 directories walked into the extents of their files.
//
// The volume descriptors from block 16 name the root directory of the primary volume and, where
// a supplementary descriptor carries a Joliet escape sequence, of the Joliet tree, whose names
// are UCS-2 and preferred. Each directory is a run of records that do not cross block ends; a
// record gives a name, an extent and a length, and whether it is a directory or one extent of a
// file that continues in the next record.
#include "input/iso9660.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <span>

#include "input/cdsector.h"
#include "util/utf8.h"

namespace quorvel {
namespace {

constexpr std::uint64_t kFirstDescriptor = 16;
constexpr int kMaxDescriptors = 64;
// Bounds on what a disc is taken to hold, so that no image can make the walk endless or huge.
constexpr std::size_t kMaxDepth = 64;
constexpr std::size_t kMaxRecords = std::size_t{1} << 21;
constexpr std::uint64_t kMaxDirectoryBytes = std::uint64_t{32} << 20;
constexpr std::size_t kMaxPathBytes = 4096;
// Directory blocks read and bytes of paths kept, over the whole walk: far beyond any disc's.
constexpr std::uint64_t kMaxBlocksRead = std::uint64_t{1} << 17;
constexpr std::size_t kMaxPathsBytes = std::size_t{64} << 20;

constexpr std::uint8_t kDirectoryFlag = 0x02;
constexpr std::uint8_t kMultiExtentFlag = 0x80;

std::uint32_t little32(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
         static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

// A directory record's fields that the walk uses.
struct Record {
  std::uint64_t extent = 0;
  std::uint64_t bytes = 0;
  std::uint8_t attributeBlocks = 0;
  std::uint8_t flags = 0;
  std::string_view name;  // as recorded
};

// The record of `length` bytes at `at`; none when it cannot hold what it says.
std::optional<Record> readRecord(const std::uint8_t* at, std::size_t length) {
  if (length < 34) return std::nullopt;
  const std::size_t nameLength = at[32];
  if (33 + nameLength > length) return std::nullopt;
  Record record;
  record.extent = little32(at + 2);
  record.bytes = little32(at + 10);
  record.attributeBlocks = at[1];
  record.flags = at[25];
  record.name = {reinterpret_cast<const char*>(at + 33), nameLength};
  return record;
}

// A name as the tree shows it: Joliet's UCS-2 (big-endian) as UTF-8; the version (";1") left
// out, and the dot of a primary name without an extension ("README.").
std::string shownName(std::string_view recorded, bool joliet) {
  std::string name;
  if (joliet) {
    for (std::size_t i = 0; i + 1 < recorded.size(); i += 2) {
      char32_t unit = static_cast<unsigned char>(recorded[i]) << 8 |
                      static_cast<unsigned char>(recorded[i + 1]);
      if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < recorded.size()) {
        const char32_t low = static_cast<unsigned char>(recorded[i + 2]) << 8 |
                             static_cast<unsigned char>(recorded[i + 3]);
        if (low >= 0xDC00 && low < 0xE000) {
          unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
          i += 2;
        }
      }
      if (unit == U';') break;
      appendUtf8(name, unit);
    }
    return name;
  }
  name = recorded.substr(0, recorded.find(';'));
  if (name.size() > 1 && name.back() == '.') name.pop_back();
  return name;
}

struct Walk {
  Walk(const BlockReader& reader, bool isJoliet) : read(reader), joliet(isJoliet) {}

  const BlockReader& read;
  bool joliet;
  std::vector<DiscFiles::Extent> extents;
  std::vector<std::string> paths;
  std::set<std::uint64_t> visited;  // directory extents walked
  std::size_t records = 0;
  std::uint64_t blocksRead = 0;
  std::size_t pathsBytes = 0;
  bool complete = true;
  std::vector<std::uint8_t> block = std::vector<std::uint8_t>(kBlockBytes);

  // Walks the directory of `bytes` bytes at `extent` whose path is `path` ("" for the root).
  void directory(std::uint64_t extent, std::uint64_t bytes, const std::string& path,
                 std::size_t depth) {
    if (depth > kMaxDepth || bytes > kMaxDirectoryBytes || !visited.insert(extent).second) {
      complete = false;
      return;
    }
    struct Pending {
      std::uint64_t extent;
      std::uint64_t bytes;
      std::string path;
    };
    std::vector<Pending> below;
    // The file whose extents go on in the next record (SIZE_MAX for none), and how far it has
    // come.
    std::size_t continued = SIZE_MAX;
    std::uint64_t continuedOffset = 0;
    const std::uint64_t blocks = (bytes + kBlockBytes - 1) / kBlockBytes;
    for (std::uint64_t b = 0; b < blocks; ++b) {
      if (++blocksRead > kMaxBlocksRead || !read(extent + b, block.data())) {
        complete = false;
        return;
      }
      const std::size_t used =
          static_cast<std::size_t>(std::min<std::uint64_t>(kBlockBytes, bytes - b * kBlockBytes));
      for (std::size_t at = 0; at < used;) {
        const std::size_t length = block[at];
        if (length == 0) break;  // the rest of the block is padding
        const auto record =
            at + length <= used ? readRecord(block.data() + at, length) : std::nullopt;
        if (!record) {
          complete = false;
          break;
        }
        at += length;
        if (record->name.size() == 1 && (record->name[0] == '\0' || record->name[0] == '\1')) {
          continue;  // the directory itself and its parent
        }
        if (++records > kMaxRecords) {
          complete = false;
          return;
        }
        std::string name = shownName(record->name, joliet);
        std::string full = path + "/" + name;
        if (full.size() > kMaxPathBytes || pathsBytes + full.size() > kMaxPathsBytes) {
          complete = false;
          continue;
        }
        if ((record->flags & kDirectoryFlag) != 0) {
          below.push_back({record->extent + record->attributeBlocks, record->bytes,
                           std::move(full)});
          continue;
        }
        std::uint32_t pathIndex;
        if (continued != SIZE_MAX && paths[continued] == full) {
          pathIndex = static_cast<std::uint32_t>(continued);
        } else {
          pathIndex = static_cast<std::uint32_t>(paths.size());
          pathsBytes += full.size();
          paths.push_back(std::move(full));
          continuedOffset = 0;
        }
        if (record->bytes > 0) {
          extents.push_back({record->extent + record->attributeBlocks,
                             (record->bytes + kBlockBytes - 1) / kBlockBytes, continuedOffset,
                             record->bytes, pathIndex});
        }
        continuedOffset += record->bytes;
        continued = (record->flags & kMultiExtentFlag) != 0 ? pathIndex : SIZE_MAX;
      }
    }
    for (const Pending& next : below) directory(next.extent, next.bytes, next.path, depth + 1);
  }
};

}  // namespace

DiscFiles::DiscFiles(std::vector<Extent> extents, std::vector<std::string> paths)
    : extents_(std::move(extents)), paths_(std::move(paths)) {
  std::stable_sort(extents_.begin(), extents_.end(),
                   [](const Extent& a, const Extent& b) { return a.block < b.block; });
  // Names that share their data (hard links of the disc) show the first one met.
  extents_.erase(std::unique(extents_.begin(), extents_.end(),
                             [](const Extent& a, const Extent& b) { return a.block == b.block; }),
                 extents_.end());
}

std::optional<DiscFilePlace> DiscFiles::find(std::uint64_t block, std::uint32_t byte) const {
  auto after = std::upper_bound(extents_.begin(), extents_.end(), block,
                                [](std::uint64_t b, const Extent& e) { return b < e.block; });
  if (after == extents_.begin()) return std::nullopt;
  const Extent& extent = *(after - 1);
  if (block - extent.block >= extent.blocks) return std::nullopt;
  const std::uint64_t inExtent = (block - extent.block) * kBlockBytes + byte;
  if (inExtent >= extent.bytes) return std::nullopt;
  return DiscFilePlace{&paths_[extent.path], extent.fileOffset + inExtent};
}

std::vector<DiscFiles::Extent> DiscFiles::extentsOf(const std::string* path) const {
  std::vector<Extent> extents;
  for (const Extent& extent : extents_) {
    if (&paths_[extent.path] == path) extents.push_back(extent);
  }
  std::sort(extents.begin(), extents.end(),
            [](const Extent& a, const Extent& b) { return a.fileOffset < b.fileOffset; });
  return extents;
}

std::optional<DiscFileSystem> readDiscFileSystem(const BlockReader& read) {
  std::vector<std::uint8_t> descriptor(kBlockBytes);
  std::optional<std::pair<std::uint64_t, std::uint64_t>> primary;  // root extent and length
  std::optional<std::pair<std::uint64_t, std::uint64_t>> joliet;
  for (int i = 0; i < kMaxDescriptors; ++i) {
    if (!read(kFirstDescriptor + i, descriptor.data()) ||
        !looksLikeVolumeDescriptor({descriptor.data(), 7})) {
      break;
    }
    const std::uint8_t type = descriptor[0];
    if (type == 255) break;  // the set's terminator
    const std::uint8_t* root = descriptor.data() + 156;
    const std::pair<std::uint64_t, std::uint64_t> rootDirectory{
        little32(root + 2) + std::uint64_t{root[1]}, little32(root + 10)};
    const bool blocksOf2048 = (descriptor[128] | descriptor[129] << 8) == kBlockBytes;
    if (type == 1 && !primary && blocksOf2048) primary = rootDirectory;
    const bool jolietEscape = descriptor[88] == '%' && descriptor[89] == '/' &&
                              (descriptor[90] == '@' || descriptor[90] == 'C' ||
                               descriptor[90] == 'E');
    if (type == 2 && !joliet && blocksOf2048 && jolietEscape) joliet = rootDirectory;
  }
  if (!primary) return std::nullopt;
  const bool useJoliet = joliet.has_value();
  const auto [extent, bytes] = useJoliet ? *joliet : *primary;
  Walk walk(read, useJoliet);
  walk.directory(extent, bytes, "", 0);
  DiscFileSystem system;
  system.joliet = useJoliet;
  system.complete = walk.complete;
  system.files = DiscFiles(std::move(walk.extents), std::move(walk.paths));
  return system;
}

}  // namespace quorvel
