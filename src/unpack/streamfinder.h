// Finds the compressed streams of a file (streamformat.h) and hands them out in file order, each
// with its data unpacked: every header at a four-byte boundary with a known type and a size of
// 16 bytes or more whose whole decode yields exactly that size. Headers inside another stream's
// bytes are streams of their own too. The file is read a block at a time, and one stream's data
// is held at a time, so memory does not grow with the file.
//
// Most headers are chance bytes, so each is turned away as early as it can be: an LZ header by
// its first steps in the block at hand (a reference before the start, mostly), a Huffman header
// by its tree, and RLE headers, which chance bytes decode far more often, all together by the
// sweep of rlesweep.h as the blocks go by. The headers left are looked at again when their turn
// comes: an LZ11 one's steps are taken whole without writing, and only a stream is decoded.
//
// Memory: a block and its margin, the decoder's block, the data of the largest stream so far,
// and 32 bytes or so for each header not yet handed out. Those pile up only while an RLE header
// waits for the sweep, which runs at most 32 MiB past it (16 MiB claimed, at two packed bytes a
// byte under the BIOS's rules; about 16 MiB under the default rules): a few thousand headers in
// a GBA-like ROM, some millions only in a file made of RLE headers.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "rom/romscan.h"
#include "unpack/lzdecode.h"
#include "unpack/spaceinput.h"
#include "unpack/rlesweep.h"
#include "unpack/streamformat.h"
#include "util/message.h"
#include "util/result.h"

namespace quorvel {

struct FoundStream {
  std::uint64_t offset = 0;  // of its header in the file
  StreamType type = StreamType::kLz10;
  std::uint64_t packedBytes = 0;       // of its bytes in the file, the header's included
  std::span<const std::uint8_t> data;  // unpacked: valid until the next call of next()
};

// The stretch of a file whose headers a finder looks at: streams that start in it, whose bytes
// may reach past it. Finders of stretches that follow each other find together what one finder
// of the whole file finds, in the same order; each may run on a thread of its own.
struct HeaderStretch {
  std::uint64_t from = 0;  // rounded up to a boundary
  std::uint64_t to = UINT64_MAX;
  // Of the headers before this, only those of streams whose bytes may reach past it: what a
  // stretch looks back at for the streams that reach into it.
  std::uint64_t reaching = 0;
};

// A stream; NotFound after the last one; or the failure to read the file.
using StreamStep = std::variant<FoundStream, NotFound, SystemError>;

class StreamFinder {
 public:
  // How many headers met each fate, for the benchmarks and tests.
  struct Counts {
    std::uint64_t headers = 0;     // known type and size at a boundary
    std::uint64_t turnedAway = 0;  // by their first steps or their tree, before a decode
    std::uint64_t swept = 0;       // RLE headers told apart by the sweep
    std::uint64_t decoded = 0;     // decoded whole
    std::uint64_t found = 0;       // streams handed out
    std::uint64_t tooShort = 0;    // before the stretch's `reaching`, too short to reach past it
    std::uint64_t trailed = 0;     // groups of LZ11 steps passed along the last check's trail
  };

  // The bytes of a block: few, since a finder is made for each stretch a thread scans, and each
  // page of its block costs the system a fault the first time it is written.
  static constexpr std::size_t kBlockSize = std::size_t{64} << 10;
  // The bytes past a block that its look at headers may read.
  static constexpr std::size_t kMargin = 1024;
  // The packed bytes an LZ header's first look covers.
  static constexpr std::size_t kLzProbe = 512;

  // Reads `source`, which must outlive the finder, in blocks of `blockSize` bytes (a multiple of
  // 4; smaller ones for tests), and a stream's bytes for its decode in blocks of 256 KiB at most.
  explicit StreamFinder(const ByteSpace& source, StreamRules rules = StreamRules::kEncoded,
                        HeaderStretch stretch = {}, std::size_t blockSize = kBlockSize);

  // The stream after the last one handed out. After a failure, or when the watch's flag tells it
  // to stop, every call gives NotFound.
  StreamStep next();

  // Watches the finder from now on: its flag stops it, its count counts the bytes looked at for
  // headers (the stretch's bytes once; the sweep past it and decodes read some again).
  void watch(const ScanWatch& watch) { watch_ = watch; }

  const Counts& counts() const { return counts_; }

 private:
  enum class State : std::uint8_t { kWaiting, kStream, kNoStream, kToDecode };
  struct Candidate {
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
    StreamType type = StreamType::kLz10;
    State state = State::kToDecode;
  };

  // Looks at the headers of the next block, and takes the sweep's steps through it.
  Status nextBlock();
  Status fillWindow(std::uint64_t start, std::uint64_t end);
  void look(std::uint64_t offset, const StreamHeader& header);
  void takeOutcomes();
  Status decode(const Candidate& candidate, std::optional<FoundStream>& found);

  const ByteSpace& source_;
  StreamRules rules_;
  std::size_t blockSize_;
  std::uint64_t size_;
  std::uint64_t headersTo_;  // the end of the stretch, within the file
  std::uint64_t reaching_;
  // The file from windowStart_ to windowEnd_: the block whose headers are looked at, and the
  // margin after it.
  std::unique_ptr<std::uint8_t[]> window_;
  std::uint64_t windowStart_ = 0;
  std::uint64_t windowEnd_ = 0;
  std::uint64_t looked_;  // the blocks below it have been read, their headers looked at
  bool ended_ = false;    // every header has been told apart, or the finder stopped
  RleSweep sweep_;
  std::vector<RleSweep::Outcome> outcomes_;
  // The headers not yet handed out or dropped, in file order; the first has id firstId_.
  std::deque<Candidate> candidates_;
  std::uint64_t firstId_ = 0;
  SourceInput input_;
  LzTrail trail_;  // of the last LZ11 header checked
  std::unique_ptr<std::uint8_t[]> data_;
  std::size_t dataRoom_ = 0;
  ScanWatch watch_;
  Counts counts_;
};

}  // namespace quorvel
