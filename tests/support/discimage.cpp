// The ISO-9660 writer and raw sectors of the tests.
#include "support/discimage.h"

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>

namespace quorvel::testing {
namespace {

// Builds disc images in memory as byte strings. An ISO image starts as one tree of nodes per
// naming; folder sizes are computed first, then folders and file data get their block numbers, and
// the bytes are written last, since the records need both the sizes and the positions. The strings
// have their final size before fields are put in, and those replacements keep the length, so block
// offsets stay valid. The raw sector functions work apart from this: they wrap given bytes in
// sectors with a header and can take a finished image as input.
constexpr std::size_t kBlock = 2048;

// Overwrites two bytes in place, low byte first; `out` must already reach past `at` + 1.
void put16(std::string& out, std::size_t at, std::uint16_t value) {
  out[at] = static_cast<char>(value & 0xFF);
  out[at + 1] = static_cast<char>(value >> 8);
}

// Little-endian then big-endian, as ISO-9660 records both-byte-order numbers.
void putBoth32(std::string& out, std::size_t at, std::uint32_t value) {
  // The low byte goes to both outer ends and the loop works inwards: 0x800 becomes 00 08 00 00 00
  // 00 08 00.
  for (int i = 0; i < 4; ++i) {
    out[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
    out[at + 7 - i] = static_cast<char>(value >> (8 * i) & 0xFF);
  }
}

// Takes four bytes at `at`: 2048 (0x0800) becomes 00 08 08 00.
void putBoth16(std::string& out, std::size_t at, std::uint16_t value) {
  put16(out, at, value);
  out[at + 2] = static_cast<char>(value >> 8);
  out[at + 3] = static_cast<char>(value & 0xFF);
}

// UTF-8 as UCS-2 big-endian (characters past U+FFFF as surrogate pairs).
std::string ucs2(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    // The lead byte alone gives the length, and the continuation bytes are read without a check,
    // so the input must be well-formed UTF-8.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The mask drops the length bits of the lead: for E3, a length of 3, 0xFF >> 4 leaves 0x03.
    char32_t c = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (std::size_t k = 1; k < length; ++k) c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += length;
    auto unit = [&](char32_t u) {
      out += static_cast<char>(u >> 8);
      out += static_cast<char>(u & 0xFF);
    };
    if (c >= 0x10000) {
      // U+1F600 minus 0x10000 is 0xF600: its upper ten bits give D83D, its lower ten DE00.
      unit(0xD800 + ((c - 0x10000) >> 10));
      unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      unit(c);
    }
  }
  return out;
}

// Works byte by byte, so a character of two UTF-8 bytes becomes two underscores. A ';' is replaced
// as well, which is why the version suffix is added after this call.
std::string primaryName(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const bool kept = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_';
    out += kept ? c : '_';
  }
  return out;
}

// The map keeps children sorted by the bytes of their names. That is the order of the directory
// records, and it is the same in the sizing, placing and writing passes.
struct Node {
  std::string name;
  bool folder = false;
  std::size_t file = 0;  // index into the files, for a file
  std::map<std::string, std::unique_ptr<Node>> children;
  std::size_t block = 0;  // a folder's first block
  std::size_t bytes = 0;  // of a folder's records, in whole blocks
};

// One directory record of `name` (already in the tree's form).
std::string record(std::string_view name, std::uint32_t extent, std::uint32_t size, bool folder,
                   bool moreExtents = false) {
  // Records have an even length, so a name of even length gets a padding byte: 4 bytes give 33 + 4
  // + 1 = 38, and 1 byte gives 34. The length is stored in a single byte, which limits a name to
  // 221 bytes.
  const std::size_t length = 33 + name.size() + (name.size() % 2 == 0 ? 1 : 0);
  std::string out(length, '\0');
  out[0] = static_cast<char>(length);
  putBoth32(out, 2, extent);
  putBoth32(out, 10, size);
  out[18] = 126;  // 2026
  out[19] = 1;
  out[20] = 1;
  // Bit 0x02 marks a directory; bit 0x80 says that the next record continues the same file.
  out[25] = static_cast<char>((folder ? 0x02 : 0x00) | (moreExtents ? 0x80 : 0x00));
  putBoth16(out, 28, 1);
  out[32] = static_cast<char>(name.size());
  std::copy(name.begin(), name.end(), out.begin() + 33);
  return out;
}

// The records of a folder laid into blocks, none crossing a block's end.
std::string folderBlocks(const std::vector<std::string>& records) {
  std::string out;
  for (const std::string& one : records) {
    const std::size_t used = out.size() % kBlock;
    // The zeros double as a record length of 0, which tells a reader to go on with the next block.
    // With 2,040 bytes used, a record of 38 is preceded by 8 zeros.
    if (used + one.size() > kBlock) out.append(kBlock - used, '\0');
    out += one;
  }
  // The outer remainder keeps a folder that ends exactly on a block from getting an empty block
  // more.
  out.append((kBlock - out.size() % kBlock) % kBlock, '\0');
  return out;
}

std::string volumeDescriptor(int type, std::size_t blocks, const Node& root, bool joliet,
                             std::size_t base) {
  std::string out(kBlock, '\0');
  out[0] = static_cast<char>(type);
  out.replace(1, 5, "CD001");
  out[6] = 1;
  const std::string volume = joliet ? ucs2("TESTDISC") : "TESTDISC";
  out.replace(40, volume.size(), volume);
  putBoth32(out, 80, static_cast<std::uint32_t>(blocks));
  if (joliet) out.replace(88, 3, "%/E");
  putBoth16(out, 120, 1);
  putBoth16(out, 124, 1);
  putBoth16(out, 128, kBlock);
  const std::string rootRecord = record(std::string(1, '\0'),
                                        static_cast<std::uint32_t>(base + root.block),
                                        static_cast<std::uint32_t>(root.bytes), true);
  out.replace(156, rootRecord.size(), rootRecord);
  out[881] = 1;
  return out;
}

}  // namespace

DiscLayout isoImage(const std::vector<DiscFile>& files, bool joliet, std::string_view systemArea,
                    std::size_t base) {
  if (systemArea.size() > 16 * kBlock) throw std::invalid_argument("system area too large");
  // One tree per naming: the primary one, and the Joliet one.
  const int trees = joliet ? 2 : 1;
  Node roots[2];
  for (int tree = 0; tree < trees; ++tree) {
    roots[tree].folder = true;
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (tree == 1 && files[i].outOfJoliet) continue;
      Node* at = &roots[tree];
      std::string_view path = files[i].path;
      while (!path.empty()) {
        if (path[0] == '/') path.remove_prefix(1);
        const std::size_t slash = path.find('/');
        const std::string part(path.substr(0, slash));
        const bool last = slash == std::string_view::npos;
        const bool jolietTree = tree == 1;
        std::string name = jolietTree ? ucs2(part) : primaryName(part);
        // A primary file name has a dot, where it has no extension at its end: "README.;1".
        if (last && !jolietTree && name.find('.') == std::string::npos) name += '.';
        if (last) name += jolietTree ? ucs2(";1") : ";1";
        auto& child = at->children[name];
        if (!child) {
          child = std::make_unique<Node>();
          child->name = name;
          child->folder = !last;
          child->file = i;
        }
        at = child.get();
        path = last ? std::string_view() : path.substr(slash + 1);
      }
    }
  }
  // Folders from block 18 (19 with Joliet) on, then the files.
  std::size_t next = 16 + trees + 1;
  std::vector<std::size_t> firstBlock(files.size());
  std::vector<std::size_t> fileBlocks(files.size());
  // Sizes first: a folder's records fill whole blocks.
  auto size = [&](Node& folder, auto& self) -> void {
    std::vector<std::string> records = {record(std::string(1, '\0'), 0, 0, true),
                                        record(std::string(1, '\1'), 0, 0, true)};
    for (const auto& [name, child] : folder.children) {
      if (child->folder) {
        self(*child, self);
        records.push_back(record(name, 0, 0, true));
      } else {
        const DiscFile& file = files[child->file];
        records.push_back(record(name, 0, 0, false, file.firstExtent != 0));
        if (file.firstExtent != 0) records.push_back(record(name, 0, 0, false));
      }
    }
    folder.bytes = folderBlocks(records).size();
  };
  auto place = [&](Node& folder, auto& self) -> void {
    folder.block = next;
    next += folder.bytes / kBlock;
    for (auto& [name, child] : folder.children) {
      if (child->folder) self(*child, self);
    }
  };
  for (int tree = 0; tree < trees; ++tree) {
    size(roots[tree], size);
    place(roots[tree], place);
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!files[i].dataOf.empty()) {
      const auto holder = std::find_if(files.begin(), files.begin() + i, [&](const DiscFile& f) {
        return f.path == files[i].dataOf;
      });
      if (holder == files.begin() + i) throw std::invalid_argument("no file " + files[i].dataOf);
      firstBlock[i] = firstBlock[holder - files.begin()] + files[i].dataBlock;
      continue;
    }
    firstBlock[i] = next;
    fileBlocks[i] = (files[i].bytes.size() + kBlock - 1) / kBlock;
    next += std::max<std::size_t>(fileBlocks[i], 1);
  }
  std::string image(next * kBlock, '\0');
  image.replace(0, systemArea.size(), systemArea);
  image.replace(16 * kBlock, kBlock, volumeDescriptor(1, next, roots[0], false, base));
  if (joliet) image.replace(17 * kBlock, kBlock, volumeDescriptor(2, next, roots[1], true, base));
  std::string terminator(kBlock, '\0');
  terminator[0] = static_cast<char>(255);
  terminator.replace(1, 5, "CD001");
  terminator[6] = 1;
  image.replace((16 + trees) * kBlock, kBlock, terminator);
  auto write = [&](const Node& folder, const Node& parent, auto& self) -> void {
    std::vector<std::string> records = {
        record(std::string(1, '\0'), static_cast<std::uint32_t>(base + folder.block),
               static_cast<std::uint32_t>(folder.bytes), true),
        record(std::string(1, '\1'), static_cast<std::uint32_t>(base + parent.block),
               static_cast<std::uint32_t>(parent.bytes), true)};
    for (const auto& [name, child] : folder.children) {
      if (child->folder) {
        records.push_back(record(name, static_cast<std::uint32_t>(base + child->block),
                                 static_cast<std::uint32_t>(child->bytes), true));
        continue;
      }
      const DiscFile& file = files[child->file];
      const auto start = static_cast<std::uint32_t>(base + firstBlock[child->file]);
      const auto bytes = static_cast<std::uint32_t>(file.bytes.size());
      if (file.firstExtent != 0) {
        const auto first = static_cast<std::uint32_t>(file.firstExtent);
        records.push_back(record(name, start, first, false, true));
        records.push_back(record(name, start + first / kBlock, bytes - first, false));
      } else {
        records.push_back(record(name, start, bytes, false));
      }
    }
    image.replace(folder.block * kBlock, folder.bytes, folderBlocks(records));
    for (const auto& [name, child] : folder.children) {
      if (child->folder) self(*child, folder, self);
    }
  };
  for (int tree = 0; tree < trees; ++tree) write(roots[tree], roots[tree], write);
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!files[i].dataOf.empty()) continue;
    image.replace(firstBlock[i] * kBlock, files[i].bytes.size(), files[i].bytes);
  }
  return {image, firstBlock};
}

std::size_t rawDataBytes(RawMode mode) { return mode == RawMode::kMode2Form2 ? 2324 : 2048; }

std::string rawSector(std::uint64_t block, RawMode mode, std::string_view data) {
  if (data.size() > rawDataBytes(mode)) throw std::invalid_argument("too much data for a sector");
  std::string sector(2352, '\0');
  // The sync pattern is ten FF bytes between two zeros, at bytes 0 and 11.
  for (int i = 1; i <= 10; ++i) sector[i] = static_cast<char>(0xFF);
  // There are 75 frames to a second, so block 0 has the address 00:02:00 and block 16 has
  // 00:02:16, stored as 00 02 16 in hex.
  const std::uint64_t frames = block + 150;
  auto bcd = [](std::uint64_t value) { return static_cast<char>(value / 10 << 4 | value % 10); };
  sector[12] = bcd(frames / 75 / 60);
  sector[13] = bcd(frames / 75 % 60);
  sector[14] = bcd(frames % 75);
  sector[15] = mode == RawMode::kMode1 ? 1 : 2;
  std::size_t start = 16;
  if (mode != RawMode::kMode1) {
    // The subheader, twice: file, channel, submode (data, or Form 2), coding.
    const char submode = mode == RawMode::kMode2Form2 ? 0x20 : 0x08;
    // Sets bytes 18 and 22; the other subheader bytes stay zero.
    for (int copy = 0; copy < 2; ++copy) sector[16 + 4 * copy + 2] = submode;
    start = 24;
  }
  sector.replace(start, data.size(), data);
  return sector;
}

std::string rawImage(std::string_view blocks, RawMode mode, std::uint64_t first) {
  std::string image;
  for (std::size_t at = 0, block = first; at < blocks.size(); at += kBlock, ++block) {
    // The last piece may be shorter than a block; the sector's zeros fill the rest.
    image += rawSector(block, mode, blocks.substr(at, kBlock));
  }
  return image;
}

// Text that crosses a sector's end is interrupted by that sector's tail and the next header. In
// Mode 1, 10 bytes at offset 2,045 put 3 in the first sector and 7 in the second, 304 bytes apart
// in the image.
std::string rawSectorsHolding(std::string_view text, std::size_t offset, RawMode mode,
                              std::size_t sectors, std::uint64_t first) {
  const std::size_t size = rawDataBytes(mode);
  std::string data(sectors * size, '\0');
  if (offset + text.size() > data.size()) throw std::invalid_argument("text past the sectors");
  data.replace(offset, text.size(), text);
  std::string image;
  for (std::size_t s = 0; s < sectors; ++s) {
    image += rawSector(first + s, mode, std::string_view(data).substr(s * size, size));
  }
  return image;
}

}  // namespace quorvel::testing
