// The compressed streams of a piece of a part ("-unpack"), found in the order of their headers,
// each stream's unpacked data scanned; and which of the part's bytes their packed bytes take, so
// that the scan of the part's bytes as they are leaves those out.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "input/hitfile.h"
#include "input/input.h"
#include "rom/bytespace.h"
#include "rom/romscan.h"
#include "scan/scanset.h"
#include "unpack/streamfinder.h"
#include "util/result.h"

namespace quorvel {

struct PartHit;  // partscan.h

// The bytes whose streams are looked for: a part's file (or a stretch of its headers), or a file
// of the disc's file system, with where its bytes lie in the part's file.
struct StreamSpace {
  const ByteSpace* bytes = nullptr;       // read by the finder; outlives the scan
  const DiscFileSpace* disc = nullptr;    // the same bytes, where they are a file of a disc
  const std::string* path = nullptr;      // of that file, as `files` holds it
  const DiscFiles* files = nullptr;       // of the disc
  HeaderStretch headers;                  // the headers looked at
  // The headers whose streams are scanned; the streams of the others only take their bytes
  // (those of a stretch before, or after, whose streams another piece scans).
  std::uint64_t ownFrom = 0;
  std::uint64_t ownTo = UINT64_MAX;
  // Of a file of a disc: the first byte of the image it takes, before which it holds no header.
  std::uint64_t firstImageOffset = 0;
  std::unique_ptr<DiscFileSpace> owned;   // `disc`, where the scan owns it
};

// The data of the stream of `place` whose header lies at `offset` of `bytes`, decoded again into
// `data`; the failure to read its bytes, or that they no longer decode to it.
Status unpackAgain(const ByteSpace& bytes, std::uint64_t offset, const StreamPlace& place,
                   std::vector<std::uint8_t>& data);

class StreamScan {
 public:
  // The spaces in the order of their first bytes in the part's file; each is opened when the
  // scan reaches it. `pattern` outlives the scan.
  StreamScan(std::vector<StreamSpace> spaces, const ScanSet& pattern, std::size_t context,
             const ScanWatch& watch);
  ~StreamScan();
  StreamScan(const StreamScan&) = delete;
  StreamScan& operator=(const StreamScan&) = delete;

  // The offset in the part's file of the header of the next stream to scan, UINT64_MAX when
  // there is none before `limit`: every stream whose header lies before the smaller of the two
  // has been found then, and its packed bytes taken (covers()). The failure to read a space.
  Result<std::uint64_t> nextStart(std::uint64_t limit);

  // Whether bytes [offset, offset + length) of the part's file hold packed bytes of a stream
  // found so far. Asked of offsets that do not go down: what lies before is forgotten.
  bool covers(std::uint64_t offset, std::uint64_t length);

  // The next hit in the data of the stream at nextStart(), counting `remaining` down as
  // RomScan::nextInto does: its occurrence at the place of the stream's header, the stream in
  // its place. False at the end of the stream's data; the next call of nextStart() moves on.
  bool nextHit(std::uint64_t& remaining, PartHit& hit);

  // The part the hits are of, for their places.
  void setPart(std::size_t part) { part_ = part; }

 private:
  struct Open;  // a space being looked at: its finder, and the stream it found last
  // Opens the spaces that start before `limit`.
  Status openUpTo(std::uint64_t limit);
  // Moves the finder of `open` on to its next stream to scan, taking the bytes of those it
  // passes; none where the space has no more.
  Status advance(Open& open);
  void take(const Open& open, const FoundStream& stream);

  std::vector<StreamSpace> spaces_;
  std::size_t nextSpace_ = 0;
  std::vector<std::unique_ptr<Open>> open_;
  const ScanSet& pattern_;
  std::size_t context_;
  ScanWatch watch_;
  std::size_t part_ = 0;
  // The packed bytes taken, in the part's file's offsets: disjoint, by start.
  std::map<std::uint64_t, std::uint64_t> covered_;
  Open* scanning_ = nullptr;  // the space whose stream is being scanned
  std::unique_ptr<RomScan> scan_;
  HitPlace streamPlace_;
};

}  // namespace quorvel
