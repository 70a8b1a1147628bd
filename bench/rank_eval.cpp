// Measures how often the text score puts text first: every hit of many short words in the
// fixtures of rankfixtures.h, English words in eight encodings (in ROM-like filler, then in the
// same with letter soup) and kana words in three 8-bit fonts, searched, scanned and scored by the
// tool's own code as "-rank" does; prints per encoding how often the first hit in file order is
// text and how often the best-scored is, and fails when the best is text for fewer words than
// kMinimumBestIsText (English), kMinimumSoupBestIsText (amid soup) or kMinimumKanaBestIsText
// (kana).
// `rank_eval [SEED] [--failures] [--kana]`, --kana for the kana words alone.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "rank/score.h"
#include "rankfixtures.h"
#include "rankharness.h"
#include "search/compile.h"

namespace quorvel {
namespace {

constexpr std::size_t kFixtureSize = std::size_t{2} << 20;

// The share of words whose best-ranked hit must be text, in percent: on seeds 1 to 4 it is
// 98.4 % (bench/README.md, "Ranking"), 98.2 % before the letter pairs; a change to the score that
// costs more than a few words of 4688 fails the run.
constexpr double kMinimumBestIsText = 98.2;
// The same for the kana words, and for the English words amid letter soup (98.4 % on seeds 1 to
// 4, 92.7 % on seed 1 before the letter pairs and the soup's debit).
constexpr double kMinimumKanaBestIsText = 97.0;
constexpr double kMinimumSoupBestIsText = 98.0;
constexpr std::size_t kRegionCount = 5;

// Words the script does not hold, to show what noise alone scores.
constexpr const char* kAbsentWords[] = {"zebra",  "quartz", "plumb", "vexing", "jumpy",  "knack",
                                        "dwarf",  "glyph",  "crypt", "fjord",  "waltz",  "banjo",
                                        "cobalt", "yacht",  "whisk", "squid",  "kayak",  "orbit",
                                        "pixel",  "tango",  "ultra", "vapor",  "wizard", "juicy"};

enum class Form { kLower, kUpper, kCapital };
constexpr const char* kFormNames[] = {"lower", "UPPER", "Capital"};

// A search as the user types it: "sword", "SWORD", or "*word" with AutoCaps S.
struct Query {
  std::string text;
  Form form = Form::kLower;
  char caps = 0;
};

bool allLower(std::string_view word) {
  return std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

bool allUpper(std::string_view word) {
  return std::all_of(word.begin(), word.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// Lower and upper case as typed; any other form is taken for a capitalised word.
Query queryFor(const std::string& word) {
  if (allLower(word)) return {word, Form::kLower, 0};
  if (allUpper(word)) return {word, Form::kUpper, 0};
  std::string text = word;
  text[0] = '*';
  return {text, Form::kCapital, word[0]};
}

// The distinct words of 4 to 6 letters in the script, in the form each occurs: all lower case,
// all upper case or capitalised (others are left out).
std::vector<Query> scriptQueries() {
  std::set<std::string> words;
  const std::string_view script = rankScript();
  for (std::size_t i = 0; i < script.size();) {
    std::size_t end = i;
    while (end < script.size() && std::isalpha(static_cast<unsigned char>(script[end]))) ++end;
    const std::string word(script.substr(i, end - i));
    const bool capital = !word.empty() && allUpper(word.substr(0, 1)) && allLower(word.substr(1));
    if (word.size() >= 4 && word.size() <= 6 && (capital || allLower(word) || allUpper(word))) {
      words.insert(word);
    }
    i = end == i ? i + 1 : end;
  }
  std::vector<Query> queries;
  for (const std::string& word : words) queries.push_back(queryFor(word));
  return queries;
}

bool scriptHolds(const char* word) {
  std::string script(rankScript());
  for (char& c : script) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return script.find(word) != std::string::npos;
}

// The absent words in each of the three forms.
std::vector<Query> absentQueries() {
  std::vector<Query> queries;
  for (const char* word : kAbsentWords) {
    if (scriptHolds(word)) continue;
    std::string upper = word, capital = word;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    capital[0] = upper[0];
    for (const std::string& form : {std::string(word), upper, capital}) {
      queries.push_back(queryFor(form));
    }
  }
  return queries;
}

// The search the tool compiles for a query in the unit of `encoding`.
Search searchFor(const Query& query, const TextEncoding& encoding) {
  SearchRequest request;
  request.text = query.text;
  request.unit = UnitLayout{encoding.unitBytes, encoding.bigEndian};
  if (query.caps != 0) request.autoCaps = query.caps;
  Notices notices;
  auto compiled = compileSearch(request, notices);
  if (!compiled.ok()) std::abort();  // every query is a plain word
  return std::move(compiled).value();
}

// A hit is text when it starts on a character of an inserted run and the run holds the word
// there, letter case aside, the capital under the wildcard included; without `capitalToo`, when
// the run holds the letters after the wildcard there.
bool isText(const RankFixture& fixture, std::size_t width, const Query& query, std::size_t s,
            bool capitalToo = true) {
  for (const TextRegion& region : fixture.regions) {
    if (s < region.begin || (s - region.begin) % width != 0) continue;
    const std::size_t index = (s - region.begin) / width;
    if (index + query.text.size() > region.text.size()) continue;
    bool same = true;
    for (std::size_t k = 0; k < query.text.size() && same; ++k) {
      if (query.text[k] == '*' && !capitalToo) continue;
      const char want = query.text[k] == '*' ? query.caps : query.text[k];
      same = std::tolower(static_cast<unsigned char>(region.text[index + k])) ==
             std::tolower(static_cast<unsigned char>(want));
    }
    if (same) return true;
  }
  return false;
}

// Whether the hit at `s` starts inside an inserted run, where the word is or not.
bool inText(const RankFixture& fixture, std::size_t width, std::size_t s) {
  for (const TextRegion& region : fixture.regions) {
    if (s >= region.begin && s < region.begin + region.text.size() * width) return true;
  }
  return false;
}

// One line for the best hit, which is not text, and one for the first hit that is: what each
// reads as under its own table (undecoded units as dots) and its score. CAPS marks a best hit on
// the searched letters under another capital, TEXT one elsewhere in the inserted text.
void printMiss(const RankFixture& fixture, const Search& search, const Query& query,
               const char* encodingName, const std::vector<std::size_t>& hits,
               const std::vector<std::int32_t>& scores, const std::vector<bool>& text,
               std::size_t bestHit) {
  const std::size_t width = search.unit.bytes;
  const std::size_t s = hits[bestHit];
  const char* where = isText(fixture, width, query, s, false) ? "CAPS"
                      : inText(fixture, width, s)             ? "TEXT"
                                                              : "best";
  std::printf("miss %-16s %-8s %s 0x%06zX %5d \"%s\"\n", encodingName, query.text.c_str(), where, s,
              scores[bestHit], preview(search, fixture.bytes, s).c_str());
  const auto t = static_cast<std::size_t>(std::find(text.begin(), text.end(), true) - text.begin());
  std::printf("     %-16s %-8s text 0x%06zX %5d \"%s\"\n", "", "", hits[t], scores[t],
              preview(search, fixture.bytes, hits[t]).c_str());
}

Outcome evaluate(const RankFixture& fixture, const TextEncoding& encoding, const Query& query,
                 bool showFailures) {
  const Search search = searchFor(query, encoding);
  const std::size_t width = search.unit.bytes;
  HitTruth truth;
  truth.hits = hitsOf(search, fixture.bytes);
  for (const std::size_t s : truth.hits) truth.text.push_back(isText(fixture, width, query, s));
  truth.inText = [&](std::size_t s) { return inText(fixture, width, s); };
  truth.otherCapital = [&](std::size_t s) { return isText(fixture, width, query, s, false); };
  return measure(search, fixture.bytes, truth,
                 [&](const std::vector<std::int32_t>& scores, std::size_t bestHit) {
                   if (showFailures) {
                     printMiss(fixture, search, query, encoding.name, truth.hits, scores,
                               truth.text, bestHit);
                   }
                 });
}

// Every word of the script and every absent word in a fixture of each encoding made by `make`:
// prints a row for each encoding and one for each form, and returns the count over all.
template <class MakeFixture>
Tally evaluateAll(const std::vector<Query>& present, const std::vector<Query>& absent,
                  std::span<const TextEncoding> encodings, std::uint64_t seed, bool showFailures,
                  MakeFixture make) {
  std::printf(
      "| encoding | form | words | hits | first hit is text | best hit is text | absent: best > 0 "
      "|\n");
  std::printf("| --- | --- | ---: | ---: | ---: | ---: | ---: |\n");
  Tally total;
  Tally byForm[3];
  for (std::size_t e = 0; e < encodings.size(); ++e) {
    const RankFixture fixture = make(encodings[e], seed * 100 + e, kFixtureSize, kRegionCount);
    Tally forms[3];
    for (const Query& q : present) {
      forms[static_cast<int>(q.form)].add(evaluate(fixture, encodings[e], q, showFailures), false);
    }
    for (const Query& q : absent) {
      forms[static_cast<int>(q.form)].add(evaluate(fixture, encodings[e], q, false), true);
    }
    Tally all;
    for (int f = 0; f < 3; ++f) {
      all.add(forms[f]);
      byForm[f].add(forms[f]);
    }
    printRow(encodings[e].name, "all", all);
    total.add(all);
  }
  for (int f = 0; f < 3; ++f) printRow("every encoding", kFormNames[f], byForm[f]);
  printRow("**total**", "all", total);
  return total;
}

// "words whose first hit is noise: ..." for `total`.
void printSummary(const Tally& total) {
  std::printf(
      "\nwords whose first hit is noise: %zu; first hit text but best not: %zu; best text hit "
      "scores above 0: %zu of %zu; best hit elsewhere in the text: %zu, %zu of them on the "
      "letters under another capital\n",
      total.noiseFirst, total.firstTextBestNot, total.textAboveZero,
      total.bestText[chosenWindow()], total.bestInOtherText, total.bestOtherCapital);
}

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) {
  using namespace quorvel;
  std::uint64_t seed = 1;
  bool showFailures = false, kanaOnly = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--failures") == 0) {
      showFailures = true;
    } else if (std::strcmp(argv[i], "--kana") == 0) {
      kanaOnly = true;
    } else {
      seed = std::strtoull(argv[i], nullptr, 0);
    }
  }
  const std::vector<Query> present = scriptQueries();
  const std::vector<Query> absent = absentQueries();
  std::printf(
      "rank_eval: seed %llu, %zu KiB fixtures, %zu runs of the script each; %zu words "
      "of the script, %zu absent ones (3 forms each); window %zu + %zu units\n\n",
      static_cast<unsigned long long>(seed), kFixtureSize >> 10, kRegionCount, present.size(),
      absent.size() / 3, kScoreUnitsBefore, kScoreUnitsAfter);
  const std::span<const TextEncoding> encodings =
      kanaOnly ? std::span<const TextEncoding>() : textEncodings();
  const Tally total =
      evaluateAll(present, absent, encodings, seed, showFailures, makeRankFixture);

  std::printf("\nbest hit is text, by window (units before + after):\n\n| window |");
  for (const Window& w : kWindows) std::printf(" %zu + %zu |", w.before, w.after);
  std::printf("\n| --- |");
  for (std::size_t w = 0; w < kWindowCount; ++w) std::printf(" ---: |");
  std::printf("\n| of %zu words |", total.words);
  for (std::size_t w = 0; w < kWindowCount; ++w)
    std::printf(" %zu (%.1f %%) |", total.bestText[w], percent(total.bestText[w], total.words));
  std::printf("\n");
  printSummary(total);

  std::printf(
      "\nthe same words amid letter soup (tile-like data on 4 to 8 codes of the letters, in the "
      "filler and beside each run of the script):\n\n");
  const Tally soup = evaluateAll(present, absent, encodings, seed, showFailures, makeSoupFixture);
  printSummary(soup);

  std::printf(
      "\nkana words of 2 to 5 characters, searched with -phrase and the alphabet of their "
      "script:\n\n");
  std::printf(
      "| encoding | form | words | hits | first hit is text | best hit is text | absent: best > 0 "
      "|\n");
  std::printf("| --- | --- | ---: | ---: | ---: | ---: | ---: |\n");
  const Tally kana = evaluateKana(seed, kFixtureSize, showFailures);
  printRow("**kana total**", "kana", kana);

  int status = 0;
  const double best = percent(total.bestText[chosenWindow()], total.words);
  if (!kanaOnly && best < kMinimumBestIsText) {
    std::printf("\nFAILED: the best hit is text for %.1f %% of the words, below %.1f %%\n", best,
                kMinimumBestIsText);
    status = 1;
  }
  const double bestSoup = percent(soup.bestText[chosenWindow()], soup.words);
  if (!kanaOnly && bestSoup < kMinimumSoupBestIsText) {
    std::printf(
        "\nFAILED: amid letter soup the best hit is text for %.1f %% of the words, below %.1f %%\n",
        bestSoup, kMinimumSoupBestIsText);
    status = 1;
  }
  const double bestKana = percent(kana.bestText[chosenWindow()], kana.words);
  if (bestKana < kMinimumKanaBestIsText) {
    std::printf("\nFAILED: the best hit is text for %.1f %% of the kana words, below %.1f %%\n",
                bestKana, kMinimumKanaBestIsText);
    status = 1;
  }
  return status;
}
