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

// Reads block `block` of a file system that counts its blocks from `base` on.
Result<bool> readBlock(const BlockReader& read, std::uint64_t base, std::uint64_t block,
                       std::uint8_t* out) {
  if (block > UINT64_MAX - base) return false;
  return read(base + block, out);
}

// One tree of directories walked into the extents of its files, given from the disc's start.
struct Walk {
  Walk(const BlockReader& reader, std::uint64_t blockBase, bool isJoliet)
      : read(reader), base(blockBase), joliet(isJoliet) {}

  const BlockReader& read;
  std::uint64_t base;
  bool joliet;
  std::vector<DiscFiles::Extent> extents;
  std::vector<std::string> paths;
  std::set<std::uint64_t> visited;  // directory extents walked
  std::size_t records = 0;
  std::uint64_t blocksRead = 0;
  std::size_t pathsBytes = 0;
  bool complete = true;
  std::optional<SystemError> failure;  // a read error, which ends the walk
  std::vector<std::uint8_t> block = std::vector<std::uint8_t>(kBlockBytes);

  // Reads block `at` of the file system into `block`; false, with the walk not complete, when
  // it is not there or the walk has read its most, or on a read error.
  bool readDirectoryBlock(std::uint64_t at) {
    if (++blocksRead > kMaxBlocksRead) {
      complete = false;
      return false;
    }
    auto got = readBlock(read, base, at, block.data());
    if (!got.ok()) {
      failure = std::move(got).error();
      complete = false;
      return false;
    }
    if (!got.value()) complete = false;
    return got.value();
  }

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
      if (!readDirectoryBlock(extent + b)) return;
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
          extents.push_back({base + record->extent + record->attributeBlocks,
                             (record->bytes + kBlockBytes - 1) / kBlockBytes, continuedOffset,
                             record->bytes, pathIndex});
        }
        continuedOffset += record->bytes;
        continued = (record->flags & kMultiExtentFlag) != 0 ? pathIndex : SIZE_MAX;
      }
    }
    for (const Pending& next : below) {
      if (failure) return;
      directory(next.extent, next.bytes, next.path, depth + 1);
    }
  }
};

// The root directories the volume descriptors from block `first` name: the primary volume's and
// the Joliet tree's (extent and length), each where there is one.
struct Roots {
  std::optional<std::pair<std::uint64_t, std::uint64_t>> primary;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> joliet;
};

Result<Roots> readRoots(const BlockReader& read, std::uint64_t first) {
  std::vector<std::uint8_t> descriptor(kBlockBytes);
  Roots roots;
  for (int i = 0; i < kMaxDescriptors; ++i) {
    QUORVEL_TRY_TAKE(got, readBlock(read, 0, first + i, descriptor.data()));
    if (!got || !looksLikeVolumeDescriptor({descriptor.data(), 7})) break;
    const std::uint8_t type = descriptor[0];
    if (type == 255) break;  // the set's terminator
    const std::uint8_t* root = descriptor.data() + 156;
    const std::pair<std::uint64_t, std::uint64_t> rootDirectory{
        little32(root + 2) + std::uint64_t{root[1]}, little32(root + 10)};
    const bool blocksOf2048 = (descriptor[128] | descriptor[129] << 8) == kBlockBytes;
    if (type == 1 && !roots.primary && blocksOf2048) roots.primary = rootDirectory;
    const bool jolietEscape = descriptor[88] == '%' && descriptor[89] == '/' &&
                              (descriptor[90] == '@' || descriptor[90] == 'C' ||
                               descriptor[90] == 'E');
    if (type == 2 && !roots.joliet && blocksOf2048 && jolietEscape) roots.joliet = rootDirectory;
  }
  return roots;
}

}  // namespace

DiscFiles::DiscFiles(std::vector<Extent> extents, std::vector<std::string> paths)
    : extents_(std::move(extents)), paths_(std::move(paths)) {
  // A sweep over the starts and ends of the extents, in the order of the disc's bytes, with the
  // extents that hold the bytes there by size (then by the order they were listed in): the first
  // of them is the innermost.
  struct Edge {
    std::uint64_t at;
    bool starts;
    std::uint32_t extent;
  };
  std::vector<Edge> edges;
  edges.reserve(2 * extents_.size());
  for (std::size_t i = 0; i < extents_.size(); ++i) {
    const std::uint64_t start = extents_[i].block * kBlockBytes;
    edges.push_back({start, true, static_cast<std::uint32_t>(i)});
    edges.push_back({start + extents_[i].bytes, false, static_cast<std::uint32_t>(i)});
  }
  std::sort(edges.begin(), edges.end(),
            [](const Edge& a, const Edge& b) { return a.at < b.at; });
  auto inner = [this](std::uint32_t a, std::uint32_t b) {
    return std::pair(extents_[a].bytes, a) < std::pair(extents_[b].bytes, b);
  };
  std::set<std::uint32_t, decltype(inner)> holding(inner);
  for (std::size_t i = 0; i < edges.size();) {
    const std::uint64_t at = edges[i].at;
    for (; i < edges.size() && edges[i].at == at; ++i) {
      if (edges[i].starts) {
        holding.insert(edges[i].extent);
      } else {
        holding.erase(edges[i].extent);
      }
    }
    const std::uint32_t innermost = holding.empty() ? kNone : *holding.begin();
    if (!pieces_.empty() && pieces_.back().extent == innermost) continue;
    pieces_.push_back({at, innermost});
  }
}

const DiscFiles::Extent* DiscFiles::extentAt(std::uint64_t block, std::uint32_t byte) const {
  if (block > (UINT64_MAX - byte) / kBlockBytes) return nullptr;
  const std::uint64_t at = block * kBlockBytes + byte;
  auto after = std::upper_bound(pieces_.begin(), pieces_.end(), at,
                                [](std::uint64_t a, const Piece& p) { return a < p.start; });
  if (after == pieces_.begin() || (after - 1)->extent == kNone) return nullptr;
  return &extents_[(after - 1)->extent];
}

std::optional<DiscFilePlace> DiscFiles::find(std::uint64_t block, std::uint32_t byte) const {
  const Extent* extent = extentAt(block, byte);
  if (extent == nullptr) return std::nullopt;
  const std::uint64_t inExtent = (block - extent->block) * kBlockBytes + byte;
  return DiscFilePlace{&paths_[extent->path], extent->fileOffset + inExtent};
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

std::vector<std::pair<const std::string*, std::uint64_t>> DiscFiles::filesByFirstBlock() const {
  std::vector<std::uint64_t> first(paths_.size(), UINT64_MAX);
  for (const Extent& extent : extents_) {
    if (extent.bytes > 0) first[extent.path] = std::min(first[extent.path], extent.block);
  }
  std::vector<std::pair<const std::string*, std::uint64_t>> files;
  for (std::size_t path = 0; path < paths_.size(); ++path) {
    if (first[path] != UINT64_MAX) files.emplace_back(&paths_[path], first[path]);
  }
  std::stable_sort(files.begin(), files.end(),
                   [](const auto& a, const auto& b) { return a.second < b.second; });
  return files;
}

Result<std::optional<DiscFileSystem>> readDiscFileSystem(const BlockReader& read,
                                                         std::uint64_t trackStart) {
  Result<Roots> found = readRoots(read, kFirstDescriptor);
  if (!found.ok()) return std::move(found).error();
  std::uint64_t base = 0;
  if (!found.value().primary && trackStart > 0 && trackStart <= UINT64_MAX - kFirstDescriptor) {
    found = readRoots(read, trackStart + kFirstDescriptor);
    if (!found.ok()) return std::move(found).error();
    // A root before the track: the blocks are counted from the track's start.
    const Roots& roots = found.value();
    if (roots.primary && roots.primary->first < trackStart) base = trackStart;
  }
  const Roots& roots = found.value();
  if (!roots.primary) return std::optional<DiscFileSystem>();
  Walk primary(read, base, false);
  primary.directory(roots.primary->first, roots.primary->second, "", 0);
  if (primary.failure) return std::move(*primary.failure);
  DiscFileSystem system;
  system.complete = primary.complete;
  if (!roots.joliet) {
    system.files = DiscFiles(std::move(primary.extents), std::move(primary.paths));
    return std::optional<DiscFileSystem>(std::move(system));
  }
  // The Joliet names, and the primary ones of the files whose data the Joliet tree does not list.
  Walk joliet(read, base, true);
  joliet.directory(roots.joliet->first, roots.joliet->second, "", 0);
  if (joliet.failure) return std::move(*joliet.failure);
  std::set<std::pair<std::uint64_t, std::uint64_t>> listed;
  for (const DiscFiles::Extent& extent : joliet.extents) listed.emplace(extent.block, extent.bytes);
  const auto jolietPaths = static_cast<std::uint32_t>(joliet.paths.size());
  std::vector<std::uint32_t> moved(primary.paths.size(), UINT32_MAX);
  for (DiscFiles::Extent extent : primary.extents) {
    if (listed.count({extent.block, extent.bytes}) != 0) continue;
    if (moved[extent.path] == UINT32_MAX) {
      moved[extent.path] = static_cast<std::uint32_t>(joliet.paths.size());
      joliet.paths.push_back(std::move(primary.paths[extent.path]));
    }
    extent.path = moved[extent.path];
    joliet.extents.push_back(extent);
  }
  system.joliet = jolietPaths > 0;
  system.complete = primary.complete || joliet.complete;
  system.files = DiscFiles(std::move(joliet.extents), std::move(joliet.paths));
  return std::optional<DiscFileSystem>(std::move(system));
}

}  // namespace quorvel
