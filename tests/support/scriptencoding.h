// The encoding of examples/script.nes, in which the tests write the texts of their ROMs: blank
// 5F, 'A' 20, 'a' 3A, '.' 56, '!' 54, '#' 58, '/' 59, any other character ',' 55.
#pragma once

#include <string>

namespace quorvel::testing {

// `text` in the script's encoding; with `pairs`, "the " as the one code A0.
inline std::string scriptEncoded(const std::string& text, bool pairs = false) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (pairs && text.compare(i, 4, "the ") == 0) {
      bytes += '\xA0';
      i += 3;
    } else if (c >= 'A' && c <= 'Z') {
      bytes += static_cast<char>(c - 'A' + 0x20);
    } else if (c >= 'a' && c <= 'z') {
      bytes += static_cast<char>(c - 'a' + 0x3A);
    } else if (c == ' ') {
      bytes += '\x5F';
    } else if (c == '.') {
      bytes += '\x56';
    } else if (c == '!') {
      bytes += '\x54';
    } else if (c == '#') {
      bytes += '\x58';
    } else if (c == '/') {
      bytes += '\x59';
    } else {
      bytes += '\x55';
    }
  }
  return bytes;
}

}  // namespace quorvel::testing
