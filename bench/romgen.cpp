// Writes ROM-like bytes (see romlike.h) to standard output, for the whole-process benchmark:
// `romgen BYTES [SEED]`.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "romlike.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: romgen BYTES [SEED]\n", stderr);
    return 2;
  }
  std::uint64_t left = std::strtoull(argv[1], nullptr, 0);
  quorvel::RomLike rom(argc > 2 ? std::strtoull(argv[2], nullptr, 0) : 20260101);
  std::vector<std::uint8_t> chunk(std::size_t{1} << 20);
  while (left > 0) {
    const std::size_t n = left < chunk.size() ? static_cast<std::size_t>(left) : chunk.size();
    rom.fill(chunk.data(), n);
    if (std::fwrite(chunk.data(), 1, n, stdout) != n) return 1;
    left -= n;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
