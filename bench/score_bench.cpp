// The cost of the text score per hit, over windows of 64 units from the ASCII ranking fixture
// (half around lower-case words of its text, half in its filler) and over the window every hit
// of the "-all" benchmark has (a run of one code); beside it, for scale, the cost of decoding 64
// bytes into glyphs through a table, which the caller pays for every scored hit anyway. The
// score cases first check that every text window outscores every filler and run window.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "rank/score.h"
#include "rankfixtures.h"
#include "search/compile.h"

namespace quorvel {
namespace {

constexpr std::size_t kWindowUnits = 64;
constexpr std::size_t kHitBegin = 30;  // a 5-letter hit in the middle
constexpr std::size_t kHitEnd = 35;
constexpr std::size_t kWindowsEach = 2048;
constexpr std::uint64_t kSeed = 20270101;

// The table a hit on a lower-case ASCII word implies, for every byte.
std::array<Glyph, 256> lowerAsciiTable() {
  std::array<Glyph, 256> table{};
  for (unsigned code = 0; code < 256; ++code) {
    table[code].code = code;
    if (code >= 0x61 && code < 0x61 + 26) {
      table[code].kind = Glyph::Kind::kLower;
      table[code].ch = code;
    }
  }
  return table;
}

struct Windows {
  std::vector<std::uint8_t> bytes;  // kWindowUnits a window, the text ones first
  std::vector<Glyph> glyphs;        // the same, decoded
  std::size_t text = 0;             // how many windows are text
  std::size_t count() const { return bytes.size() / kWindowUnits; }
};

Windows makeWindows() {
  const RankFixture fixture = makeRankFixture(textEncodings()[0], kSeed, std::size_t{2} << 20, 5);
  const auto inText = [&](std::size_t at) {
    return std::any_of(fixture.regions.begin(), fixture.regions.end(), [&](const TextRegion& r) {
      return at + kWindowUnits > r.begin && at < r.begin + r.text.size();
    });
  };
  Windows windows;
  const auto add = [&](std::size_t at) {
    windows.bytes.insert(windows.bytes.end(), fixture.bytes.begin() + at,
                         fixture.bytes.begin() + at + kWindowUnits);
  };
  std::mt19937_64 random(kSeed);
  // Text: centred on a lower-case word of 5 letters or more, as a hit on it would be.
  while (windows.count() < kWindowsEach) {
    const TextRegion& region = fixture.regions[random() % fixture.regions.size()];
    const std::size_t at = kHitBegin + random() % (region.text.size() - kWindowUnits);
    const std::string_view word = std::string_view(region.text).substr(at, kHitEnd - kHitBegin);
    if (std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
      add(region.begin + at - kHitBegin);
    }
  }
  windows.text = kWindowsEach;
  while (windows.count() < 2 * kWindowsEach) {
    const std::size_t at = random() % (fixture.bytes.size() - kWindowUnits);
    if (!inText(at)) add(at);
  }
  const std::array<Glyph, 256> table = lowerAsciiTable();
  for (const std::uint8_t b : windows.bytes) windows.glyphs.push_back(table[b]);
  return windows;
}

const Windows& windows() {
  static const Windows made = makeWindows();
  return made;
}

// A run of the code 61, which reads aaaa: the window of every hit of "aaaaa" in a run of one
// byte, as in bench/README.md's "-all" benchmark.
const std::vector<Glyph>& runWindow() {
  static const std::vector<Glyph> run(kWindowUnits, lowerAsciiTable()[0x61]);
  return run;
}

std::int32_t scoreOf(std::span<const Glyph> window) {
  return textScore(window, kHitBegin, kHitEnd);
}

std::span<const Glyph> windowAt(const Windows& w, std::size_t k) {
  return std::span(w.glyphs).subspan(k * kWindowUnits, kWindowUnits);
}

// False, and the benchmark skipped, unless every text window outscores the rest.
bool textComesFirst(benchmark::State& state) {
  const Windows& w = windows();
  std::int32_t lowestText = INT32_MAX, highestOther = scoreOf(runWindow());
  for (std::size_t k = 0; k < w.count(); ++k) {
    const std::int32_t score = scoreOf(windowAt(w, k));
    if (k < w.text)
      lowestText = std::min(lowestText, score);
    else
      highestOther = std::max(highestOther, score);
  }
  if (lowestText > highestOther) return true;
  const std::string error =
      "a filler or run window scores as high as a text window: " + std::to_string(highestOther) +
      " against " + std::to_string(lowestText);
  state.SkipWithError(error.c_str());
  return false;
}

// The windows [first, last) of windows(): the text ones, the filler ones, or all.
void fixtureWindows(benchmark::State& state, bool text, bool filler) {
  if (!textComesFirst(state)) return;
  const Windows& w = windows();
  const std::size_t first = text ? 0 : w.text, last = filler ? w.count() : w.text;
  for (auto _ : state) {
    std::int64_t sum = 0;
    for (std::size_t k = first; k < last; ++k) sum += scoreOf(windowAt(w, k));
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * (last - first)));
}

void runOfOneCode(benchmark::State& state) {
  if (!textComesFirst(state)) return;
  const std::vector<Glyph>& run = runWindow();
  for (auto _ : state) {
    benchmark::DoNotOptimize(run.data());
    benchmark::DoNotOptimize(scoreOf(run));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// The windows as "-rank" scores those of a byte-wide search: their bytes, through the readings a
// hit of "hello" at ASCII codes makes.
void fixtureBytes(benchmark::State& state) {
  if (!textComesFirst(state)) return;
  const Windows& w = windows();
  const Search search = wordSearch("hello");
  ByteReadings<ScoreReading> readings(search, scoreReadingOf);
  const std::uint8_t hello[] = {'h', 'e', 'l', 'l', 'o'};
  readings.readWith(hitBasis(search, hello));
  for (std::size_t k = 0; k < w.count(); ++k) {
    const std::span<const std::uint8_t> bytes(w.bytes.data() + k * kWindowUnits, kWindowUnits);
    if (textScore(bytes, readings, kHitBegin, kHitEnd) != scoreOf(windowAt(w, k))) {
      state.SkipWithError("a window of bytes scores otherwise than its glyphs");
      return;
    }
  }
  for (auto _ : state) {
    std::int64_t sum = 0;
    for (std::size_t k = 0; k < w.count(); ++k) {
      const std::span<const std::uint8_t> bytes(w.bytes.data() + k * kWindowUnits, kWindowUnits);
      sum += textScore(bytes, readings, kHitBegin, kHitEnd);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * w.count()));
}

void decodeThroughTable(benchmark::State& state) {
  const Windows& w = windows();
  const std::array<Glyph, 256> table = lowerAsciiTable();
  std::vector<Glyph> glyphs(kWindowUnits);
  for (auto _ : state) {
    for (std::size_t k = 0; k < w.count(); ++k) {
      const std::uint8_t* bytes = w.bytes.data() + k * kWindowUnits;
      for (std::size_t i = 0; i < kWindowUnits; ++i) glyphs[i] = table[bytes[i]];
      benchmark::DoNotOptimize(glyphs.data());
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * w.count()));
}

BENCHMARK_CAPTURE(fixtureWindows, text_and_filler, true, true)
    ->Name("textScore/64_units_text_and_filler");
BENCHMARK_CAPTURE(fixtureWindows, text, true, false)->Name("textScore/64_units_text");
BENCHMARK_CAPTURE(fixtureWindows, filler, false, true)->Name("textScore/64_units_filler");
BENCHMARK(runOfOneCode)->Name("textScore/64_units_run_of_one_code");
BENCHMARK(fixtureBytes)->Name("textScore/64_bytes_text_and_filler");
BENCHMARK(decodeThroughTable)->Name("decode/64_units_through_a_table");

}  // namespace
}  // namespace quorvel

BENCHMARK_MAIN();
