// The LZ streams of the BIOS: LZ10 (GBA and DS) and LZ11 (DS), each a flag byte, most
// significant bit first, for the next eight steps: a literal byte (0), or a reference (1) to
// bytes already written, counted back from the next byte to write.
//   LZ10 reference: 2 bytes; length = top nibble + 3, distance = the next 12 bits + 1.
//   LZ11 reference: by its top nibble n: 0, 3 bytes with length = the next 8 bits + 0x11;
//   1, 4 bytes with length = the next 16 bits + 0x111; any other n, 2 bytes with length
//   n + 1. The distance then is the 12 bits that follow + 1.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "unpack/packedinput.h"
#include "unpack/streamformat.h"

namespace quorvel {

// Decodes the data after an LZ10 or LZ11 header (`lz11`) from `in` into `out`, whose size is the
// size the header claims: the stream is sound when its steps yield exactly that many bytes and no
// reference reaches back before the first. Nothing past the stream's last step is read.
DecodeResult decodeLz(PackedInput& in, std::span<std::uint8_t> out, bool lz11);

// The decode's steps without writing anything: the same result as decodeLz() for a buffer of
// `size` bytes, at a cost that does not grow with the length of the references. A chance header
// whose bytes happen to pass the first steps mostly fails some steps later, after references
// that may have written thousands of bytes each.
DecodeResult checkLz(PackedInput& in, std::uint32_t size, bool lz11);

// The checks of LZ streams one after another, each leaving its trail for the next: the places
// of its flag bytes, once no reference can reach before the stream's start any more, and the
// bytes yielded by each. The steps from a flag byte on are the same for every stream that
// reaches it past that point, whatever it yielded before, as long as its size leaves room: where
// a check meets the last one's trail, it passes the groups of steps the trail took that its own
// size has room for, reading them but not stepping them. (In a tile of one colour every word is
// a header alike, `11 11 11 11`, whose steps run some KiB of the tile before the size of 0x111111
// bytes is overrun at the very end, mostly along the steps the header before took.)
class LzTrail {
 public:
  // The same result as checkLz(in, size, lz11) for the stream whose data starts at `start` of
  // the file and is the next of `in`.
  DecodeResult check(PackedInput& in, std::uint64_t start, std::uint32_t size, bool lz11);

  // The groups of steps passed along a trail so far, for the tests and benchmarks.
  std::uint64_t passed() const { return passed_; }

  struct Group {
    std::uint64_t at = 0;       // the file's offset of the flag byte
    std::uint32_t yielded = 0;  // the bytes yielded before it
  };

 private:
  std::vector<Group> last_;  // the last check's, in the order of the file
  std::vector<Group> next_;  // the check's own, as it goes
  bool lz11_ = false;        // of the last check
  std::uint64_t passed_ = 0;
};

// Whether the stream's first steps, as far as `bytes` holds them, could start a stream of `size`
// bytes: none reaches back before the start or past the size. A stream that passes may still
// fail later.
bool lzStartsSound(std::span<const std::uint8_t> bytes, std::uint32_t size, bool lz11);

}  // namespace quorvel
