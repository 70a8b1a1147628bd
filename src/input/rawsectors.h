// The user data of a raw CD image's sectors: streamed in sector order into a scan, joined across
// sector boundaries and broken where sectors hold no data, and read again by file offset.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <optional>
#include <variant>
#include <vector>

#include "input/cdsector.h"
#include "input/form2sectors.h"
#include "input/readahead.h"
#include "rom/romscan.h"
#include "util/message.h"

namespace quorvel {

// A stretch of raw sectors in a file: from byte `start`, sector number `firstSector` (as the
// reports count them), up to byte `end`, where the last sector may be cut short.
struct RawRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint64_t firstSector = 0;
};

// Where a byte of user data lies: its offset in the file, its sector and its place in that
// sector's user data.
struct SectorPlace {
  std::uint64_t offset = 0;
  std::uint64_t sector = 0;
  std::uint32_t byte = 0;
  SectorKind kind = SectorKind::kNoData;
};

// The user data of the sectors of a range, in sector order, for RomScan: the data of data sectors
// joined, a run ended before a sector that holds none (an audio sector, a mode other than 1 or
// 2), which is skipped. The raw sectors are read ahead (readahead.h).
class SectorSource : public ChunkSource {
 public:
  // Reads `file` (which stays the caller's) over `range`; `window` is the most bytes the scan
  // holds at once, so that placeOf answers for every byte it can find an occurrence at. With
  // `ownEnd`, the sectors from that file offset on are read only for occurrences that start
  // before them (the stretch of sectors after is scanned apart): the starts end there, and their
  // skipped sectors are not told. `threaded`: the sectors are read ahead on threads of their own.
  SectorSource(std::FILE* file, const RawRange& range, std::size_t window,
               std::uint64_t ownEnd = UINT64_MAX, bool threaded = true);
  // The same for a stretch whose own sectors start at file offset `ownStart`, past the range's
  // start: the sectors before it are read only for the context in front of its occurrences.
  SectorSource(std::FILE* file, const RawRange& range, std::size_t window,
               std::uint64_t ownStart, std::uint64_t ownEnd, bool threaded);

  Result<Chunk> read(std::uint8_t* into, std::size_t room) override;

  // Where the delivered byte at `position` lies; for positions the scan still holds.
  SectorPlace placeOf(std::uint64_t position) const;

  // The first sector met that holds no data, once: for the warning that such sectors are skipped.
  std::optional<std::uint64_t> takeSkippedSector();

  // The sectors met so far, which are those of every position delivered, and which of them are
  // of Form 2.
  const Form2Sectors& forms() const { return forms_; }

 private:
  // Reads the next block of raw sectors; false at the end of the range.
  Result<bool> readBlock();

  struct Delivered {
    std::uint64_t position;  // of the sector's first byte of user data in the delivered bytes
    std::uint64_t offset;    // of that byte in the file
    std::uint64_t sector;
    SectorKind kind;
  };

  RawRange range_;
  std::uint64_t ownStart_;
  std::uint64_t ownEnd_;
  bool startsFromTold_ = false;
  bool startsEndTold_ = false;
  std::size_t keep_;  // records of sectors kept for placeOf
  ReadAhead ahead_;
  const std::uint8_t* block_ = nullptr;
  std::size_t blockFilled_ = 0;
  std::uint64_t blockStart_ = 0;  // file offset of block_[0]
  std::size_t inBlock_ = 0;       // offset in block_ of the current sector
  bool sectorStarted_ = false;    // the current sector's layout is known and it is recorded
  SectorLayout layout_;
  std::size_t sectorBytes_ = 0;   // of the current sector in the block (fewer at a cut end)
  std::size_t dataDone_ = 0;      // of its user data delivered
  std::uint64_t delivered_ = 0;
  bool runHasData_ = false;
  bool breakPending_ = false;
  std::optional<std::uint64_t> skipped_;
  bool skippedTold_ = false;
  std::deque<Delivered> recent_;
  Form2Sectors forms_;
};

// The user data of a range read by sector and by file offset, through a block of sectors read at
// once: the sectors around a hit, and a directory of a disc, take one read.
class RawSectorReader {
 public:
  RawSectorReader(std::FILE* file, const RawRange& range) : file_(file), range_(range) {}

  // The layout of sector `sector` of the range and its user data (fewer bytes in a sector cut
  // short); an empty layout (kNoData) past the range. Valid until the next call.
  struct Sector {
    SectorLayout layout;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
  };
  Result<Sector> sector(std::uint64_t sector);

  // The occurrence of `length` bytes of user data whose first byte lies at file offset `offset`,
  // with up to `context` bytes of user data on either side, within the run of data sectors that
  // holds it; where it lies. A failure when the bytes are not there (the file changed).
  Status occurrenceAt(std::uint64_t offset, std::size_t length, std::size_t context,
                      Occurrence& out, SectorPlace& place);

 private:
  std::FILE* file_;
  RawRange range_;
  static constexpr std::size_t kHeldSectors = 16;

  std::vector<std::uint8_t> raw_;
  std::uint64_t heldFirst_ = 0;  // the first sector raw_ holds
  std::size_t heldBytes_ = 0;    // of raw_, from that sector on
};

}  // namespace quorvel
