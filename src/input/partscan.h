// One part of an input scanned: its ranges in order, each through the scan as bytes or as the
// user data of raw sectors, every hit with its place; and a hit read again by its place.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <variant>

#include "input/input.h"
#include "rom/bytespace.h"
#include "rom/romread.h"
#include "rom/romscan.h"
#include "util/result.h"

namespace quorvel {

class StreamScan;  // streamscan.h

struct PartHit {
  Occurrence occurrence;  // its offset is that of the hit in the part's file
  HitPlace place;
  std::size_t spelling = 0;  // which spelling of the search it is
};

// What a step of a part's scan meets: the hit it was asked for, a warning about the part (given
// once, where the scan meets it), the end of the part, or the failure that ends its scan.
using PartStep = std::variant<PartHit, Warning, NotFound, SystemError>;

// The file of a part opened for reading, or the ROM file the input holds, and its size.
struct PartFile {
  platform::OwnedFile owned;
  std::FILE* file = nullptr;
  std::uint64_t size = 0;
};

// Opens part `part` of `input` as its scan does; the failure carries the part's path where the
// input names its parts' files in failures.
Result<PartFile> openPartFile(const Input& input, std::size_t part);

// A piece of an input scanned on its own, on a thread of its own: a part whole, or of one of its
// byte ranges the stretch of starts [from, to), so that a large file is scanned on every core.
struct ScanUnit {
  std::size_t part = 0;
  std::optional<std::size_t> range;  // none: every range of the part, in order
  ScanStretch stretch;               // of that range, in offsets of the part's file
  // Whether the compressed streams of its bytes are searched unpacked, in the place of their
  // packed bytes (streamscan.h): those whose headers lie in the stretch.
  bool unpack = false;
};

// A file of a folder of at most this many bytes is read whole at once, on a thread with room for
// it (ThreadRooms).
inline constexpr std::size_t kSmallFileBytes = std::size_t{1} << 20;

// A large byte range is cut into stretches of this many bytes.
inline constexpr std::uint64_t kStretchBytes = std::uint64_t{8} << 20;

// With the streams unpacked, the stretches of a ROM file are of this many bytes, and the scan of
// one looks at the headers of so many bytes before it for the streams whose packed bytes reach
// into it: what it finds in those it leaves out. (A stream whose packed bytes reach further is
// not seen by the stretch after it, whose scan takes those of its bytes as they are.)
inline constexpr std::uint64_t kUnpackStretchBytes = std::uint64_t{4} << 20;
inline constexpr std::uint64_t kUnpackLookBack = std::uint64_t{1} << 19;

// The units of `input` in order: each part whole, but for the byte ranges of more than twice
// `stretch` bytes whose size is known before (a ROM file's, an image's), cut into stretches of
// `stretch` bytes. Raw sectors, pipes and the files of a folder are scanned whole. With
// `unpack`, each unit searches its streams unpacked, and only a ROM file is cut.
std::vector<ScanUnit> scanUnits(const Input& input, std::uint64_t stretch = kStretchBytes,
                                bool unpack = false);

class PartScan {
 public:
  // Scans part `part` of `input` (both outlive the scan) for `pattern`, one search or the
  // spellings of one, with `context` bytes around each hit. With `size`, the file is read up to
  // that size (a second pass reads what the first read), and a file now shorter is a failure.
  // With `room`, its bytes are read into it rather than mapped (see ScanRoom). The ROM file of an
  // input of kind kFile is read from its start, or as it comes where it gives no size; an empty
  // one is a failure, as it is no input of another kind.
  PartScan(const Input& input, std::size_t part, const ScanSet& pattern, std::size_t context,
           const ScanWatch& watch = {}, std::optional<std::uint64_t> size = std::nullopt,
           ScanRoom* room = nullptr)
      : PartScan(input, ScanUnit{part, std::nullopt, {}}, pattern, context, watch, size, room) {}
  // Scans unit `unit` of `input` alone, as the above scans a whole part.
  PartScan(const Input& input, const ScanUnit& unit, const ScanSet& pattern, std::size_t context,
           const ScanWatch& watch = {}, std::optional<std::uint64_t> size = std::nullopt,
           ScanRoom* room = nullptr);
  // The set is held by reference: it must outlive the scan.
  PartScan(const Input&, std::size_t, ScanSet&&, std::size_t, const ScanWatch& = {},
           std::optional<std::uint64_t> = std::nullopt, ScanRoom* = nullptr) = delete;
  PartScan(const Input&, const ScanUnit&, ScanSet&&, std::size_t, const ScanWatch& = {},
           std::optional<std::uint64_t> = std::nullopt, ScanRoom* = nullptr) = delete;
  ~PartScan();
  PartScan(const PartScan&) = delete;
  PartScan& operator=(const PartScan&) = delete;

  // Counts `remaining` down over the hits that follow and returns the one that brings it to 0,
  // as RomScan::next does; a warning or the end with `remaining` reduced by the hits before it.
  // After a failure or the end, every call gives NotFound.
  PartStep next(std::uint64_t& remaining);

  // The same, with the hit read into `hit` and the warning or failure kept for warning() and
  // failure(): nothing is copied on the way, for the loops that take millions of hits.
  enum class PartState : std::uint8_t { kHit, kWarning, kEnd, kFailed };
  PartState next(std::uint64_t& remaining, PartHit& hit);
  const Warning& warning() const { return warning_; }
  const SystemError& failure() const { return failure_; }

  // The size of the part's file when it was opened: known after the first call of next().
  std::uint64_t size() const { return size_; }

 private:
  Status open();
  // Reads a small file of a folder whole: none where it is no such file (it is opened as any
  // other), or what became of it: read, or the failure to read it.
  std::optional<Status> openSmall();
  Status startRange();
  PartState fail(SystemError error);
  // The hits of the part's bytes as they are, range by range.
  PartState nextPlain(std::uint64_t& remaining, PartHit& hit);
  // Those, but for the ones in packed bytes, and the hits of the streams' data at the places of
  // their headers.
  PartState nextUnpacked(std::uint64_t& remaining, PartHit& hit);
  Status openStreams();
  // The layout of range `range` of the part, where it was read (rawlayout.h); null otherwise.
  const RawLayout* layoutOf(std::size_t range) const;
  SystemError named(SystemError error) const;

  const Input& input_;
  std::size_t part_;
  ScanUnit unit_;
  std::size_t firstRange_ = 0;  // the index among the part's ranges of ranges_[0]
  const ScanSet& pattern_;
  std::size_t context_;
  ScanWatch watch_;
  std::optional<std::uint64_t> wantedSize_;
  ScanRoom* room_;
  std::vector<PartRange> ranges_;
  platform::OwnedFile owned_;  // the part's file where the scan opened it
  std::FILE* file_ = nullptr;  // that, or the file the input holds
  std::span<const std::uint8_t> memory_;  // or the bytes of a small file read whole
  std::uint64_t size_ = 0;
  bool over_ = false;
  std::size_t range_ = 0;  // the range being scanned
  std::unique_ptr<SectorSource> sectors_;
  std::unique_ptr<RomScan> scan_;
  Warning warning_;
  SystemError failure_;
  // With the streams unpacked: the bytes their finders read, the streams, and the hit of the
  // bytes as they are that waits for the streams before it.
  std::unique_ptr<ByteSpace> streamBytes_;
  std::unique_ptr<StreamScan> streams_;
  bool inStream_ = false;
  bool plainOver_ = false;
  std::optional<PartHit> waiting_;
};

// Rooms to read parts into, one for each thread that scans them (orderedparts.h); none when the
// parts are scanned on one thread, which maps its files.
class ThreadRooms {
 public:
  ThreadRooms(std::size_t parts, unsigned threads);
  ScanRoom* operator[](std::size_t thread) { return rooms_.empty() ? nullptr : &rooms_[thread]; }

  // The room `unit` is read into on thread `thread`: a file of a folder is read into it; a
  // stretch of a large file too where each thread takes several of them (mapping and unmapping
  // windows on every core at once costs the system more than reading them, bench/README.md),
  // and is mapped where there are few.
  ScanRoom* forUnit(const ScanUnit& unit, std::size_t thread) {
    return unit.stretch.whole() || readsStretches_ ? (*this)[thread] : nullptr;
  }

 private:
  std::vector<ScanRoom> rooms_;
  bool readsStretches_ = false;
};

// Reads hits again by their offset in a part's file, through one part opened at a time. Readers
// on several threads may read one input, each its own.
class PartReader {
 public:
  explicit PartReader(const Input& input) : input_(input) {}
  ~PartReader();

  // The occurrence of `length` bytes at `offset` of part `part`'s file (read up to `size`, its
  // size when the hit was found), with `context` bytes of the range around it, and its place.
  Status occurrenceAt(std::size_t part, std::uint64_t size, std::uint64_t offset,
                      std::size_t length, std::size_t context, PartHit& out);

  // The same for a hit in a stream's data at `place` (of part `part`, its file read up to `size`):
  // the stream is decoded again, and kept for the hits after it in the same stream.
  Status streamOccurrenceAt(const HitPlace& place, std::uint64_t size, std::size_t length,
                            std::size_t context, PartHit& out);

 private:
  // Opens part `part`, read up to `size`, unless it is the one open.
  Status openPart(std::size_t part, std::uint64_t size);

  // The Form 2 sectors among [from, to) of the raw range read by sectors_, whose first sector
  // is `rangeFirst`, read as they must be.
  Result<std::uint64_t> form2Sectors(std::uint64_t rangeFirst, std::uint64_t from,
                                     std::uint64_t to);

  const Input& input_;
  std::optional<std::size_t> open_;  // the part whose file is open
  platform::OwnedFile owned_;
  std::FILE* file_ = nullptr;
  std::vector<PartRange> ranges_;  // of that part
  std::unique_ptr<RomReader> bytes_;
  std::unique_ptr<RawSectorReader> sectors_;
  std::optional<std::size_t> sectorsRange_;
  Form2Sectors forms_;  // of sectors_'s range, as far as they were read
  // The stream decoded last: its part, file of the disc and header, and its data.
  struct Unpacked {
    std::size_t part = 0;
    const std::string* file = nullptr;
    std::uint64_t offset = 0;
    std::vector<std::uint8_t> data;
  };
  std::optional<Unpacked> unpacked_;
};

}  // namespace quorvel
