// The main module of the quorvel tool: reads the command line into the run state, prepares the
// search string, streams the ROM file through the relative scan, reports the wanted occurrence and
// writes the table file. The run state lives in module-level variables, reset at every run.
#include "quorvel.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <variant>

#include "implied.h"
#include "filename.h"
#include "platform.h"
#include "romscan.h"
#include "scan.h"
#include "syserror.h"
#include "tablefile.h"
#include "tablename.h"

namespace quorvel {
namespace {

constexpr const char* kBanner = "Quorvel 0.1  Copyright (c) 2026 the Quorvel developers\n";
constexpr const char* kHelp =
    "Quorvel 0.1 - optional arguments:\n"
    "  -mktbl              Create the table file for the English alphabet in the\n"
    "                      case that was searched for.\n"
    "  -autocaps <letter>  Automatically generate the uppercase alphabet of the ROM\n"
    "                      and include it in your table file.\n"
    "  -disp <number>      Specify which occurrence of the string you want to\n"
    "                      be returned (and subsequently used to make a table file).\n"
    "  -f                  Allows for overwriting of an existing table file.\n";

// Bytes shown on either side of an occurrence in the list of "-all".
constexpr std::size_t kPreviewContext = 16;

// The run state.
std::int32_t disp = 1;                // occurrences still to count; the one reaching 0 is reported
bool mktbl = false;                   // write the table file after the report
bool autocaps = false;                // add the upper-case alphabet to the table
bool tblOverwrite = false;            // replace an existing table file
bool listAll = false;                 // list every occurrence instead of reporting one
char autoCapsAsciiChar = 0;           // the AutoCaps letter, 'A' to 'Z'
std::string filePath;                 // copy of the ROM file path
char string[kMaxSearchLength + 1];    // the search string; '*' is the wildcard
std::int32_t autoCapsPtrDist = 0;     // number of leading wildcards minus one
const char* autoCapsStrPtr = nullptr;  // walks the leading wildcards
const char* strChar1 = nullptr;       // the pair of neighbouring search characters under test
const char* strChar2 = nullptr;
std::uint64_t byteCount = 0;          // start offset of the reported occurrence
Occurrence found;                     // the reported occurrence's bytes

void resetRunState() {
  disp = 1;
  mktbl = autocaps = tblOverwrite = listAll = false;
  autoCapsAsciiChar = 0;
  filePath.clear();
  std::memset(string, 0, sizeof string);
  autoCapsPtrDist = 0;
  autoCapsStrPtr = strChar1 = strChar2 = nullptr;
  byteCount = 0;
  found = Occurrence{};
}

bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }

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

// Visits the arguments right to left, program path included; an option's value is visited at
// its own position and passes silently because of what stands in front of it.
void scanOptions(int argc, char** argv) {
  for (int i = argc - 1; i >= 0; --i) {
    const std::string_view arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "-mktbl") {
      mktbl = true;
    } else if (arg == "-autocaps") {
      if (autocaps) {
        std::fputs("Warning: Redundant \"-autocaps\" calling.\n", stdout);
      } else if (!hasValue) {
        std::fputs("Error: No AutoCaps letter specified.\n", stdout);
      } else if (!isUpper(argv[i + 1][0])) {
        std::fputs("Error: AutoCaps letter must be A-Z.\n", stdout);
      } else {
        autoCapsAsciiChar = argv[i + 1][0];
        autocaps = true;
      }
    } else if (arg == "-disp") {
      if (disp != 1) {
        std::fputs("Warning: Redundant \"-disp\" calling.\n", stdout);
      } else {
        const auto value = hasValue ? readDispValue(argv[i + 1]) : std::nullopt;
        if (value && *value > 0) {
          disp = *value;
        } else {
          std::fputs("Error: Invalid \"-disp\" argument.\n", stdout);
        }
      }
    } else if (arg == "-f") {
      tblOverwrite = true;
    } else if (arg == "-all") {
      listAll = true;
    } else if (i > 2) {
      const std::string_view previous = argv[i - 1];
      if (previous != "-autocaps" && previous != "-disp") {
        std::printf("Unrecognized argument: %s\n", argv[i]);
      }
    }
  }
}

// Copies and checks the search string; false when it is too short to search for.
bool prepareSearchString(const char* argument) {
  std::strncpy(string, argument, kMaxSearchLength);
  const std::size_t length = std::strlen(string);
  if (length < 2) {
    std::fputs("Error: At least two characters are required for a relative search.\n", stdout);
    return false;
  }
  if (length <= 4) {
    std::fputs("Warning: For accuracy, the search string should be at least 5 characters.\n",
               stdout);
  }
  for (strChar1 = string, strChar2 = string + 1; *strChar2 != '\0'; ++strChar1, ++strChar2) {
    if ((isUpper(*strChar1) && isLower(*strChar2)) || (isLower(*strChar1) && isUpper(*strChar2))) {
      std::fputs("Warning: Mixing cases may yield inaccurate results.\n", stdout);
      break;
    }
  }
  if (string[0] == kWildcard) {
    for (autoCapsStrPtr = string; *autoCapsStrPtr == kWildcard; ++autoCapsStrPtr) {
    }
    autoCapsPtrDist = static_cast<std::int32_t>(autoCapsStrPtr - string) - 1;
  } else if (autocaps) {
    std::fputs("Error: No wildcard for AutoCaps was at the start of the string.\n", stdout);
  }
  return true;
}

// Prints the three-line report for the occurrence at byteCount.
void charComparison() {
  std::fputs("Input:", stdout);
  for (const char* c = string; *c != '\0'; ++c) {
    if (*c == kWildcard) {
      std::fputs("  *", stdout);
    } else {
      std::printf(" %02X", static_cast<unsigned char>(*c));
    }
  }
  std::fputs("\nROM:  ", stdout);
  for (std::uint8_t byte : found.bytes) std::printf(" %02X", byte);
  std::printf("\nOffset: 0x%llX (%llu)\n", static_cast<unsigned long long>(byteCount),
              static_cast<unsigned long long>(byteCount));
}

// The AutoCaps letter, when AutoCaps can apply: there must be a wildcard in front of the word.
std::optional<char> capsLetter() {
  if (autocaps && string[0] == kWildcard) return autoCapsAsciiChar;
  return std::nullopt;
}

std::optional<Alphabet> alphabetOf(const Occurrence& occurrence) {
  return deduceAlphabet(string, occurrence.bytes.span(), capsLetter(),
                        static_cast<std::size_t>(autoCapsPtrDist));
}

// Writes the table deduced from the reported occurrence into the current directory.
void makeTable() {
  const std::optional<Alphabet> alphabet = alphabetOf(found);
  if (!alphabet) {
    std::fputs("Error: No letter in the search string to build a table from.\n", stdout);
    return;
  }
  const auto named = tableNameFor(filePath);
  if (const auto* error = std::get_if<SystemError>(&named)) {
    printSystemError(*error);
    return;
  }
  const std::string& tableName = std::get<std::string>(named);
  if (tableExists(tableName)) {
    if (!tblOverwrite) {
      std::fputs("Error: Table already exists. Run with \"-f\" to overwrite.\n", stdout);
      return;
    }
    if (isSameFile(filePath, tableName)) {
      std::fputs("Error: Table would replace the ROM file itself.\n", stdout);
      return;
    }
  }
  auto created = createTable(tableName);
  if (const auto* error = std::get_if<SystemError>(&created)) {
    printSystemError(*error);
    return;
  }
  std::fputs("Creating table... ", stdout);
  if (const auto error = finishTable(std::get<PendingTable>(created), tableLines(*alphabet))) {
    printSystemError(*error);
    return;
  }
  std::fputs("Done!\n", stdout);
}

// Reports the wanted occurrence and writes its table when asked to.
void searchComplete() {
  charComparison();
  if (mktbl) makeTable();
}

// Writes `value` in decimal, or in upper-case hex, at `out`; returns the end. The base is a
// constant of each instantiation, so no division is left in the loop.
template <unsigned kBase>
char* putNumber(char* out, unsigned long long value) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = "0123456789ABCDEF"[value % kBase];
    value /= kBase;
  } while (value != 0);
  while (n > 0) *out++ = digits[--n];
  return out;
}

// Decodes the previews of the list. Neighbouring hits mostly imply the same alphabet, so bytes
// go through a table of 256 letters that is made again only when the alphabet changes.
struct PreviewDecoder {
  std::optional<Alphabet> alphabet;
  bool made = false;
  char letters[256];

  const char* lettersFor(const std::optional<Alphabet>& wanted) {
    if (!made || wanted != alphabet) {
      for (int byte = 0; byte < 256; ++byte) {
        letters[byte] = wanted ? decodeByte(*wanted, static_cast<std::uint8_t>(byte)) : '.';
      }
      alphabet = wanted;
      made = true;
    }
    return letters;
  }
};

// Writes one line of the list: "N: 0xOFFSET (OFFSET)  "PREVIEW"", the preview being the bytes
// around the occurrence and the occurrence itself as the letters they stand for. Lines are put
// together by hand: with millions of hits, formatted printing would be what the run waits for.
void putListLine(unsigned long long number, const Occurrence& occurrence,
                 PreviewDecoder& decoder) {
  char line[64 + kMaxSearchLength + 2 * kPreviewContext];
  char* out = putNumber<10>(line, number);
  *out++ = ':';
  *out++ = ' ';
  *out++ = '0';
  *out++ = 'x';
  out = putNumber<16>(out, occurrence.offset);
  *out++ = ' ';
  *out++ = '(';
  out = putNumber<10>(out, occurrence.offset);
  for (char c : {')', ' ', ' ', '"'}) *out++ = c;
  const char* letters = decoder.lettersFor(alphabetOf(occurrence));
  for (const auto* part : {&occurrence.before, &occurrence.bytes, &occurrence.after}) {
    for (std::uint8_t byte : *part) *out++ = letters[byte];
  }
  *out++ = '"';
  *out++ = '\n';
  std::fwrite(line, 1, static_cast<std::size_t>(out - line), stdout);
}

// Lists every occurrence with a preview; returns the exit status.
int listOccurrences(RomScan& scan) {
  unsigned long long count = 0;
  PreviewDecoder decoder;
  for (;;) {
    std::uint64_t remaining = 1;
    const ScanStep step = scan.next(remaining);
    if (const auto* error = std::get_if<SystemError>(&step)) {
      printSystemError(*error);
      return 1;
    }
    if (std::holds_alternative<NotFound>(step)) break;
    putListLine(++count, std::get<Occurrence>(step), decoder);
  }
  if (count == 0) {
    std::fputs("String not found!\n", stdout);
  } else {
    std::printf("Occurrences: %llu\n", count);
  }
  return 0;
}

// Loads the ROM file through the scan; returns the exit status.
int searchRom() {
  auto opened = openRomFile(filePath);
  if (const auto* error = std::get_if<SystemError>(&opened)) {
    printSystemError(*error);
    return 1;
  }
  RomScan scan(std::get<std::FILE*>(opened), makeScanPattern(string),
               listAll ? kPreviewContext : 0);
  if (listAll) return listOccurrences(scan);
  std::uint64_t remaining = static_cast<std::uint64_t>(disp);
  ScanStep step = scan.next(remaining);
  if (const auto* error = std::get_if<SystemError>(&step)) {
    printSystemError(*error);
    return 1;
  }
  if (std::holds_alternative<NotFound>(step)) {
    std::fputs("String not found!\n", stdout);
    return 0;
  }
  found = std::move(std::get<Occurrence>(step));
  byteCount = found.offset;
  searchComplete();
  return 0;
}

int run(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "-help") == 0) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (argc <= 2) {
    const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : "quorvel";
    std::printf("Usage: %s <filename> <string>\n", program);
    std::printf("For an explanation of optional arguments, type \"%s -help\".\n", program);
    return 1;
  }
  if (const auto error = refuseRomAsOutput(argv[1])) {
    printSystemError(*error);
    return 1;
  }
  std::fputs(kBanner, stdout);
  scanOptions(argc, argv);
  try {
    filePath = argv[1];
  } catch (const std::bad_alloc&) {
    printSystemError(systemError("Copying file path", ENOMEM));
    return 1;
  }
  if (!prepareSearchString(argv[2])) return 1;
  if (listAll && mktbl) std::fputs("Warning: \"-mktbl\" is ignored with \"-all\".\n", stdout);
  return searchRom();
}

}  // namespace

int checkRelativity(signed char a, signed char b, unsigned char c, unsigned char d) {
  return a - b == c - d ? 1 : 0;
}

std::optional<std::size_t> scanReference(const char* text, const std::uint8_t* data,
                                         std::size_t size, std::uint64_t& remaining) {
  if (size == 0) return std::nullopt;
  const std::uint8_t* endOfRom = data + size - 1;
  for (std::size_t s = 0;; ++s) {
    const char* c1 = text;
    const char* c2 = text + 1;
    const std::uint8_t* romChar1 = data + s;
    const std::uint8_t* romChar2 = romChar1 + 1;
    for (;;) {
      if (*c2 == '\0') {
        if (--remaining == 0) return s;
        break;
      }
      if (romChar2 > endOfRom) return std::nullopt;
      if (*c1 != kWildcard && *c2 != kWildcard &&
          checkRelativity(static_cast<signed char>(*c1), static_cast<signed char>(*c2), *romChar1,
                          *romChar2) == 0) {
        break;
      }
      ++c1, ++c2, ++romChar1, ++romChar2;
    }
  }
}

int runQuorvel(int argc, char** argv) {
  resetRunState();
  std::clearerr(stdout);
  int status = run(argc, argv);
  // A report that could not be written has not been seen: that is a failure of its own.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    printSystemError(systemError("Writing standard output", errno != 0 ? errno : EIO));
    status = 1;
  }
  return status;
}

}  // namespace quorvel

#ifndef QUORVEL_NO_MAIN
int main(int argc, char** argv) {
  if (const int code = quorvel::platform::openClosedStandardDescriptors(); code != 0) {
    quorvel::printSystemError(quorvel::systemError("Opening the null device", code));
    return 1;
  }
  quorvel::platform::CommandLine commandLine(argc, argv);
  return quorvel::runQuorvel(commandLine.argc(), commandLine.argv());
}
#endif
