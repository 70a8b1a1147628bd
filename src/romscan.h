// Streams a ROM file through the relative scan in fixed-size chunks, so that files of any size,
// pipes included, are searched in bounded memory; occurrences across chunk edges are found.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "scan.h"
#include "syserror.h"

namespace quorvel {

struct Occurrence {
  std::uint64_t offset = 0;          // start of the occurrence in the file
  std::vector<std::uint8_t> bytes;   // its bytes, one per search character
  std::vector<std::uint8_t> before;  // up to `context` bytes in front of it, within the file
  std::vector<std::uint8_t> after;   // up to `context` bytes behind it, within the file
};

struct NotFound {};

using ScanStep = std::variant<Occurrence, NotFound, SystemError>;

class RomScan {
 public:
  // Takes over `file`, opened for binary reading. `context` bytes around each occurrence are
  // kept for the caller; they are read ahead only as far as that asks.
  RomScan(std::FILE* file, const ScanPattern& pattern, std::size_t context = 0,
          std::size_t chunkSize = kDefaultChunkSize);
  ~RomScan();
  RomScan(const RomScan&) = delete;
  RomScan& operator=(const RomScan&) = delete;

  // Goes on from where the last call stopped and counts `remaining` down (at least 1 on entry)
  // over the occurrences that follow; returns the one that brings it to 0, NotFound at the end of
  // the file, or the read failure. An empty file is a read failure.
  ScanStep next(std::uint64_t& remaining);

  static constexpr std::size_t kDefaultChunkSize = std::size_t{1} << 20;

 private:
  std::optional<SystemError> fill();
  Occurrence occurrenceAt(std::size_t index) const;

  std::FILE* file_;
  ScanPattern pattern_;
  std::size_t context_;
  std::size_t chunkSize_;
  std::vector<std::uint8_t> buffer_;
  std::size_t filled_ = 0;     // bytes of buffer_ that hold data
  std::size_t nextStart_ = 0;  // index in buffer_ of the next start offset to try
  std::uint64_t base_ = 0;     // file offset of buffer_[0]
  std::uint64_t total_ = 0;    // bytes read so far
  bool atEnd_ = false;
};

// Opens the ROM file for binary reading; the failure carries the path as its prefix.
std::variant<std::FILE*, SystemError> openRomFile(const std::string& path);

}  // namespace quorvel
