// What the spellings of a search through a table and "-anyorder" cost: the scan of every spelling
// together against the scan of one, "-anyorder" against a plain word of the same length, both over
// the 64 MiB ROM-like buffer of scan_bench; and the compiling of a search through a table of 16
// MiB, against reading that table. Every scan checks its answer first: the set's hits against the
// union of each spelling's hits scanned alone, the others against the reference scan.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "romlike.h"
#include "scan/scan.h"
#include "scan/scanset.h"
#include "search/compile.h"
#include "search/spellings.h"

namespace quorvel {
namespace {

constexpr std::size_t kBufferSize = std::size_t{64} << 20;
constexpr std::uint64_t kSeed = 20260101;

const std::vector<std::uint8_t>& romLike() {
  static const std::vector<std::uint8_t> buffer = [] {
    std::vector<std::uint8_t> bytes(kBufferSize);
    RomLike(kSeed).fill(bytes.data(), bytes.size());
    return bytes;
  }();
  return buffer;
}

// A dictionary as a game's compressor would make it: 108 of the most frequent pairs of English
// letters and 20 pairs of a letter and the blank, at 80 to FF in order.
const char* const kPairs[] = {
    "th", "he", "in", "er", "an", "re", "on", "at", "en", "nd", "ti", "es", "or", "te", "of", "ed",
    "is", "it", "al", "ar", "st", "to", "nt", "ng", "se", "ha", "as", "ou", "io", "le", "ve", "co",
    "me", "de", "hi", "ri", "ro", "ic", "ne", "ea", "ra", "ce", "li", "ch", "ll", "be", "ma", "si",
    "om", "ur", "ca", "el", "ta", "la", "ns", "di", "fo", "ho", "pe", "ec", "pr", "no", "ct", "us",
    "ac", "ot", "il", "tr", "ly", "nc", "et", "ut", "ss", "so", "rs", "un", "lo", "wa", "ge", "ie",
    "wh", "ee", "wi", "em", "ad", "ol", "rt", "po", "we", "na", "ul", "ni", "ts", "mo", "ow", "pa",
    "im", "mi", "ai", "sh", "ir", "su", "id", "os", "iv", "ia", "am", "fi", "e ", " t", "s ", " a",
    "d ", "t ", " o", " s", "n ", " w", "y ", " i", "r ", " h", " c", "o ", " b", " f", " m", " p"};

std::string dictionary(UnitLayout unit) {
  std::string lines;
  char key[8];
  unsigned code = 0x80;
  for (const char* pair : kPairs) {
    // 16-bit keys 0180 to 01FF, low byte first or high byte first as the unit is read.
    if (unit.bytes == 1) {
      std::snprintf(key, sizeof key, "%02X=", code);
    } else if (unit.bigEndian) {
      std::snprintf(key, sizeof key, "01%02X=", code);
    } else {
      std::snprintf(key, sizeof key, "%02X01=", code);
    }
    lines += key + std::string(pair) + "\n";
    ++code;
  }
  return lines;
}

GivenTable table(const std::string& lines) {
  GivenTable given;
  given.bytes = lines;
  given.parsed = parseTable(lines).value();
  return given;
}

std::vector<Search> spellingsOf(const std::string& text, UnitLayout unit,
                                const std::string& lines) {
  SearchRequest request;
  request.text = text;
  request.unit = unit;
  const GivenTable given = table(lines);
  request.words = tableWords(given, text, unit);
  Notices notices;
  return compileSpellings(request, notices).value();
}

Search anyOrder(const std::string& text, UnitLayout unit) {
  SearchRequest request;
  request.text = text;
  request.unit = unit;
  request.anyOrder = true;
  Notices notices;
  return compileSearch(request, notices).value();
}

// The starts where any of `spellings` matches in the buffer, each spelling scanned alone by the
// kernel of one search (held against the reference in tests/scan_test.cpp).
std::uint64_t unionCount(const std::vector<Search>& spellings) {
  const std::vector<std::uint8_t>& data = romLike();
  std::set<std::size_t> starts;
  for (const Search& spelling : spellings) {
    const ScanPattern pattern = makeScanPattern(spelling);
    for (std::size_t from = 0;;) {
      std::uint64_t remaining = 1;
      const auto found = scanBlock(pattern, data.data() + from, data.size() - from, remaining);
      if (!found) break;
      starts.insert(from + *found);
      from += *found + 1;
    }
  }
  return starts.size();
}

std::uint64_t referenceCount(const Search& search) {
  const std::vector<std::uint8_t>& data = romLike();
  std::uint64_t remaining = ~std::uint64_t{0};
  scanReference(search, data.data(), data.size(), remaining);
  return ~std::uint64_t{0} - remaining;
}

// Asks for the hit after the last one, so that the whole buffer is scanned and the answer must be
// none with exactly 1 left.
void runSet(benchmark::State& state, const ScanImplementation* implementation,
            const ScanSet* set, std::uint64_t count) {
  const std::vector<std::uint8_t>& data = romLike();
  for (auto _ : state) {
    std::uint64_t remaining = count + 1;
    const auto found =
        scanSetWith(*implementation, *set, data.data(), data.size(), data.size(), remaining);
    if (found || remaining != 1) {
      state.SkipWithError("wrong answer");
      break;
    }
  }
  state.counters["spellings"] = static_cast<double>(set->patterns.size());
  state.counters["nodes"] = static_cast<double>(set->nodes.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

struct SetCase {
  const char* name;
  const char* text;
  UnitLayout unit;
  bool throughTable;
};

// One spelling, then the same words through the dictionary.
const SetCase kSetCases[] = {
    {"princess_alone", "princess", {}, false},
    {"princess_dte", "princess", {}, true},
    {"the_princess_alone", "the princess", {}, false},
    {"the_princess_dte", "the princess", {}, true},
    {"princess_alone_16le", "princess", {2, false}, false},
    {"princess_dte_16le", "princess", {2, false}, true},
    {"princess_alone_16be", "princess", {2, true}, false},
    {"princess_dte_16be", "princess", {2, true}, true},
};

struct AnyOrderCase {
  const char* name;
  const char* text;
  bool anyOrder;
  UnitLayout unit;
};

// "-anyorder" against a plain word of the same length, 15 and 6 characters.
const AnyOrderCase kAnyOrderCases[] = {
    {"word15", "thequickbrownfo", false, {}},
    {"anyorder15", "KONAMI INDUSTRY", true, {}},
    {"word6", "banana", false, {}},
    {"anyorder6", "banana", true, {}},
    {"word15_16le", "thequickbrownfo", false, {2, false}},
    {"anyorder15_16le", "KONAMI INDUSTRY", true, {2, false}},
};

void runOne(benchmark::State& state, const ScanImplementation* implementation,
            const ScanPattern* pattern, std::uint64_t count) {
  const std::vector<std::uint8_t>& data = romLike();
  for (auto _ : state) {
    std::uint64_t remaining = count + 1;
    const auto found =
        scanBlockWith(*implementation, *pattern, data.data(), data.size(), remaining);
    if (found || remaining != 1) {
      state.SkipWithError("wrong answer");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

// A table of 16 MiB such as a big script's: the dictionary above, then entries of 4 to 12 random
// lower-case letters under keys of 2 or 3 bytes; or, at worst, entries every one of which can
// spell a part of "princess" (its pairs and triples under keys of 3 bytes), so that the search
// meets the limit of spellings.
GivenTable bigTable(bool worst) {
  std::mt19937_64 random(kSeed);
  std::string lines = worst ? "" : dictionary({});
  char key[16];
  const std::string word = "princess";
  while (lines.size() < (std::size_t{16} << 20) - 64) {
    const bool three = worst || random() % 2 != 0;
    std::snprintf(key, sizeof key, three ? "%06X=" : "%04X=",
                  static_cast<unsigned>(random() & (three ? 0xFFFFFF : 0xFFFF)));
    std::string text;
    if (worst) {
      text = word.substr(random() % 6, 2 + random() % 2);
    } else {
      // Four letters or more: a table holds each pair once, and those of the word are above.
      for (std::size_t n = 4 + random() % 9; n > 0; --n) {
        text += static_cast<char>('a' + random() % 26);
      }
    }
    lines += key + text + "\n";
  }
  return table(lines);
}

// tableWords and compileSpellings for "princess" through the table: what the run adds to the
// search through a table, beside reading the table (parseTable) that it does anyway.
void compileThroughBigTable(benchmark::State& state, bool worst) {
  const GivenTable given = bigTable(worst);
  std::size_t spellings = 0;
  bool refused = false;
  for (auto _ : state) {
    SearchRequest request;
    request.text = "princess";
    request.words = tableWords(given, request.text, request.unit);
    Notices notices;
    auto compiled = compileSpellings(request, notices);
    refused = !compiled.ok();
    if (compiled.ok()) spellings = compiled.value().size();
    benchmark::DoNotOptimize(compiled);
  }
  if (refused != worst || (!worst && spellings != 34)) state.SkipWithError("wrong spellings");
  state.counters["lines"] = static_cast<double>(given.parsed.lines.size());
  state.counters["spellings"] = static_cast<double>(spellings);
}

void parseBigTable(benchmark::State& state) {
  const GivenTable given = bigTable(false);
  for (auto _ : state) {
    auto parsed = parseTable(given.bytes);
    benchmark::DoNotOptimize(parsed);
  }
}

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) {
  using namespace quorvel;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // The sets live as long as the benchmarks that point at them.
  static std::vector<ScanSet> sets;
  static std::vector<ScanPattern> patterns;
  sets.reserve(std::size(kSetCases));
  patterns.reserve(std::size(kAnyOrderCases));
  for (const SetCase& c : kSetCases) {
    const std::vector<Search> spellings =
        spellingsOf(c.text, c.unit, c.throughTable ? dictionary(c.unit) : "");
    const std::uint64_t count = unionCount(spellings);
    sets.emplace_back(spellings);
    for (const ScanImplementation& implementation : scanImplementations()) {
      benchmark::RegisterBenchmark((std::string(implementation.name) + "/" + c.name).c_str(),
                                   runSet, &implementation, &sets.back(), count);
    }
  }
  for (const AnyOrderCase& c : kAnyOrderCases) {
    const Search search = c.anyOrder ? anyOrder(c.text, c.unit) : wordSearch(c.text, c.unit);
    const std::uint64_t count = referenceCount(search);
    patterns.push_back(makeScanPattern(search));
    for (const ScanImplementation& implementation : scanImplementations()) {
      benchmark::RegisterBenchmark((std::string(implementation.name) + "/" + c.name).c_str(),
                                   runOne, &implementation, &patterns.back(), count);
    }
  }
  benchmark::RegisterBenchmark("compile/princess_through_16MiB_table", compileThroughBigTable,
                               false)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("compile/princess_past_the_limit_16MiB_table",
                               compileThroughBigTable, true)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("parse/16MiB_table", parseBigTable)->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
