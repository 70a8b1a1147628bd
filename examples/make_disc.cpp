// Writes the disc examples of the README from the sample ROM: a small game's files in extracted/,
// the same files as the ISO-9660 image game.iso, that image as raw Mode 2 Form 1 sectors in
// game.bin, and the cue sheet game.cue that names it. The images come from the tests' own writer
// of disc images, not from a mastering tool, so that every machine makes the same bytes.
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/discimage.h"

namespace {

using quorvel::testing::DiscFile;

// `size` bytes from a fixed linear congruential generator, standing for a game's data.
std::string noise(std::size_t size, std::uint32_t seed) {
  std::string bytes(size, '\0');
  for (char& byte : bytes) {
    seed = (seed * 1103515245u + 12345u) & 0x7FFFFFFF;
    byte = static_cast<char>(seed >> 16 & 0xFF);
  }
  return bytes;
}

bool write(const std::filesystem::path& path, const std::string& bytes) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "make_disc: cannot write %s\n", path.string().c_str());
    return false;
  }
  std::printf("%s\n", path.generic_string().c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: make_disc SAMPLE_ROM (examples/sample.smc); writes into the "
                         "current folder\n");
    return 1;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "make_disc: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string sample((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The sample ROM as an event script of the game, among files that hold no text.
  const std::vector<DiscFile> files = {
      {"/SYSTEM.CNF", "BOOT = cdrom:\\GAME.EXE;1\r\nTCB = 4\r\nEVENT = 10\r\n"},
      {"/GAME.EXE", noise(12288, 1)},
      {"/DATA/EV000.BIN", noise(3000, 2)},
      {"/DATA/EV001.BIN", sample},
      {"/SE/BGM.BIN", noise(6000, 3)},
  };
  for (const DiscFile& file : files) {
    if (!write("extracted" + file.path, file.bytes)) return 1;
  }
  const std::string iso = quorvel::testing::isoImage(files).image;
  const std::string raw = quorvel::testing::rawImage(iso, quorvel::testing::RawMode::kMode2Form1);
  const std::string cue =
      "FILE \"game.bin\" BINARY\n"
      "  TRACK 01 MODE2/2352\n"
      "    INDEX 01 00:00:00\n";
  return write("game.iso", iso) && write("game.bin", raw) && write("game.cue", cue) ? 0 : 1;
}
