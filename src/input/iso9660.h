// The files of an ISO-9660 file system, read from its directories (Joliet names where the disc
// has them), and the file that holds a given byte of the disc: what a hit in a disc image
// reports as its file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "util/result.h"

namespace quorvel {

// A hit's place in a file of the disc: the file's path ("/DATA/EV001.BIN") and the offset in it.
struct DiscFilePlace {
  const std::string* path = nullptr;  // held by the DiscFiles it came from
  std::uint64_t offset = 0;
};

// The extents of the disc's files by logical block, for finding the file of a byte.
class DiscFiles {
 public:
  struct Extent {
    std::uint64_t block = 0;       // of the file's data (after any extended attribute record)
    std::uint64_t blocks = 0;      // the blocks the data takes
    std::uint64_t fileOffset = 0;  // of the extent's first byte in its file
    std::uint64_t bytes = 0;       // of the file's data in the extent
    std::uint32_t path = 0;
  };

  DiscFiles() = default;
  // `extents` in the order the directories list them, which settles a tie below.
  DiscFiles(std::vector<Extent> extents, std::vector<std::string> paths);

  // The extent whose data holds byte `byte` of the user data of logical block `block`; none for
  // a byte outside every file (the system area, a directory, the slack after a file's end).
  // Where extents overlap (an archive listed beside the files it holds, two files at one block)
  // it is the innermost one: the shortest of those that hold the byte, the first listed of
  // equal ones (names that share their data, as hard links do).
  const Extent* extentAt(std::uint64_t block, std::uint32_t byte) const;

  // The file and the offset in it of that byte.
  std::optional<DiscFilePlace> find(std::uint64_t block, std::uint32_t byte) const;

  const std::string& pathOf(const Extent& extent) const { return paths_[extent.path]; }
  std::size_t files() const { return paths_.size(); }

  // The extents of the file whose path `find` gave as `path`, in the order of the file's bytes.
  std::vector<Extent> extentsOf(const std::string* path) const;

  // Every file that holds data, as `find` gives its path, with the first block it takes: in the
  // order of those blocks.
  std::vector<std::pair<const std::string*, std::uint64_t>> filesByFirstBlock() const;

 private:
  // The disc's bytes (block * 2048 + byte) cut where an extent starts or ends; each piece from
  // `start` to the next one's is held by extent `extent` (the innermost), or by none.
  struct Piece {
    std::uint64_t start = 0;
    std::uint32_t extent = kNone;
  };
  static constexpr std::uint32_t kNone = UINT32_MAX;

  std::vector<Extent> extents_;
  std::vector<Piece> pieces_;  // by start
  std::vector<std::string> paths_;
};

// Reads logical block `block` (2,048 bytes) into `out`: true when it did, false when the disc
// has no such block of 2,048 bytes; a failure of the system (a read error) ends the reading of
// the file system as one.
using BlockReader = std::function<Result<bool>(std::uint64_t block, std::uint8_t* out)>;

struct DiscFileSystem {
  DiscFiles files;
  bool joliet = false;    // the names are those of the Joliet directories, where they have them
  bool complete = true;   // false when some directory could not be read or made no sense
};

// The file system whose volume descriptors start at logical block 16, read through `read`; none
// when there is no volume descriptor there or no primary one among them. Where the disc's data
// starts at block `trackStart` (a data track after audio, a later session) and nothing is at
// block 16, they are looked for at `trackStart` + 16 too; such a file system counts its blocks
// from the disc's start, or from the track's where its root directory lies before the track
// (an image made for the track alone), and the files' extents are given from the disc's start.
//
// The names are the Joliet tree's where the disc has one, and the primary tree's for every file
// the Joliet tree leaves out or could not be read for. Directories that make no sense (records
// cut short, extents off the disc, a directory inside itself) are left out; the read is bounded
// however the directories are made. A read error of `read` is the failure.
Result<std::optional<DiscFileSystem>> readDiscFileSystem(const BlockReader& read,
                                                         std::uint64_t trackStart = 0);

}  // namespace quorvel
