// What the command line asks a run for: the ROM path, the search string and the option words,
// as one value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/unit.h"

namespace quorvel {

struct Options {
  std::string romPath;            // argument 1
  std::string text;               // argument 2, the search string as given
  std::int32_t disp = 1;          // "-disp": which occurrence to report
  bool makeTable = false;         // "-mktbl"
  std::optional<char> autoCaps;   // "-autocaps": the letter, 'A' to 'Z'
  bool overwrite = false;         // "-f"
  bool listAll = false;           // "-all"
  UnitLayout unit;                // "-16le", "-16be"
  bool phrase = false;            // "-phrase"
  std::vector<std::string> alphabets;  // "-alphabet", in the order given, left to right
  std::optional<std::string> tablePath;  // "-tbl"
  bool rank = false;              // "-rank"
  bool pointers = false;          // "-pointers"
  std::optional<std::int64_t> base;  // "-base": pointer value minus file offset
  bool anyOrder = false;          // "-anyorder"
  bool unpack = false;            // "-unpack": compressed streams searched unpacked
  bool dump = false;              // "-dump": the pointer table's texts as a script
};

inline constexpr std::size_t kMaxAlphabets = 4;

}  // namespace quorvel
