// Writes the GBA-like ROM of gbarom.h to standard output, for the whole-process benchmark:
// `gbagen [BYTES [SEED]]` (32 MiB and the seed of unpack_bench by default).
#include <cstdio>
#include <cstdlib>

#include "gbarom.h"

int main(int argc, char** argv) {
  const std::size_t size = argc > 1 ? std::strtoull(argv[1], nullptr, 0) : std::size_t{32} << 20;
  const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 0) : 20260301;
  if (size < 4096) {
    std::fputs("usage: gbagen [BYTES [SEED]], BYTES at least 4096\n", stderr);
    return 2;
  }
  const quorvel::GbaRom rom = quorvel::GbaRomMaker(seed).make(size);
  std::fprintf(stderr, "%zu streams placed, %llu chance headers sown\n", rom.streams.size(),
               static_cast<unsigned long long>(rom.decoys));
  if (std::fwrite(rom.bytes.data(), 1, rom.bytes.size(), stdout) != rom.bytes.size()) return 1;
  return std::fflush(stdout) == 0 ? 0 : 1;
}
