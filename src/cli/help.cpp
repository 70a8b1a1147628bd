// The texts the command line prints of itself, with the version the build gives.
#include "cli/help.h"

#include "cli/version.h"

namespace quorvel {
namespace {

constexpr const char kBanner[] =
    "Quorvel " QUORVEL_VERSION "  Copyright (c) 2026 the Quorvel developers\n";
constexpr const char kHelp[] =
    "Quorvel " QUORVEL_VERSION " - optional arguments:\n"
    "  -mktbl              Create the table file for the English alphabet in the\n"
    "                      case that was searched for.\n"
    "  -autocaps <letter>  Automatically generate the uppercase alphabet of the ROM\n"
    "                      and include it in your table file.\n"
    "  -disp <number>      Specify which occurrence of the string you want to\n"
    "                      be returned (and subsequently used to make a table file).\n"
    "  -f                  Allows for overwriting of an existing table file.\n"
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

}  // namespace

const char* bannerText() { return kBanner; }
const char* helpText() { return kHelp; }
const char* versionText() { return "quorvel " QUORVEL_VERSION "\n"; }

}  // namespace quorvel
