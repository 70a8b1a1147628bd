// Small ROMs and the expected texts that the tests of the built tool compare against.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace quorvel::testing {

// The version is the project's, as the build passes it on.
inline const std::string kBanner =
    "Quorvel " QUORVEL_VERSION "  Copyright (c) 2026 the Quorvel developers\n";

inline const std::string kUsage =
    "Usage: {prog} <filename> <string>\n"
    "For an explanation of optional arguments, type \"{prog} -help\".\n";

inline const std::string kHelp =
    "Quorvel " QUORVEL_VERSION " - optional arguments:\n"
    "  -mktbl              Create the table file for the English alphabet in the\n"
    "                      case that was searched for.\n"
    "  -autocaps <letter>  Automatically generate the uppercase alphabet of the ROM\n"
    "                      and include it in your table file.\n"
    "  -disp <number>      Specify which occurrence of the string you want to\n"
    "                      be returned (and subsequently used to make a table file).\n"
    "  -f                  Allows for overwriting of an existing table file.\n"
    // The option words added since, in the same layout.
    "  -all                List every occurrence with a preview of the text around it\n"
    "                      instead of reporting one.\n"
    "  -16le               Read the text as 16-bit codes, low byte first, at every\n"
    "                      byte offset.\n"
    "  -16be               Read the text as 16-bit codes, high byte first, at every\n"
    "                      byte offset.\n"
    "  -phrase             Search the string as it is written: capitals, small\n"
    "                      letters and digits each in their own order, every other\n"
    "                      character standing for itself.\n"
    "  -alphabet <name>    Search in another order of characters: hiragana, katakana,\n"
    "                      hiragana-0201, katakana-0201, hiragana-jis, katakana-jis,\n"
    "                      or a file: a .tbl table or a text of the characters in\n"
    "                      order.\n"
    "  -tbl <file>         Search, preview and grow with a table you have: its codes\n"
    "                      fix the characters it holds, and \"-mktbl\" adds what a hit\n"
    "                      reveals to its lines.\n"
    "  -rank               Put the hits whose surroundings read most like text first;\n"
    "                      \"-disp\" then picks the n-th best.\n"
    "  -pointers           Find the text that holds the hit, and the pointers to it:\n"
    "                      every place whose value is its start plus the base, or\n"
    "                      tables that list it and the texts after it.\n"
    "  -base <hex>         The base of \"-pointers\": a pointer's value minus the\n"
    "                      offset it points at, m in front for a base below zero.\n"
    "  -dump               Do what \"-pointers\" does, then write the texts of the\n"
    "                      pointer table found as an Atlas script, <name>.atlas.txt,\n"
    "                      naming the table of \"-mktbl\" or \"-tbl\".\n"
    "  -anyorder           Search a font stored in any order: the same character has\n"
    "                      the same code, different characters different codes.\n"
    "  -unpack             Search the compressed streams of the GBA and DS BIOS\n"
    "                      (LZ10, LZ11, RLE, Huffman) unpacked, in the place of\n"
    "                      their packed bytes.\n"
    "  -help, --help, -h   Print this text; only as the first argument.\n"
    "  --version           Print \"quorvel\" and its version; only as the first\n"
    "                      argument.\n"
    "\n"
    "Usage: quorvel <filename> <string> [options]\n"
    "  <filename> is a ROM file, a folder, an ISO-9660 or raw CD image, or a cue\n"
    "  sheet; <string> is the word to look for, 2 to 30 characters, in which \"*\"\n"
    "  stands for any one byte (any one code with \"-16le\" or \"-16be\").\n"
    "Exit status: 0 when the search ran, found or not; 1 when it could not.\n"
    "Manual page: \"man quorvel\", or \"man -l quorvel.1\" in the build folder.\n";

inline const std::string kShortWarning =
    "Warning: For accuracy, the search string should be at least 5 characters.\n";

// "Hello" at offset 0x1F0 in an encoding where 'A' is 00 and 'a' is 20, behind zeros and with
// three zeros after it: 504 bytes.
inline const std::string kGame =
    std::string(0x1F0, '\0') + "\x07\x24\x2B\x2B\x2E" + std::string(3, '\0');

// The alphabet and its first four letters again, 'a' being 20, between two FF bytes.
inline const std::string kAlphabetRom = [] {
  std::string rom = "\xFF";
  for (int i = 0; i < 26; ++i) rom += static_cast<char>(0x20 + i);
  rom += "\x20\x21\x22\x23\xFF";
  return rom;
}();

inline std::string repeat(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

inline std::string report(const std::string& input, const std::string& rom,
                          const std::string& offset) {
  return "Input:" + input + "\nROM:  " + rom + "\nOffset: " + offset + "\n";
}

inline const std::string kElloReport = report("  * 65 6C 6C 6F", " 07 24 2B 2B 2E", "0x1F0 (496)");

// The report of "*****" at `offset` in kGame.
inline std::string wildcardReport(int offset) {
  std::string rom;
  char cell[8];
  for (int i = 0; i < 5; ++i) {
    std::snprintf(cell, sizeof cell, " %02X", static_cast<unsigned char>(kGame[offset + i]));
    rom += cell;
  }
  char where[40];
  std::snprintf(where, sizeof where, "0x%X (%d)", offset, offset);
  return report(repeat("  *", 5), rom, where);
}

}  // namespace quorvel::testing

namespace quorvel::testing {

// The 26 lines of a table block from letter `first` ('A' or 'a') at byte value `start`.
inline std::string tableBlock(char first, int start) {
  std::string lines;
  char line[8];
  for (int i = 0; i < 26; ++i) {
    std::snprintf(line, sizeof line, "%02X=%c\n", (start + i) & 0xFF, first + i);
    lines += line;
  }
  return lines;
}

// An offset as the reports write it, "0x815 (2069)"; and its hex alone, "0x815".
inline std::string offsetText(std::uint64_t value) {
  char text[48];
  std::snprintf(text, sizeof text, "0x%llX (%llu)", static_cast<unsigned long long>(value),
                static_cast<unsigned long long>(value));
  return text;
}
inline std::string hexText(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
  return text;
}

}  // namespace quorvel::testing

#ifdef QUORVEL_SOURCE_DIR
namespace quorvel::testing {

// The 4 KiB sample ROM of the README, kept in examples/.
inline std::string sampleRom() {
  std::ifstream in(QUORVEL_SOURCE_DIR "/examples/sample.smc", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace quorvel::testing
#endif
