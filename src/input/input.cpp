// Opening a folder or a disc image as an input: its parts, the ranges of each, and the file
// system of a disc.
#include "input/input.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "input/cdsector.h"
#include "input/cuesheet.h"
#include "input/folderwalk.h"
#include "platform/namerules.h"
#include "platform/platform.h"
#include "platform/textfile.h"
#include "rom/romscan.h"
#include "util/filename.h"

namespace quorvel {
namespace {

// The most a cue sheet may hold: far more than one names tracks for.
constexpr std::size_t kMaxCueSheetBytes = std::size_t{1} << 20;
// The most of a path a cue sheet names that a failure to open it shows: more than a path holds.
constexpr std::size_t kShownPathBytes = 4096;

// The failure of a read of the file given, as a scan of it would report it.
SystemError readFailure(int code) {
  return systemError("Copying ROM into RAM", code != 0 ? code : EIO);
}

// Reads `size` bytes at `offset` of `file`: false when they are not all there, a failure on a
// read error.
Result<bool> readAt(std::FILE* file, std::uint64_t offset, std::uint8_t* out, std::size_t size) {
  if (const int error = platform::seekFile(file, offset); error != 0) return readFailure(error);
  errno = 0;
  if (std::fread(out, 1, size, file) == size) return true;
  if (std::ferror(file)) return readFailure(errno);
  return false;
}

// Only the extension's letters are put in lower case, so `wanted` must be given that way.
bool hasExtension(const std::string& path, std::string_view wanted) {
  const auto extension = fileExt(path);
  if (!extension || extension->size() != wanted.size()) return false;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    char c = (*extension)[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != wanted[i]) return false;
  }
  return true;
}

// A file opened for reading, with its size; the failure carries its path.
struct OpenedPart {
  platform::OwnedFile file;
  std::uint64_t size = 0;
};

Result<OpenedPart> openPart(const std::string& path) {
  if (namesDevice(path, platform::nameRules())) return deviceNameError(path);
  const platform::OpenedWhole opened = platform::openToReadWhole(path);
  if (const auto* error = std::get_if<platform::Errno>(&opened)) {
    return systemError(path, error->code);
  }
  if (std::holds_alternative<platform::IsFifo>(opened)) {
    return SystemError{path, "Is a FIFO, not a file"};
  }
  OpenedPart part{platform::OwnedFile(std::get<std::FILE*>(opened)), 0};
  const auto size = platform::regularFileSizeLeft(part.file.get());
  if (!size) {
    // An empty file gives no size either.
    if (std::fgetc(part.file.get()) == EOF && !std::ferror(part.file.get())) {
      return SystemError{path, "File is empty"};
    }
    return SystemError{path, "Is not a regular file"};
  }
  part.size = *size;
  return part;
}

// The notice for a raw range whose last sector is cut short.
std::optional<Warning> cutShort(const PartRange& range, const std::string& path) {
  // A raw range of 5,000 bytes holds two whole sectors, 4,704 bytes, and leaves 296.
  const std::uint64_t left = (range.end - range.start) % kRawSectorBytes;
  if (!range.raw || left == 0) return std::nullopt;
  return Warning{"The last sector of " + path + " holds " + std::to_string(left) + " of its " +
                 std::to_string(kRawSectorBytes) + " bytes: what it holds is searched."};
}

// Reads the file system of range `range` of part `part` of `input`, opened as `file`, if it
// holds one; a read error is the failure, prefixed as a scan of the part would prefix it.
Status readDisc(Input& input, std::size_t partIndex, std::size_t rangeIndex, std::FILE* file) {
  const InputPart& part = input.parts[partIndex];
  const PartRange range = part.ranges[rangeIndex];
  auto named = [&](SystemError error) {
    if (input.partPrefix()) error.prefix = part.path;
    return error;
  };
  std::int64_t firstBlock = static_cast<std::int64_t>(range.firstSector);
  BlockReader read;
  RawSectorReader sectors(file, RawRange{range.start, range.end, range.firstSector});
  if (range.raw) {
    std::uint8_t header[kSectorHeaderBytes];
    auto got = readAt(file, range.start, header, sizeof header);
    if (!got.ok()) return named(std::move(got).error());
    if (got.value()) firstBlock = headerBlock(header).value_or(firstBlock);
    read = [&](std::uint64_t block, std::uint8_t* out) -> Result<bool> {
      const std::int64_t sector = static_cast<std::int64_t>(block) - firstBlock +
                                  static_cast<std::int64_t>(range.firstSector);
      if (sector < static_cast<std::int64_t>(range.firstSector)) return false;
      QUORVEL_TRY_TAKE(held, sectors.sector(static_cast<std::uint64_t>(sector)));
      if (held.size != kBlockBytes || held.layout.kind == SectorKind::kMode2Form2) return false;
      std::memcpy(out, held.data, kBlockBytes);
      return true;
    };
  } else {
    read = [&](std::uint64_t block, std::uint8_t* out) -> Result<bool> {
      if (static_cast<std::int64_t>(block) < firstBlock) return false;
      const std::uint64_t at =
          range.start + (block - static_cast<std::uint64_t>(firstBlock)) * kBlockBytes;
      if (at + kBlockBytes > range.end) return false;
      return readAt(file, at, out, kBlockBytes);
    };
  }
  // A track that starts past the disc's first block (after audio, in a later session) may have
  // its file system at its own start.
  const auto trackStart = static_cast<std::uint64_t>(std::max<std::int64_t>(firstBlock, 0));
  auto found = readDiscFileSystem(read, trackStart);
  std::rewind(file);
  if (!found.ok()) return named(std::move(found).error());
  std::optional<DiscFileSystem>& system = found.value();
  if (!system) return {};
  if (!system->complete) {
    input.notices.push_back(Warning{"The ISO-9660 file system of " + part.path +
                                    " could not be read whole: some hits name no file."});
  }
  input.disc = InputDisc{std::move(*system), partIndex, rangeIndex, firstBlock};
  return {};
}

// The path of the file a cue sheet at `sheet` names as `name`: beside the sheet unless the name
// is absolute; where nothing is there, the name without its folders beside the sheet, as cue
// sheets moved from another system need.
std::string namedFile(const std::string& sheet, const std::string& name) {
  const bool windows = platform::nameRules() == platform::NameRules::kWindows;
  auto isSeparator = [&](char c) { return c == '/' || (windows && c == '\\'); };
  // The folder keeps its final separator, so a name can be appended directly: "dumps/game.cue"
  // gives "dumps/", and "game.cue" gives an empty folder.
  std::size_t folderEnd = sheet.size();
  while (folderEnd > 0 && !isSeparator(sheet[folderEnd - 1])) --folderEnd;
  const std::string folder = sheet.substr(0, folderEnd);
  // Reading name[0] relies on parseCueSheet having refused empty file names.
  const bool absolute = isSeparator(name[0]) || (windows && name.size() > 1 && name[1] == ':');
  const std::string path = absolute ? name : folder + name;
  if (platform::entryExists(path)) return path;
  // Both separators count on every system here, so "C:\dumps\game.bin" is reduced to "game.bin" on
  // Linux as well.
  const std::size_t last = name.find_last_of("/\\");
  if (last == std::string::npos) return path;
  const std::string beside = folder + name.substr(last + 1);
  // When neither exists, the path as the sheet gives it is returned, so the error from opening it
  // names what was asked for.
  return platform::entryExists(beside) ? beside : path;
}

Result<Input, Failure> openCueSheet(Input input) {
  auto text = readWholeFile(input.path, kMaxCueSheetBytes);
  if (auto* error = std::get_if<SystemError>(&text)) return Failure(std::move(*error));
  if (std::holds_alternative<TooLarge>(text)) {
    return Failure(UserError{"Cue sheet " + input.path + " is over 1 MiB: no cue sheet is."});
  }
  QUORVEL_TRY_TAKE(sheet, parseCueSheet(std::get<std::string>(text), input.path));
  std::optional<std::pair<std::size_t, std::size_t>> firstData;
  platform::OwnedFile firstDataFile;
  for (const CueFile& named : sheet.files) {
    const bool data = std::any_of(named.tracks.begin(), named.tracks.end(), [](const CueTrack& t) {
      return t.mode != TrackMode::kAudio;
    });
    if (!data) continue;  // audio alone: never read
    InputPart part;
    part.path = namedFile(input.path, named.name);
    part.shown = named.name;
    auto opened = openPart(part.path);
    if (!opened.ok()) {
      // The name is the sheet's, which may hold anything.
      const SystemError& error = opened.error();
      return Failure(SystemError{shownCueText(error.prefix, kShownPathBytes), error.cause});
    }
    OpenedPart& file = opened.value();
    for (const TrackRange& track : dataTrackRanges(named, file.size)) {
      part.ranges.push_back(PartRange{track.mode != TrackMode::kMode1Plain, track.start,
                                      track.end, track.firstSector});
      if (auto warning = cutShort(part.ranges.back(), part.path)) {
        input.notices.push_back(std::move(*warning));
      }
    }
    if (part.ranges.empty()) continue;
    if (!firstData) {
      firstData.emplace(input.parts.size(), 0);
      firstDataFile = std::move(file.file);
    }
    input.parts.push_back(std::move(part));
  }
  if (!firstData) {
    return Failure(
        UserError{"The data tracks of " + input.path + " lie past the end of their files."});
  }
  QUORVEL_TRY(readDisc(input, firstData->first, firstData->second, firstDataFile.get()));
  return input;
}

}  // namespace

Result<std::optional<DiscFilePlace>> discFileAt(const Input& input, std::size_t part,
                                                std::size_t range, std::uint64_t offset,
                                                const std::optional<SectorPlace>& sector,
                                                const Form2Count& form2) {
  const std::optional<DiscFilePlace> none;
  if (!input.disc || input.disc->part != part || input.disc->range != range) return none;
  const PartRange& held = input.parts[part].ranges[range];
  const DiscFiles& files = input.disc->system.files;
  if (!held.raw) {
    const std::uint64_t inRange = offset - held.start;
    const std::int64_t block =
        input.disc->firstBlock + static_cast<std::int64_t>(inRange / kBlockBytes);
    if (block < 0) return none;
    return files.find(static_cast<std::uint64_t>(block),
                      static_cast<std::uint32_t>(inRange % kBlockBytes));
  }
  if (!sector || sector->kind == SectorKind::kNoData) return none;
  const std::int64_t block =
      input.disc->firstBlock + static_cast<std::int64_t>(sector->sector - held.firstSector);
  if (block < 0) return none;
  // A Form 2 sector is the file's whole where its extent holds the sector's first byte.
  const bool wholeSector = sector->kind == SectorKind::kMode2Form2;
  const DiscFiles::Extent* extent =
      files.extentAt(static_cast<std::uint64_t>(block), wholeSector ? 0 : sector->byte);
  if (extent == nullptr) return none;
  const std::uint64_t sectorsBefore = static_cast<std::uint64_t>(block) - extent->block;
  const std::uint64_t extentStart =
      sector->sector >= sectorsBefore ? sector->sector - sectorsBefore : 0;
  QUORVEL_TRY_TAKE(form2Before, form2(extentStart, sector->sector));
  const std::uint64_t inExtent =
      sectorsBefore * kBlockBytes + form2Before * (kForm2DataBytes - kBlockBytes) + sector->byte;
  return DiscFilePlace{&files.pathOf(*extent), extent->fileOffset + inExtent};
}

Result<std::optional<InputKind>> imageKind(std::FILE* file, const std::string& path) {
  const auto size = platform::regularFileSizeLeft(file);
  if (!size) return std::optional<InputKind>();
  if (hasExtension(path, "cue")) return InputKind::kCueSheet;
  std::optional<InputKind> kind;
  std::uint8_t first[kSectorHeaderBytes];
  std::uint8_t second[kSectorHeaderBytes];
  std::uint8_t descriptor[7];
  if (*size >= kSectorHeaderBytes) {
    QUORVEL_TRY_TAKE(gotFirst, readAt(file, 0, first, sizeof first));
    bool gotSecond = false;
    if (*size >= kRawSectorBytes + kSectorHeaderBytes) {
      QUORVEL_TRY_TAKE(got, readAt(file, kRawSectorBytes, second, sizeof second));
      gotSecond = got;
    }
    if (gotFirst &&
        looksLikeRawImage(first, gotSecond ? std::span<const std::uint8_t>(second)
                                           : std::span<const std::uint8_t>())) {
      kind = InputKind::kRawImage;
    }
  }
  if (!kind && *size >= 17 * kBlockBytes) {
    QUORVEL_TRY_TAKE(got, readAt(file, 16 * kBlockBytes, descriptor, sizeof descriptor));
    if (got && looksLikeVolumeDescriptor(descriptor)) kind = InputKind::kIsoImage;
  }
  std::rewind(file);
  return kind;
}

Result<Input, Failure> openInput(const std::string& path) {
  if (platform::isFolder(path)) return openFolder(path);
  QUORVEL_TRY_TAKE(file, openRomFile(path));
  QUORVEL_TRY_TAKE(image, imageKind(file.get(), path));
  if (image) {
    file.reset();
    return openImage(path, *image);
  }
  Input input = fileInput(file.get(), path);
  input.file = std::move(file);
  return input;
}

Input fileInput(std::FILE* file, const std::string& path) {
  Input input;
  input.kind = InputKind::kFile;
  input.path = path;
  input.fileSize = platform::regularFileSizeLeft(file);
  InputPart part;
  part.path = path;
  part.shown = path;
  part.held = file;
  input.parts.push_back(std::move(part));
  return input;
}

Result<Input, Failure> openFolder(const std::string& path) {
  QUORVEL_TRY_TAKE(members, walkFolder(path));
  Input input;
  input.kind = InputKind::kFolder;
  input.path = path;
  input.output = platform::standardOutputFile();
  for (FolderMember& member : members) {
    InputPart part;
    part.path = memberPath(path, member.path);
    part.shown = std::move(member.path);
    part.failure = std::move(member.failure);
    input.parts.push_back(std::move(part));
  }
  if (input.parts.empty()) {
    return Failure(UserError{"Folder \"" + path + "\" holds no file to search."});
  }
  return input;
}

Result<Input, Failure> openImage(const std::string& path, InputKind kind) {
  Input input;
  input.kind = kind;
  input.path = path;
  if (kind == InputKind::kCueSheet) return openCueSheet(std::move(input));
  QUORVEL_TRY_TAKE(file, openPart(path));
  InputPart part;
  part.path = path;
  part.ranges.push_back(PartRange{kind == InputKind::kRawImage, 0, file.size, 0});
  if (auto warning = cutShort(part.ranges.back(), path)) {
    input.notices.push_back(std::move(*warning));
  }
  input.parts.push_back(std::move(part));
  QUORVEL_TRY(readDisc(input, 0, 0, file.file.get()));
  return input;
}

}  // namespace quorvel
