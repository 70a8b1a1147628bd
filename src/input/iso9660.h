// The files of an ISO-9660 file system, read from its directories (Joliet names where the disc
// has them), and the file that holds a given byte of the disc: what a hit in a disc image
// reports as its file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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
  DiscFiles(std::vector<Extent> extents, std::vector<std::string> paths);

  // The file whose data holds byte `byte` of the user data of logical block `block`; none for a
  // byte outside every file (the system area, a directory, the slack after a file's end).
  std::optional<DiscFilePlace> find(std::uint64_t block, std::uint32_t byte) const;

  std::size_t files() const { return paths_.size(); }

  // The extents of the file whose path `find` gave as `path`, in the order of the file's bytes.
  std::vector<Extent> extentsOf(const std::string* path) const;

 private:
  std::vector<Extent> extents_;  // by block; of extents that start at one block, the first path
  std::vector<std::string> paths_;
};

// Reads logical block `block` (2,048 bytes) into `out`; false when the disc has no such block or
// it cannot be read.
using BlockReader = std::function<bool(std::uint64_t block, std::uint8_t* out)>;

struct DiscFileSystem {
  DiscFiles files;
  bool joliet = false;    // the names are those of the Joliet directories
  bool complete = true;   // false when some directory could not be read or made no sense
};

// The file system whose volume descriptors start at logical block 16, read through `read`; none
// when there is no volume descriptor there or no primary one among them. Directories that make
// no sense (records cut short, extents off the disc, a directory inside itself) are left out;
// the read is bounded however the directories are made.
std::optional<DiscFileSystem> readDiscFileSystem(const BlockReader& read);

}  // namespace quorvel
