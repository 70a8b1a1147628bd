// What the evaluations of the ranking share: the tool's own search, scan and scorer run over a
// fixture, the windows compared, and the counts they print.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "rank/rank.h"
#include "rom/romscan.h"
#include "search/search.h"

namespace quorvel {

// The windows compared, as units before and after the hit; score.h's is among them.
struct Window {
  std::size_t before;
  std::size_t after;
};
inline constexpr Window kWindows[] = {{8, 8}, {16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}};
inline constexpr std::size_t kWindowCount = std::size(kWindows);

// The index in kWindows of the window "-rank" scores.
std::size_t chosenWindow();

// Every hit of `search` in `bytes`, by the tool's scan.
std::vector<std::size_t> hitsOf(const Search& search, const std::vector<std::uint8_t>& bytes);

// The chosen window around the hit at `s` as the table it implies reads it, undecoded units as
// dots and characters outside ASCII as themselves.
std::string preview(const Search& search, const std::vector<std::uint8_t>& bytes, std::size_t s);

// What one query found in one fixture.
struct Outcome {
  bool textInFile = false;
  bool firstIsText = false;
  bool bestIsText[kWindowCount] = {};
  bool bestAboveZero[kWindowCount] = {};
  bool bestInOtherText = false;   // the best hit is not text but lies in an inserted run
  bool bestOtherCapital = false;  // ... where the letters are but under another capital
  std::size_t hits = 0;
};

// Which hits are text, and how a miss is told apart, for one query: `text[h]` for the h-th hit of
// `hits`; `inText` and `otherCapital` of a hit that is not text.
struct HitTruth {
  std::vector<std::size_t> hits;
  std::vector<bool> text;
  std::function<bool(std::size_t offset)> inText;
  std::function<bool(std::size_t offset)> otherCapital;
};

// Scores every hit under each window as "-rank" does and says whether the best is text; `onMiss`
// is called for a best hit of the chosen window that is not text, with the scores.
Outcome measure(const Search& search, const std::vector<std::uint8_t>& bytes, const HitTruth& truth,
                const std::function<void(const std::vector<std::int32_t>& scores,
                                         std::size_t bestHit)>& onMiss);

// Counts over a set of queries.
struct Tally {
  std::size_t words = 0;  // with text in the file
  std::size_t firstText = 0;
  std::size_t bestText[kWindowCount] = {};
  std::size_t noiseFirst = 0;  // words whose first hit is noise
  std::size_t firstTextBestNot = 0;  // words whose first hit is text and best is not
  std::size_t hits = 0;
  std::size_t absent = 0;  // absent words with a hit
  std::size_t absentAboveZero = 0;
  std::size_t textAboveZero = 0;
  std::size_t bestInOtherText = 0;
  std::size_t bestOtherCapital = 0;

  void add(const Outcome& o, bool absentWord);
  void add(const Tally& t);
};

double percent(std::size_t part, std::size_t whole);

// "| name | form | words | hits | first hit is text | best hit is text | absent: best > 0 |".
void printRow(const char* name, const char* form, const Tally& t);

}  // namespace quorvel

namespace quorvel {

// The kana words of 2 to 5 characters of the kana script, searched as a user would (the word as
// typed, "-phrase" and the alphabet of its script) in each kana fixture of `seed`: prints a row
// for each fixture and returns the count over all of them; with `showFailures`, a line for each
// miss.
Tally evaluateKana(std::uint64_t seed, std::size_t fixtureSize, bool showFailures);

}  // namespace quorvel
