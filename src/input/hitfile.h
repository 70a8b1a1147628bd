// The file that holds a hit, read by offset: the ROM file, a file of a folder, or the file of a
// disc's file system (its user data block by block, in a plain or a raw image), with the hit's
// offset in it. What the text of a hit and the pointers to it are searched in.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "input/input.h"
#include "platform/platform.h"
#include "rom/bytespace.h"
#include "util/message.h"

namespace quorvel {

// Where a byte of a disc's file lies in the image: its offset in the part's file, in a raw image
// its sector, and its logical block and byte of the block's user data.
struct DiscBytePlace {
  std::uint64_t imageOffset = 0;
  std::optional<SectorPlace> sector;
  std::uint64_t block = 0;
  std::uint32_t byte = 0;
};

// A file of a disc's file system, read by its own offsets, that tells where its bytes lie in the
// image.
class DiscFileSpace : public ByteSpace {
 public:
  using Piece = std::function<void(std::uint64_t from, std::uint64_t to)>;
  virtual DiscBytePlace placeOf(std::uint64_t offset) const = 0;
  // Calls `piece` with each run of the image's bytes that bytes [from, to) of the file take, in
  // the file's order.
  virtual void forEachPiece(std::uint64_t from, std::uint64_t to, const Piece& piece) const = 0;
};

// File `path` (as the disc's DiscFiles holds it) of the disc of `input`, whose image `image` is
// open and stays the caller's; the failure to read a raw image's sectors.
Result<std::unique_ptr<DiscFileSpace>> openDiscFile(const Input& input, std::FILE* image,
                                                    const std::string* path);

struct HitFile {
  platform::OwnedFile opened;          // the part's file, where it was opened for this
  std::unique_ptr<ByteSpace> bytes;    // the file that holds the hit
  std::uint64_t hitOffset = 0;         // of the hit in it
};

// The file of the hit at `place` of `input`, opened; a warning where the hit lies in a disc
// image outside every file of its file system; the failure to open it.
std::variant<HitFile, Warning, SystemError> hitFile(const Input& input, const HitPlace& place);

// Whether two places lie in one file, as hitFile opens it.
bool sameHitFile(const HitPlace& a, const HitPlace& b);

}  // namespace quorvel
