// The command line read into one value: the ROM path, the search string and the option words,
// with the messages the reading gives, in the order it meets them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "message.h"
#include "unit.h"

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
};

inline constexpr std::size_t kMaxAlphabets = 4;

struct ParsedOptions {
  Options options;
  Notices notices;     // in the order the scan met them
  bool fatal = false;  // the words contradict each other: nothing may be searched
};

// Reads the option words of argv[0..argc) from the last to the first, program path included: for
// a repeated option the rightmost valid use counts, and the messages come right to left. An
// option's value is visited at its own position and passes because of the word in front of it.
// Needs argc >= 3.
ParsedOptions parseOptions(int argc, const char* const* argv);

}  // namespace quorvel
