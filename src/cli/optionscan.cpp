// The option scan, right to left over the whole argument vector.
#include "cli/optionscan.h"

#include "pointers/pointerformat.h"

#include <algorithm>
#include <string_view>

namespace quorvel {
namespace {

bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }

// Words followed by a value of their own.
bool takesValue(std::string_view word) {
  return word == "-autocaps" || word == "-disp" || word == "-alphabet" || word == "-tbl" ||
         word == "-base";
}

// Reads a "-disp" value as atoi reads it (leading blanks, a sign, digits up to the first
// non-digit, 0 without any), but gives none for a value beyond a signed 32-bit integer.
std::optional<std::int32_t> readDispValue(const char* text) {
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  const bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  std::int64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    if (value > INT32_MAX + std::int64_t{1}) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

}  // namespace

ParsedOptions parseOptions(int argc, const char* const* argv) {
  ParsedOptions parsed;
  Options& options = parsed.options;
  Notices& notices = parsed.notices;
  options.romPath = argv[1];
  options.text = argv[2];
  std::optional<bool> bigEndian;  // the first 16-bit word met, if any
  bool orderConflict = false;
  bool alphabetFailed = false;
  bool tableFailed = false;
  bool baseFailed = false;

  for (int i = argc - 1; i >= 0; --i) {
    const std::string_view arg = argv[i] != nullptr ? argv[i] : "";
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (arg == "-mktbl") {
      options.makeTable = true;
    } else if (arg == "-autocaps") {
      if (options.autoCaps) {
        notices.push_back(Warning{"Redundant \"-autocaps\" calling."});
      } else if (value == nullptr) {
        notices.push_back(UserError{"No AutoCaps letter specified."});
      } else if (!isUpper(value[0])) {
        notices.push_back(UserError{"AutoCaps letter must be A-Z."});
      } else {
        options.autoCaps = value[0];
      }
    } else if (arg == "-disp") {
      if (options.disp != 1) {
        notices.push_back(Warning{"Redundant \"-disp\" calling."});
      } else {
        const auto number = value != nullptr ? readDispValue(value) : std::nullopt;
        if (number && *number > 0) {
          options.disp = *number;
        } else {
          notices.push_back(UserError{"Invalid \"-disp\" argument."});
        }
      }
    } else if (arg == "-f") {
      options.overwrite = true;
    } else if (arg == "-all") {
      options.listAll = true;
    } else if (arg == "-rank") {
      options.rank = true;
    } else if (arg == "-anyorder") {
      options.anyOrder = true;
    } else if (arg == "-unpack") {
      options.unpack = true;
    } else if (arg == "-phrase") {
      options.phrase = true;
    } else if (arg == "-alphabet") {
      if (value == nullptr) {
        notices.push_back(UserError{"No alphabet specified."});
        alphabetFailed = true;
      } else if (options.alphabets.size() == kMaxAlphabets) {
        if (!alphabetFailed) notices.push_back(UserError{"At most four alphabets can be given."});
        alphabetFailed = true;
      } else {
        options.alphabets.push_back(value);
      }
    } else if (arg == "-tbl") {
      if (options.tablePath) {
        notices.push_back(Warning{"Redundant \"-tbl\" calling."});
      } else if (value == nullptr) {
        notices.push_back(UserError{"No table specified."});
        tableFailed = true;
      } else {
        options.tablePath = value;
      }
    } else if (arg == "-pointers") {
      options.pointers = true;
    } else if (arg == "-dump") {
      options.dump = true;
    } else if (arg == "-base") {
      if (options.base) {
        notices.push_back(Warning{"Redundant \"-base\" calling."});
      } else if (value == nullptr) {
        notices.push_back(UserError{"No base specified."});
        baseFailed = true;
      } else if (const auto base = parseBase(value)) {
        options.base = base;
      } else {
        notices.push_back(UserError{"Invalid \"-base\" argument \"" + std::string(value) +
                                    "\": give hex digits (7FF0, 8000000), with m in front for a "
                                    "base below zero (m2000000), from m8000000000000000 to "
                                    "FFFFFFFF."});
        baseFailed = true;
      }
    } else if (arg == "-16le" || arg == "-16be") {
      const bool big = arg == "-16be";
      if (!bigEndian) {
        bigEndian = big;
        options.unit = UnitLayout{2, big};
      } else if (*bigEndian != big && !orderConflict) {
        orderConflict = true;
        notices.push_back(UserError{"\"-16le\" and \"-16be\" cannot be given together."});
      }
    } else if (i > 2 && !takesValue(argv[i - 1] != nullptr ? argv[i - 1] : "")) {
      notices.push_back(UnknownArgument{std::string(arg)});
    }
  }
  // Met right to left; the first given, leftmost, comes first.
  std::reverse(options.alphabets.begin(), options.alphabets.end());
  // A font in any order has no classes: the words that give them mean nothing with it.
  bool anyOrderConflict = false;
  if (options.anyOrder && options.phrase) {
    notices.push_back(UserError{"\"-anyorder\" and \"-phrase\" cannot be given together."});
    anyOrderConflict = true;
  }
  if (options.anyOrder && !options.alphabets.empty()) {
    notices.push_back(UserError{"\"-anyorder\" and \"-alphabet\" cannot be given together."});
    anyOrderConflict = true;
  }
  // The script names the table that spells its texts.
  bool dumpFailed = false;
  if (options.dump && !options.listAll && !options.makeTable && !options.tablePath && !tableFailed) {
    notices.push_back(UserError{"\"-dump\" needs a table for the script to name: give \"-mktbl\" "
                                "or \"-tbl\"."});
    dumpFailed = true;
  }
  parsed.fatal = dumpFailed || orderConflict || alphabetFailed || tableFailed || baseFailed || anyOrderConflict;
  return parsed;
}

}  // namespace quorvel
