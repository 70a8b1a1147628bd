// What the first argument names: a ROM file read as it is (a regular file, a pipe, a device), a
// folder of files, an ISO-9660 image, a raw CD image or a cue sheet. Each is a list of parts (the
// files to read; a ROM file is one) with the stretches of each to search, and a map from a hit
// back to its place: the file, the sector and the file of the disc's file system that hold it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "input/iso9660.h"
#include "input/rawsectors.h"
#include "platform/platform.h"
#include "rom/bytespace.h"
#include "unpack/streamformat.h"
#include "util/message.h"
#include "util/result.h"

namespace quorvel {

enum class InputKind : std::uint8_t { kFile, kFolder, kIsoImage, kRawImage, kCueSheet };

struct RawLayout;  // rawlayout.h

// A stretch of a part to search: its bytes as they are, or the user data of raw sectors.
struct PartRange {
  bool raw = false;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint64_t firstSector = 0;  // of a raw range, as the reports count sectors
};

struct InputPart {
  std::string path;   // to open
  std::string shown;  // what reports call it: its path below the folder, its name in the cue sheet
  // What to search; none for a file of a folder, which is searched whole at the size it has
  // when it is opened.
  std::vector<PartRange> ranges;
  // A failure met before anything is read: a folder below that could not be listed.
  std::optional<SystemError> failure;
  // The ROM file of an input of kind kFile, opened once by openInput and held by the input: its
  // scans and reads borrow it.
  std::FILE* held = nullptr;
  // The layouts of the raw ranges that are scanned in stretches (rawlayout.h), by range; none
  // for the others.
  std::vector<std::shared_ptr<const RawLayout>> layouts;
  // The bytes of `held` read by offset, shared by the stretches of its scan that find its
  // compressed streams (one mapping of the file for them all); none where each reads its own.
  std::shared_ptr<const ByteSpace> bytes;
};

// The file system of a disc and where its blocks lie: in range `range` of part `part`, whose
// first sector is logical block `firstBlock`.
struct InputDisc {
  DiscFileSystem system;
  std::size_t part = 0;
  std::size_t range = 0;
  std::int64_t firstBlock = 0;
};

struct Input {
  InputKind kind = InputKind::kFolder;
  std::string path;  // as given
  std::vector<InputPart> parts;
  std::optional<InputDisc> disc;
  Notices notices;  // met while opening, to be told before the search
  // Of kind kFile: the ROM file, and its size when it was opened; none for a file that gives no
  // size (a pipe, a device, an empty file), which is read once, as it comes.
  platform::OwnedFile file;
  std::optional<std::uint64_t> fileSize;
  // Of kind kFolder: the file standard output writes to, which is not read as a part.
  std::optional<platform::FolderIdentity> output;

  // Whether the input can be read more than once, and by offset: all but a ROM file that gives
  // no size.
  bool rereadable() const { return kind != InputKind::kFile || fileSize.has_value(); }

  // Whether reports name the part of each hit: in a folder, and for a cue sheet of several files.
  bool namesParts() const { return kind == InputKind::kFolder || parts.size() > 1; }
  // Whether a failure to read a part names the part: when it is not the file given itself.
  bool partPrefix() const { return kind == InputKind::kFolder || kind == InputKind::kCueSheet; }
};

// A hit in the unpacked data of a compressed stream ("-unpack"): the stream, and the hit's place
// in its data. The hit's place in the input is then that of the stream's header.
struct StreamPlace {
  StreamType type = StreamType::kLz10;
  std::uint64_t packedBytes = 0;  // of the stream in its file, the header's four included
  std::uint32_t size = 0;         // of its data unpacked
  std::uint64_t at = 0;           // of the hit in the data
};

// A hit's place in the input.
struct HitPlace {
  std::size_t part = 0;
  std::uint64_t offset = 0;             // of its first byte in the part's file
  std::optional<SectorPlace> sector;    // in a raw range: its sector and byte of user data
  std::optional<DiscFilePlace> file;    // in a file of the disc's file system
  std::optional<StreamPlace> stream;    // in a stream's data
};

// The place of byte `offset` of part `part`'s file, outside raw sectors, disc files and streams.
inline HitPlace placeInPart(std::size_t part, std::uint64_t offset = 0) {
  HitPlace place;
  place.part = part;
  place.offset = offset;
  return place;
}

// The Mode 2 Form 2 sectors among sectors [from, to) of a raw range, read where they must be; a
// read error is the failure.
using Form2Count = std::function<Result<std::uint64_t>(std::uint64_t from, std::uint64_t to)>;

// The file of the disc that holds the hit at `offset` of range `range` of part `part`, for a
// byte range (`sector` none) or a raw one. Every byte of a Form 2 sector of a file's extent is in
// the file, and the offset in the file counts, for each sector of the extent before the hit's,
// the user data it holds: 2,048 bytes, 2,324 in a Form 2 sector (`form2` counts those; it is not
// called for a byte range, nor for a hit in no file), so that no two bytes share an offset.
Result<std::optional<DiscFilePlace>> discFileAt(const Input& input, std::size_t part,
                                                std::size_t range, std::uint64_t offset,
                                                const std::optional<SectorPlace>& sector,
                                                const Form2Count& form2);

// What a regular file that was opened is, when it is more than its bytes: a cue sheet (by its
// extension ".cue", in any case), a raw CD image or an ISO-9660 image (by their first sectors);
// none otherwise. Reads a few bytes of `file` and leaves it at its start. A read error is the
// failure ("Copying ROM into RAM: ..."), never taken for a kind.
Result<std::optional<InputKind>> imageKind(std::FILE* file, const std::string& path);

// The ROM file `file` named `path`, which stays the caller's, as an input of one part.
Input fileInput(std::FILE* file, const std::string& path);

// What `path` names, opened: a folder, a disc image or cue sheet (told by imageKind), or else a
// ROM file read as it is. The failure to open it carries the path as its prefix, as openRomFile's.
Result<Input, Failure> openInput(const std::string& path);

// The folder at `path`, listed.
Result<Input, Failure> openFolder(const std::string& path);

// The image at `path`, of `kind` (not kFolder), with its file system read where it has one; a
// read error while the file system is read is the failure, named as a scan of the part names it.
Result<Input, Failure> openImage(const std::string& path, InputKind kind);

}  // namespace quorvel
