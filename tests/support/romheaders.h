// Headers that tell a ROM's console, and so the base of its pointers, written into the tests'
// ROMs: the Game Boy's (its logo and header checksum), the Game Boy Advance's (its fixed byte and
// complement check) and the SNES's (map mode and checksum pair).
#pragma once

#include <cstddef>
#include <string>

namespace quorvel::testing {

// `rom` with the Game Boy logo and the checksum of the header bytes it holds.
inline std::string withGameBoyHeader(std::string rom) {
  const unsigned char logo[] = {0xCE, 0xED, 0x66, 0x66, 0xCC, 0x0D, 0x00, 0x0B};
  for (std::size_t i = 0; i < sizeof logo; ++i) rom[0x104 + i] = static_cast<char>(logo[i]);
  unsigned char sum = 0;
  for (std::size_t i = 0x134; i <= 0x14C; ++i) {
    sum = static_cast<unsigned char>(sum - static_cast<unsigned char>(rom[i]) - 1);
  }
  rom[0x14D] = static_cast<char>(sum);
  return rom;
}

// `rom` with the Game Boy Advance header's fixed byte and the complement of the bytes it holds.
inline std::string withGbaHeader(std::string rom) {
  rom[0xB2] = '\x96';
  unsigned char sum = 0;
  for (std::size_t i = 0xA0; i <= 0xBC; ++i) sum = static_cast<unsigned char>(sum - static_cast<unsigned char>(rom[i]));
  rom[0xBD] = static_cast<char>(sum - 0x19);
  return rom;
}

// `rom` with a SNES header at `at` of map mode `mode` and a checksum and complement that add up.
inline std::string withSnesHeader(std::string rom, std::size_t at, unsigned char mode) {
  rom[at + 0x15] = static_cast<char>(mode);
  rom[at + 0x1C] = '\x34';
  rom[at + 0x1D] = '\x12';
  rom[at + 0x1E] = '\xCB';
  rom[at + 0x1F] = '\xED';
  return rom;
}

}  // namespace quorvel::testing
