// Disc images made by the tests themselves: a small ISO-9660 writer (a primary tree, and a
// Joliet tree where asked) and raw 2,352-byte sectors with the sync pattern and headers of
// Mode 1 and Mode 2 (the error-detection and error-correction bytes are left zero).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::testing {

struct DiscFile {
  std::string path;   // from the root, "/DATA/EV001.BIN"; folders are made as the paths need
  std::string bytes;
  // When not 0, the file is recorded as two extents, the first of this many bytes (a multiple of
  // 2,048), as discs do for files past 4 GiB.
  std::size_t firstExtent = 0;
  // When not empty, the file has no data of its own: its record points `dataBlock` blocks into
  // the data of the file of that path (given before it), as for an archive's member listed
  // beside it or a second name of one file; `bytes` gives its size alone.
  std::string dataOf{};
  std::size_t dataBlock = 0;
  // The Joliet tree leaves the file out.
  bool outOfJoliet = false;
};

// Where a file's data lies in the image made: its first logical block.
struct DiscLayout {
  std::string image;
  std::vector<std::size_t> firstBlock;  // for each file, in the order given
};

// An ISO-9660 image of 2,048-byte blocks holding `files`: the volume descriptors from block 16,
// then the directories, then each file's data from a block of its own. With `joliet`, a Joliet
// tree gives the names as written (any characters), and the primary tree has them in upper
// case with every character outside A-Z, 0-9, '.' and '_' as '_'. `systemArea` goes into blocks
// 0 to 15. With `base`, the image is that of a track starting at logical block `base` of its
// disc, to which its records point (a later session's, or one after audio); the first blocks of
// the layout are counted in the image.
DiscLayout isoImage(const std::vector<DiscFile>& files, bool joliet = false,
                    std::string_view systemArea = {}, std::size_t base = 0);

enum class RawMode { kMode1, kMode2Form1, kMode2Form2 };

// The user data a raw sector of `mode` holds: 2,048 or 2,324 bytes.
std::size_t rawDataBytes(RawMode mode);

// The raw sector with logical block address `block` (its header says block + 150 frames, in
// BCD) holding `data`, at most rawDataBytes(mode) bytes, the rest zero.
std::string rawSector(std::uint64_t block, RawMode mode, std::string_view data);

// Every 2,048 bytes of `blocks` (the last ones padded with zeros) as a raw sector of `mode`
// (kMode1 or kMode2Form1), from block `first` on.
std::string rawImage(std::string_view blocks, RawMode mode, std::uint64_t first = 0);

// `text` cut into sectors of `mode`: the user data of consecutive sectors, from block `first`,
// holds `text` from byte `offset` of the first sector on, zeros around it.
std::string rawSectorsHolding(std::string_view text, std::size_t offset, RawMode mode,
                              std::size_t sectors, std::uint64_t first = 0);

}  // namespace quorvel::testing
