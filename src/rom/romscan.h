// Streams a ROM file through the relative scan in fixed-size chunks, so that files of any size,
// pipes included, are searched in bounded memory; occurrences across chunk edges are found.
// Regular files are mapped a window at a time where the platform can (platform/mapping.h), and
// read into a buffer otherwise; either way a regular file is read up to the size it had when the
// scan started, so that a file that grows while it is read (even by the run's own output) ends.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "platform/mapping.h"
#include "platform/platform.h"
#include "scan/scanset.h"
#include "util/message.h"
#include "util/result.h"

namespace quorvel {

// A short run of bytes held in place: a list of millions of occurrences takes nothing from the
// heap for them.
class ByteRun {
 public:
  static constexpr std::size_t kCapacity = 128;

  ByteRun() = default;
  // Only the bytes held are copied: an occurrence is copied for every hit, and most hold far
  // fewer than kCapacity.
  ByteRun(const ByteRun& other) : size_(other.size_) { std::memcpy(data_, other.data_, size_); }
  ByteRun& operator=(const ByteRun& other) {
    if (this != &other) {
      size_ = other.size_;
      std::memcpy(data_, other.data_, size_);
    }
    return *this;
  }

  void assign(const std::uint8_t* first, const std::uint8_t* last) {
    size_ = std::min(static_cast<std::size_t>(last - first), kCapacity);
    std::copy(first, first + size_, data_);
  }
  const std::uint8_t* begin() const { return data_; }
  const std::uint8_t* end() const { return data_ + size_; }
  std::size_t size() const { return size_; }
  std::uint8_t operator[](std::size_t i) const { return data_[i]; }
  std::span<const std::uint8_t> span() const { return {data_, size_}; }

 private:
  std::uint8_t data_[kCapacity];  // the first size_ hold the run
  std::size_t size_ = 0;
};

struct Occurrence {
  std::uint64_t offset = 0;  // start of the occurrence in the file
  ByteRun bytes;             // its bytes, one per search character (of its spelling)
  ByteRun before;            // up to `context` bytes in front of it, within the file
  ByteRun after;             // up to `context` bytes behind it, within the file
};

struct NotFound {};

using ScanStep = std::variant<Occurrence, NotFound, SystemError>;

// Bytes for a scan that come from elsewhere than a file read as it is: the user data of disc
// sectors, say. They come in runs: the bytes of one run are continuous, and no occurrence is
// found across the end of one and the start of the next.
class ChunkSource {
 public:
  struct Chunk {
    std::size_t bytes = 0;  // delivered
    bool runEnds = false;   // the next bytes are not continuous with these
    bool end = false;       // no bytes follow
    // Where the starts of the scan end, counted in bytes delivered, once the source knows: the
    // bytes after it are delivered only for occurrences that start before it (a stretch of a
    // disc's sectors scanned apart from the next one).
    std::optional<std::uint64_t> startsEnd;
    // Where they begin, once the source knows: the bytes before it are only the context of the
    // occurrences after it (the sector before a stretch of a disc's sectors).
    std::optional<std::uint64_t> startsFrom;
  };

  virtual ~ChunkSource() = default;
  // Delivers up to `room` bytes (at least 1) at `into`; none only with `end` or `runEnds` set.
  virtual Result<Chunk> read(std::uint8_t* into, std::size_t room) = 0;
};

// What a scan running on a thread of its own may be told and tell: a flag that ends it early
// (it then ends as at the end of its bytes), and a count of the bytes it has read, for a
// progress line. Either may be null.
struct ScanWatch {
  const std::atomic<bool>* stop = nullptr;
  std::atomic<std::uint64_t>* bytesRead = nullptr;
};

// Room for the window of scans that read their files rather than map them, kept by a thread that
// scans one file after another (the files of a folder): it is had once, and no file is mapped,
// as mapping and unmapping many files from several threads at once costs the system more than
// reading them (bench/README.md, "Folders and disc images").
class ScanRoom {
 public:
  // At least `size` bytes, valid until the next call; null when no memory can be had.
  std::uint8_t* take(std::size_t size);

 private:
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t size_ = 0;
};

// The stretch of a regular file one scan takes the starts of: [from, to), its bytes read from the
// context in front of `from` on past `to` as far as the last occurrence and its context reach, so
// that scans of stretches that meet find, together, exactly what one scan of the file finds. The
// stretches of one file may be scanned on several threads at once.
struct ScanStretch {
  std::uint64_t from = 0;
  std::uint64_t to = UINT64_MAX;
  bool whole() const { return from == 0 && to == UINT64_MAX; }
};

class RomScan {
 public:
  // Reads `file`, opened for binary reading, which stays the caller's and must outlive the scan.
  // `context` bytes (at most ByteRun::kCapacity) around each occurrence are kept for the caller;
  // they are read ahead only as far as that asks. No more than `byteLimit` bytes are read: a run
  // that reads a file more than once reads each time as much as the first time. `pattern` is one
  // search, or the spellings of one. With `room` the file is read into it, never mapped. With a
  // stretch, the file must be a regular one, which is read by offset wherever its stream stands,
  // and `byteLimit` counts from its start.
  RomScan(std::FILE* file, ScanSet pattern, std::size_t context = 0,
          std::size_t chunkSize = kDefaultChunkSize, std::uint64_t byteLimit = UINT64_MAX,
          ScanRoom* room = nullptr, ScanStretch stretch = {});
  // Scans `bytes`, held in memory by the caller while the scan lives: a small file read whole.
  RomScan(std::span<const std::uint8_t> bytes, ScanSet pattern, std::size_t context = 0);
  // Reads the bytes `source` delivers, which must outlive the scan; occurrence offsets count the
  // bytes delivered. next() gives NotFound at the end of each run, after which atRunEnd() is true
  // and next() goes on with the run that follows.
  RomScan(ChunkSource& source, ScanSet pattern, std::size_t context = 0,
          std::size_t chunkSize = kDefaultChunkSize);
  ~RomScan();
  RomScan(const RomScan&) = delete;
  RomScan& operator=(const RomScan&) = delete;

  // Goes on from where the last call stopped and counts `remaining` down (at least 1 on entry)
  // over the occurrences that follow; returns the one that brings it to 0, NotFound at the end of
  // the file, or the failure to read it. An empty file is a read failure, and so are a buffer
  // that could not be had and a mapped file that shrinks or cannot deliver a page while it is
  // read. A start where several spellings match is one occurrence.
  ScanStep next(std::uint64_t& remaining);

  // The same, with the occurrence read into `occurrence` and the failure kept for failure():
  // nothing is copied on the way, for the loops that take millions of hits.
  enum class ScanState : std::uint8_t { kFound, kEnd, kFailed };
  ScanState nextInto(std::uint64_t& remaining, Occurrence& occurrence);
  const SystemError& failure() const { return failure_; }

  // The spelling of the occurrence the last call of next() returned: an index into the set, 0
  // for a search of one.
  std::size_t spelling() const { return spelling_; }

  // Whether the NotFound that next() gave last ended a run of a source that has more to come.
  bool atRunEnd() const { return runEndSeen_ && !atEnd_; }

  // Watches the scan from now on; see ScanWatch.
  void watch(const ScanWatch& watch);

  // The bytes a scan holds at most: its chunk and the occurrence (of the longest spelling) and
  // context around its edges.
  static std::size_t windowBytes(const ScanSet& pattern, std::size_t context,
                                 std::size_t chunkSize = kDefaultChunkSize) {
    return chunkSize + pattern.length + 2 * std::min(context, ByteRun::kCapacity);
  }

  static constexpr std::size_t kDefaultChunkSize = std::size_t{1} << 20;

 private:
  ScanState fail(SystemError error);
  Status fill();
  Status fillFromSource();
  Status fillByOffset();
  // Adds what the last fill read to the watch's count.
  void countRead(std::uint64_t before);
  // Fills `occurrence` with the one of spelling `spelling` starting at window index `index`.
  void readOccurrence(std::size_t index, std::size_t spelling, Occurrence& occurrence);
  // Maps the first window of a regular file, and gives false (nothing mapped) where the file or
  // the platform does not allow it; moves the mapped window on to start at or before buffer
  // index `keepFrom`.
  bool startMapping();
  Status slideMapping(std::size_t keepFrom);
  // Runs `body(context)`, which reads the window, and gives false when a mapped window could not
  // serve a page it read.
  bool readWindow(void (*body)(void*), void* context);

  std::FILE* file_;
  ScanSet pattern_;  // its `length` is the longest spelling's
  std::size_t spelling_ = 0;
  std::size_t context_;
  std::size_t chunkSize_;
  std::uint64_t byteLimit_;
  std::unique_ptr<std::uint8_t[]> buffer_;  // owned room for the window when the file is read
  std::uint8_t* bytes_ = nullptr;           // the window when the file is read, not mapped
  std::size_t bufferSize_ = 0;
  const std::uint8_t* window_ = nullptr;  // the bytes from file offset base_ on
  platform::Mapping mapping_;  // the mapped window, if any
  std::size_t mappingSize_ = 0;
  std::uint64_t fileSize_ = 0;  // of a mapped file
  std::size_t filled_ = 0;     // bytes of the window that hold data
  std::size_t nextStart_ = 0;  // index in the window of the next start offset to try
  std::uint64_t base_ = 0;     // file offset of window_[0]
  std::uint64_t total_ = 0;    // bytes read so far
  std::optional<std::uint64_t> sizeLeft_;  // of a regular file read, not mapped: bytes to read
  ScanStretch stretch_;
  std::uint64_t startsFloor_ = 0;  // of a source: no start before it
  bool byOffset_ = false;       // a stretch: read by offset, up to readEnd_
  std::uint64_t readEnd_ = 0;
  bool atEnd_ = false;
  ChunkSource* source_ = nullptr;  // when the bytes come from one, not from file_
  bool runEnded_ = false;          // the window ends with the end of a run of the source
  bool runEndSeen_ = false;        // and next() has said so
  ScanWatch watch_;
  SystemError failure_;  // of the last nextInto that failed
};

// Opens the ROM file for binary reading; the failure carries the path as its prefix. A path that
// names a device (on Windows: AUX, CON, NUL, ...) is refused before anything is opened.
Result<platform::OwnedFile> openRomFile(const std::string& path);

// The refusal to scan a ROM that is standard output itself (it would read what it writes), with
// the path as its prefix; done when it is not. To be called before anything is written to
// standard output.
Status refuseRomAsOutput(const char* path);

}  // namespace quorvel
