// Writes the inputs of the benchmark of folders and disc images (folder_bench.sh), from
// ROM-like bytes (romlike.h):
//   gamegen folder DIR FILES [SEED] [MAX]  FILES files of 4 KiB to MAX bytes (1 MiB by default;
//                                    sizes spread evenly on a log scale) in folders of 100 below
//                                    DIR; prints the total bytes
//   gamegen raw FILE BYTES [SEED]    a raw CD image of Mode 1 sectors holding BYTES of user data
//   gamegen rawof ISO FILE           the ISO-9660 image ISO as a raw CD image of Mode 1 sectors
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "romlike.h"

namespace {

bool writeBytes(std::FILE* out, quorvel::RomLike& rom, std::uint64_t size) {
  std::vector<std::uint8_t> chunk(std::size_t{1} << 20);
  while (size > 0) {
    const std::size_t n = size < chunk.size() ? static_cast<std::size_t>(size) : chunk.size();
    rom.fill(chunk.data(), n);
    if (std::fwrite(chunk.data(), 1, n, out) != n) return false;
    size -= n;
  }
  return true;
}

int folder(const std::string& root, std::size_t files, std::uint64_t seed, std::uint64_t most) {
  quorvel::RomLike rom(seed);
  std::mt19937_64 random(seed + 1);
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < files; ++i) {
    // (Names put together with append: GCC 12 warns wrongly of overlapping copies in "d" + s.)
    const std::filesystem::path dir =
        std::filesystem::path(root) / std::string("d").append(std::to_string(i / 100));
    std::filesystem::create_directories(dir);
    // 4 KiB * (most / 4 KiB)^u for u evenly in [0, 1): from 4 KiB to `most`.
    const double u = static_cast<double>(random() >> 11) / 9007199254740992.0;
    const auto size =
        static_cast<std::uint64_t>(4096.0 * std::pow(static_cast<double>(most) / 4096.0, u));
    const std::string name = std::string("f").append(std::to_string(i)).append(".bin");
    std::FILE* out = std::fopen((dir / name).c_str(), "wb");
    if (out == nullptr || !writeBytes(out, rom, size) || std::fclose(out) != 0) return 1;
    total += size;
  }
  std::printf("%llu\n", static_cast<unsigned long long>(total));
  return 0;
}

// The sync pattern and the header of the Mode 1 sector of logical block `block`.
void sectorHeader(std::vector<std::uint8_t>& sector, std::uint64_t block) {
  std::fill(sector.begin(), sector.end(), 0);
  for (int i = 1; i <= 10; ++i) sector[i] = 0xFF;
  const std::uint64_t frames = block + 150;
  auto bcd = [](std::uint64_t v) { return static_cast<std::uint8_t>(v / 10 << 4 | v % 10); };
  sector[12] = bcd(frames / 75 / 60 % 100);
  sector[13] = bcd(frames / 75 % 60);
  sector[14] = bcd(frames % 75);
  sector[15] = 1;
}

int raw(const std::string& path, std::uint64_t bytes, std::uint64_t seed) {
  quorvel::RomLike rom(seed);
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return 1;
  std::vector<std::uint8_t> sector(2352);
  for (std::uint64_t block = 0; block * 2048 < bytes; ++block) {
    sectorHeader(sector, block);
    rom.fill(sector.data() + 16, 2048);
    if (std::fwrite(sector.data(), 1, sector.size(), out) != sector.size()) return 1;
  }
  return std::fclose(out) == 0 ? 0 : 1;
}

int rawOf(const std::string& iso, const std::string& path) {
  std::FILE* in = std::fopen(iso.c_str(), "rb");
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (in == nullptr || out == nullptr) return 1;
  std::vector<std::uint8_t> sector(2352);
  std::vector<std::uint8_t> block(2048);
  for (std::uint64_t n = 0; std::fread(block.data(), 1, block.size(), in) == block.size(); ++n) {
    sectorHeader(sector, n);
    std::copy(block.begin(), block.end(), sector.begin() + 16);
    if (std::fwrite(sector.data(), 1, sector.size(), out) != sector.size()) return 1;
  }
  std::fclose(in);
  return std::fclose(out) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (argc >= 4 && what == "folder") {
    return folder(argv[2], std::strtoull(argv[3], nullptr, 0),
                  argc > 4 ? std::strtoull(argv[4], nullptr, 0) : 20260101,
                  argc > 5 ? std::strtoull(argv[5], nullptr, 0) : std::uint64_t{1} << 20);
  }
  if (argc >= 4 && what == "raw") {
    return raw(argv[2], std::strtoull(argv[3], nullptr, 0),
               argc > 4 ? std::strtoull(argv[4], nullptr, 0) : 20260101);
  }
  if (argc >= 4 && what == "rawof") return rawOf(argv[2], argv[3]);
  std::fputs("usage: gamegen folder DIR FILES [SEED] [MAX] | gamegen raw FILE BYTES [SEED] | "
             "gamegen rawof ISO FILE\n",
             stderr);
  return 2;
}
