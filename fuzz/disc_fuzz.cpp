// libFuzzer target of the readers of disc images: ISO-9660 directories, raw CD sectors and cue
// sheets. Byte 0 of the input picks which.
//
// Invariants:
// - ISO-9660 (byte 0 % 3 == 0): the rest, in blocks of 2,048 bytes, is logical blocks 16 on (the
//   blocks before are zeros). Reading its file system ends, whatever the directories say, and
//   every byte of the disc is in no file or in one whose path starts with '/', whose extent
//   holds that byte.
// - Raw sectors (1): the rest describes sectors, each a kind byte (Mode 1, Mode 2 Form 1 or
//   Form 2, or audio without a sync pattern), a length and that many bytes that fill its user
//   data over and over; byte 1 cuts the last sector short. The scan of the image finds exactly
//   the hits that the reference scan finds in the user data of each run of data sectors (joined
//   across sector boundaries, broken at audio sectors), at the same places with the same
//   context; it warns once of skipped sectors when there are any (but for a last one cut
//   short); and each hit read again by its offset is what the scan gave.
// - Cue sheets (2): the rest is the sheet's text, then 4 bytes of a file size. A sheet that is
//   read holds at most 99 tracks, and gives data tracks whose ranges lie within the file, in
//   order, none of audio; one that is refused is told in a message of no control character and
//   of a few hundred bytes at most, whatever the sheet holds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "input/cuesheet.h"
#include "input/iso9660.h"
#include "input/partscan.h"
#include "scan/scan.h"
#include "search/compile.h"

namespace fs = std::filesystem;
using namespace quorvel;

namespace {

// Aborts, saying which invariant failed, unless `holds`.
#define check(holds) checkAt(holds, __LINE__)
void checkAt(bool holds, int line) {
  if (holds) return;
  std::fprintf(stderr, "disc_fuzz.cpp:%d: an invariant failed\n", line);
  std::abort();
}

fs::path scratch;

void fuzzIso(const std::uint8_t* data, std::size_t size) {
  const std::size_t blocks = size / 2048;
  const BlockReader read = [&](std::uint64_t block, std::uint8_t* out) -> Result<bool> {
    if (block < 16) {
      std::memset(out, 0, 2048);
      return true;
    }
    if (block - 16 >= blocks) return false;
    std::memcpy(out, data + (block - 16) * 2048, 2048);
    return true;
  };
  const auto found = readDiscFileSystem(read);
  check(found.ok());
  const auto& system = found.value();
  if (!system) return;
  for (std::uint64_t block = 0; block < 16 + blocks + 1; ++block) {
    for (const std::uint32_t byte : {0u, 1000u, 2047u}) {
      const auto place = system->files.find(block, byte);
      if (place) check(place->path != nullptr && !place->path->empty() && (*place->path)[0] == '/');
      const DiscFiles::Extent* extent = system->files.extentAt(block, byte);
      check((extent != nullptr) == place.has_value());
      if (extent != nullptr) {
        const std::uint64_t at = block * 2048 + byte;
        check(extent->block * 2048 <= at && at < extent->block * 2048 + extent->bytes);
      }
    }
  }
}

std::string held(const ByteRun& run) { return {run.begin(), run.end()}; }

// The sync pattern, a BCD address, the mode and in Mode 2 the subheader, then the user data.
std::string rawSector(std::uint64_t block, int kind, const std::string& data) {
  std::string sector(2352, '\0');
  if (kind == 3) {
    for (std::size_t i = 0; i < sector.size(); ++i) sector[i] = data.empty() ? 'x' : data[i % data.size()];
    if (sector.compare(0, 12, std::string("\0\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\0", 12)) == 0) sector[0] = 1;
    return sector;
  }
  for (int i = 1; i <= 10; ++i) sector[i] = static_cast<char>(0xFF);
  const std::uint64_t frames = block + 150;
  auto bcd = [](std::uint64_t value) { return static_cast<char>(value / 10 << 4 | value % 10); };
  sector[12] = bcd(frames / 75 / 60 % 100);
  sector[13] = bcd(frames / 75 % 60);
  sector[14] = bcd(frames % 75);
  sector[15] = kind == 0 ? 1 : 2;
  if (kind == 2) sector[18] = sector[22] = 0x20;
  const std::size_t start = kind == 0 ? 16 : 24;
  sector.replace(start, data.size(), data);
  return sector;
}

// A sector's user data in a run: where it starts in the run and in the image.
struct Piece {
  std::size_t inRun;
  std::size_t inImage;
  std::uint64_t sector;
};

// The place of byte `at` of a run made of `pieces`.
const Piece& pieceOf(const std::vector<Piece>& pieces, std::size_t at) {
  std::size_t i = pieces.size() - 1;
  while (pieces[i].inRun > at) --i;
  return pieces[i];
}

void fuzzRaw(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return;
  const std::size_t cut = data[0];
  std::string image;
  // The user data of each run, and the sectors it is made of.
  std::vector<std::string> runs(1);
  std::vector<std::vector<Piece>> pieces(1);
  // Audio sectors, and whether the last sector is one: cut short, that one is not warned of
  // (the cut is, when the image is opened).
  std::size_t audio = 0;
  bool lastIsAudio = false;
  std::uint64_t sector = 0;
  for (std::size_t at = 1; at + 2 <= size && sector < 16; ++sector) {
    const int kind = data[at] % 4;
    const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
    const std::string bytes(reinterpret_cast<const char*>(data + at + 2), length);
    at += 2 + length;
    const std::size_t dataSize = kind == 2 ? 2324 : 2048;
    std::string user(kind == 3 ? 0 : dataSize, '\0');
    for (std::size_t i = 0; !bytes.empty() && i < user.size(); ++i) user[i] = bytes[i % bytes.size()];
    lastIsAudio = kind == 3;
    if (kind == 3) {
      ++audio;
      if (!runs.back().empty()) {
        runs.emplace_back();
        pieces.emplace_back();
      }
    } else {
      pieces.back().push_back({runs.back().size(), image.size() + (kind == 0 ? 16 : 24), sector});
      runs.back() += user;
    }
    image += rawSector(sector, kind, kind == 3 ? bytes : user);
  }
  if (image.empty()) return;
  if (cut != 0 && cut < 2352 / 8) {
    // The last sector keeps cut * 8 bytes: its user data as far as they reach.
    const std::size_t keep = image.size() - 2352 + cut * 8;
    image.resize(keep);
    if (lastIsAudio) --audio;
    std::vector<Piece>& last = pieces.back();
    if (!lastIsAudio && !last.empty()) {
      const Piece piece = last.back();
      const std::size_t held = keep > piece.inImage ? keep - piece.inImage : 0;
      runs.back().resize(piece.inRun + std::min(held, runs.back().size() - piece.inRun));
      if (held == 0) last.pop_back();
    }
  }
  const std::string path = (scratch / "image.bin").string();
  std::ofstream(path, std::ios::binary) << image;
  auto opened = openImage(path, InputKind::kRawImage);
  check(opened.ok());
  const Input& input = opened.value();
  for (const char* text : {"abc", "a*c"}) {
    const Search search = wordSearch(text);
    const ScanSet pattern = makeScanPattern(search);
    const std::size_t length = pattern.length;
    PartScan scan(input, 0, pattern, 16);
    std::vector<PartHit> hits;
    bool warned = false;
    for (;;) {
      std::uint64_t remaining = 1;
      PartStep step = scan.next(remaining);
      if (auto* hit = std::get_if<PartHit>(&step)) {
        hits.push_back(std::move(*hit));
        continue;
      }
      check(!std::holds_alternative<SystemError>(step));
      if (std::holds_alternative<Warning>(step)) {
        check(!warned);
        warned = true;
        continue;
      }
      break;
    }
    check(warned == (audio > 0));
    std::size_t next = 0;
    PartReader reader(input);
    for (std::size_t r = 0; r < runs.size(); ++r) {
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(runs[r].data());
      for (std::size_t from = 0;;) {
        std::uint64_t remaining = 1;
        const auto found = scanReference(search, bytes + from, runs[r].size() - from, remaining);
        if (!found) break;
        const std::size_t at = from + *found;
        from = at + 1;
        check(next < hits.size());
        const PartHit& hit = hits[next++];
        const Piece& piece = pieceOf(pieces[r], at);
        check(hit.place.offset == piece.inImage + at - piece.inRun && hit.place.sector &&
              hit.place.sector->sector == piece.sector &&
              hit.place.sector->byte == at - piece.inRun);
        const std::size_t before = std::min<std::size_t>(at, 16);
        const std::size_t after = std::min(runs[r].size() - at - length, std::size_t{16});
        check(held(hit.occurrence.bytes) == runs[r].substr(at, length));
        check(held(hit.occurrence.before) == runs[r].substr(at - before, before));
        check(held(hit.occurrence.after) == runs[r].substr(at + length, after));
        // Read again: every hit near a sector's edge, and a few of the others.
        const std::size_t inSector = at - piece.inRun;
        if (inSector >= 16 && inSector + length + 16 <= 2048 && next % 64 != 1) continue;
        PartHit again;
        check(reader.occurrenceAt(0, image.size(), hit.place.offset, length, 16, again).ok());
        check(held(again.occurrence.bytes) == held(hit.occurrence.bytes) &&
              held(again.occurrence.before) == held(hit.occurrence.before) &&
              held(again.occurrence.after) == held(hit.occurrence.after));
      }
    }
    check(next == hits.size());
  }
}

void fuzzCue(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return;
  std::uint64_t fileSize = 0;
  std::memcpy(&fileSize, data + size - 4, 4);
  fileSize = fileSize * 16;
  const std::string text(reinterpret_cast<const char*>(data), size - 4);
  const auto sheet = parseCueSheet(text, "fuzz.cue");
  if (!sheet.ok()) {
    const UserError& error = sheet.error();
    check(error.text.size() < 300);
    for (const char c : error.text) check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
    return;
  }
  std::size_t tracks = 0;
  for (const CueFile& file : sheet.value().files) tracks += file.tracks.size();
  check(tracks <= 99);
  for (const CueFile& file : sheet.value().files) {
    std::uint64_t last = 0;
    for (const TrackRange& range : dataTrackRanges(file, fileSize)) {
      check(range.mode != TrackMode::kAudio && range.start < range.end && range.end <= fileSize &&
            range.start >= last);
      last = range.end;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/quorvel-disc-fuzz-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) std::abort();
  scratch = pattern;
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(scratch, ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  switch (data[0] % 3) {
    case 0:
      fuzzIso(data + 1, size - 1);
      break;
    case 1:
      fuzzRaw(data + 1, size - 1);
      break;
    default:
      fuzzCue(data + 1, size - 1);
      break;
  }
  return 0;
}
