// The file that holds a hit, read by offset: the ROM file, a file of a folder, or the file of a
// disc's file system (its user data block by block, in a plain or a raw image), with the hit's
// offset in it. What the text of a hit and the pointers to it are searched in.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "input/input.h"
#include "platform/platform.h"
#include "rom/bytespace.h"
#include "util/message.h"

namespace quorvel {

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
