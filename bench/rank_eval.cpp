// Measures how often the text score puts text first: every hit of many short words in the
// fixtures of rankfixtures.h, found by a plain relative search and scored by textScore; prints
// per encoding how often the first hit in file order is text and how often the best-scored is.
// `rank_eval [SEED] [--failures]`.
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

#include "rankfixtures.h"
#include "score.h"

namespace quorvel {
namespace {

constexpr std::size_t kFixtureSize = std::size_t{2} << 20;
constexpr std::size_t kRegionCount = 5;

// The windows compared, as units before and after the hit; score.h's is among them.
struct Window {
  std::size_t before;
  std::size_t after;
};
constexpr Window kWindows[] = {{8, 8}, {16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}};
constexpr std::size_t kWindowCount = std::size(kWindows);

std::size_t chosenWindow() {
  for (std::size_t w = 0; w < kWindowCount; ++w) {
    if (kWindows[w].before == kScoreUnitsBefore && kWindows[w].after == kScoreUnitsAfter) return w;
  }
  std::abort();  // score.h's window is among those compared
}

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

// The fixture as units: unit(i) is the unit that starts at byte i, so that 16-bit text is found
// at either parity.
struct Units {
  std::vector<std::uint32_t> at;
  std::size_t width = 1;
  std::uint32_t mask = 0xFF;
};

Units unitsOf(const RankFixture& fixture, const TextEncoding& encoding) {
  Units units;
  units.width = encoding.unitBytes;
  units.mask = units.width == 1 ? 0xFF : 0xFFFF;
  const std::vector<std::uint8_t>& b = fixture.bytes;
  for (std::size_t i = 0; i + units.width <= b.size(); ++i) {
    if (units.width == 1) {
      units.at.push_back(b[i]);
    } else {
      units.at.push_back(encoding.bigEndian ? b[i] << 8 | b[i + 1] : b[i + 1] << 8 | b[i]);
    }
  }
  return units;
}

// Every start where the units' differences equal the differences of the query's neighbouring
// characters (no wildcard in the pair), in full integer width.
std::vector<std::size_t> relativeHits(const Units& units, const std::string& text) {
  struct Pair {
    std::size_t k;
    int difference;
  };
  std::vector<Pair> pairs;
  for (std::size_t k = 0; k + 1 < text.size(); ++k) {
    if (text[k] != '*' && text[k + 1] != '*') pairs.push_back({k, text[k + 1] - text[k]});
  }
  std::vector<std::size_t> hits;
  const std::size_t span = (text.size() - 1) * units.width;
  for (std::size_t s = 0; s + span < units.at.size(); ++s) {
    bool match = true;
    for (const Pair& p : pairs) {
      const std::size_t at = s + p.k * units.width;
      if (static_cast<int>(units.at[at + units.width]) - static_cast<int>(units.at[at]) !=
          p.difference) {
        match = false;
        break;
      }
    }
    if (match) hits.push_back(s);
  }
  return hits;
}

// The table the hit at `s` implies: the searched case from its first letter, and with AutoCaps
// the capitals from the unit under the wildcard.
struct Implied {
  std::uint32_t base = 0;  // the code of 'a' or 'A', the searched case
  Glyph::Kind kind = Glyph::Kind::kLower;
  bool caps = false;
  std::uint32_t capsBase = 0;  // the code of 'A', with AutoCaps
};

Implied impliedAt(const Units& units, const Query& query, std::size_t s) {
  const std::size_t ref = query.text.find_first_not_of('*');
  const char c = query.text[ref];
  const bool upper = std::isupper(static_cast<unsigned char>(c));
  Implied implied;
  implied.kind = upper ? Glyph::Kind::kUpper : Glyph::Kind::kLower;
  implied.base = (units.at[s + ref * units.width] - (c - (upper ? 'A' : 'a'))) & units.mask;
  if (query.caps != 0) {
    implied.caps = true;
    implied.capsBase = (units.at[s] - (query.caps - 'A')) & units.mask;
  }
  return implied;
}

Glyph decode(const Units& units, const Implied& implied, std::uint32_t code) {
  Glyph glyph;
  glyph.code = code;
  const std::uint32_t index = (code - implied.base) & units.mask;
  const std::uint32_t capsIndex = (code - implied.capsBase) & units.mask;
  if (index < 26) {
    glyph.kind = implied.kind;
    glyph.ch = (implied.kind == Glyph::Kind::kUpper ? U'A' : U'a') + index;
  } else if (implied.caps && capsIndex < 26) {
    glyph.kind = Glyph::Kind::kUpper;
    glyph.ch = U'A' + capsIndex;
  }
  return glyph;
}

// The window of `window` around the hit at `s`, decoded; sets the hit's place inside it.
void windowAt(const Units& units, const Implied& implied, std::size_t s, std::size_t length,
              const Window& window, std::vector<Glyph>& glyphs, std::size_t& hitBegin) {
  glyphs.clear();
  const std::size_t before = std::min(window.before, s / units.width);
  hitBegin = before;
  const std::size_t first = s - before * units.width;
  for (std::size_t j = 0; j < before + length + window.after; ++j) {
    const std::size_t at = first + j * units.width;
    if (at >= units.at.size()) break;
    glyphs.push_back(decode(units, implied, units.at[at]));
  }
}

// A hit is text when it starts on a character of an inserted run and the run holds the word
// there, letter case aside, the capital under the wildcard included; without `capitalToo`, when
// the run holds the letters after the wildcard there.
bool isText(const RankFixture& fixture, const Units& units, const Query& query, std::size_t s,
            bool capitalToo = true) {
  for (const TextRegion& region : fixture.regions) {
    if (s < region.begin || (s - region.begin) % units.width != 0) continue;
    const std::size_t index = (s - region.begin) / units.width;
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
bool inText(const RankFixture& fixture, const Units& units, std::size_t s) {
  for (const TextRegion& region : fixture.regions) {
    if (s >= region.begin && s < region.begin + region.text.size() * units.width) return true;
  }
  return false;
}

std::string preview(const std::vector<Glyph>& glyphs) {
  std::string out;
  for (const Glyph& g : glyphs) {
    out += g.kind == Glyph::Kind::kUnknown ? '.' : static_cast<char>(g.ch);
  }
  return out;
}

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

// The window of the hit at `s` under the window width `window`, decoded, and its score.
std::int32_t scoreAt(const Units& units, const Query& query, std::size_t s, const Window& window,
                     std::vector<Glyph>& glyphs) {
  std::size_t hitBegin = 0;
  windowAt(units, impliedAt(units, query, s), s, query.text.size(), window, glyphs, hitBegin);
  return textScore(glyphs, hitBegin, hitBegin + query.text.size());
}

// One line for the best hit, which is not text, and one for the first hit that is: what each
// reads as under its own table (undecoded units as dots) and its score. CAPS marks a best hit on
// the searched letters under another capital, TEXT one elsewhere in the inserted text.
void printMiss(const RankFixture& fixture, const Units& units, const Query& query,
               const char* encodingName, const std::vector<std::size_t>& hits,
               const std::vector<bool>& text, std::size_t bestHit) {
  const Window& window = kWindows[chosenWindow()];
  std::vector<Glyph> glyphs;
  const std::size_t s = hits[bestHit];
  const char* where = isText(fixture, units, query, s, false) ? "CAPS"
                      : inText(fixture, units, s)             ? "TEXT"
                                                              : "best";
  const std::int32_t best = scoreAt(units, query, s, window, glyphs);
  std::printf("miss %-16s %-8s %s 0x%06zX %5d \"%s\"\n", encodingName, query.text.c_str(), where, s,
              best, preview(glyphs).c_str());
  const auto firstText = std::find(text.begin(), text.end(), true);
  const std::size_t t = hits[static_cast<std::size_t>(firstText - text.begin())];
  const std::int32_t score = scoreAt(units, query, t, window, glyphs);
  std::printf("     %-16s %-8s text 0x%06zX %5d \"%s\"\n", "", "", t, score,
              preview(glyphs).c_str());
}

Outcome evaluate(const RankFixture& fixture, const Units& units, const Query& query,
                 bool showFailures, const char* encodingName) {
  Outcome outcome;
  const std::vector<std::size_t> hits = relativeHits(units, query.text);
  outcome.hits = hits.size();
  if (hits.empty()) return outcome;
  std::vector<bool> text(hits.size());
  for (std::size_t h = 0; h < hits.size(); ++h) {
    text[h] = isText(fixture, units, query, hits[h]);
    outcome.textInFile = outcome.textInFile || text[h];
  }
  outcome.firstIsText = text[0];
  std::vector<Glyph> glyphs;
  for (std::size_t w = 0; w < kWindowCount; ++w) {
    std::int32_t best = INT32_MIN;
    std::size_t bestHit = 0;
    for (std::size_t h = 0; h < hits.size(); ++h) {
      const std::int32_t score = scoreAt(units, query, hits[h], kWindows[w], glyphs);
      if (score > best) {
        best = score;
        bestHit = h;
      }
    }
    outcome.bestIsText[w] = text[bestHit];
    outcome.bestAboveZero[w] = best > 0;
    if (w == chosenWindow() && !text[bestHit]) {
      outcome.bestInOtherText = inText(fixture, units, hits[bestHit]);
      outcome.bestOtherCapital = isText(fixture, units, query, hits[bestHit], false);
      if (showFailures && outcome.textInFile) {
        printMiss(fixture, units, query, encodingName, hits, text, bestHit);
      }
    }
  }
  return outcome;
}

// Counts over a set of queries.
struct Tally {
  std::size_t words = 0;  // with text in the file
  std::size_t firstText = 0;
  std::size_t bestText[kWindowCount] = {};
  std::size_t noiseFirst = 0;  // words whose first hit is noise
  std::size_t hits = 0;
  std::size_t absent = 0;  // absent words with a hit
  std::size_t absentAboveZero = 0;
  std::size_t textAboveZero = 0;
  std::size_t bestInOtherText = 0;
  std::size_t bestOtherCapital = 0;

  void add(const Outcome& o, bool absentWord) {
    hits += o.hits;
    if (absentWord) {
      if (o.hits > 0) ++absent;
      if (o.hits > 0 && o.bestAboveZero[chosenWindow()]) ++absentAboveZero;
      return;
    }
    if (!o.textInFile) return;
    ++words;
    firstText += o.firstIsText;
    noiseFirst += !o.firstIsText;
    for (std::size_t w = 0; w < kWindowCount; ++w) bestText[w] += o.bestIsText[w];
    textAboveZero += o.bestAboveZero[chosenWindow()] && o.bestIsText[chosenWindow()];
    bestInOtherText += o.bestInOtherText;
    bestOtherCapital += o.bestOtherCapital;
  }
  void add(const Tally& t) {
    words += t.words;
    firstText += t.firstText;
    noiseFirst += t.noiseFirst;
    hits += t.hits;
    absent += t.absent;
    absentAboveZero += t.absentAboveZero;
    textAboveZero += t.textAboveZero;
    bestInOtherText += t.bestInOtherText;
    bestOtherCapital += t.bestOtherCapital;
    for (std::size_t w = 0; w < kWindowCount; ++w) bestText[w] += t.bestText[w];
  }
};

double percent(std::size_t part, std::size_t whole) {
  return whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

void printRow(const char* name, const char* form, const Tally& t) {
  const std::size_t w = chosenWindow();
  std::printf("| %s | %s | %zu | %zu | %zu (%.1f %%) | %zu (%.1f %%) | %zu / %zu |\n", name, form,
              t.words, t.hits, t.firstText, percent(t.firstText, t.words), t.bestText[w],
              percent(t.bestText[w], t.words), t.absentAboveZero, t.absent);
}

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) {
  using namespace quorvel;
  std::uint64_t seed = 1;
  bool showFailures = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--failures") == 0) {
      showFailures = true;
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
  std::printf(
      "| encoding | form | words | hits | first hit is text | best hit is text | absent: best > 0 "
      "|\n");
  std::printf("| --- | --- | ---: | ---: | ---: | ---: | ---: |\n");
  Tally total;
  Tally byForm[3];
  const std::span<const TextEncoding> encodings = textEncodings();
  for (std::size_t e = 0; e < encodings.size(); ++e) {
    const RankFixture fixture =
        makeRankFixture(encodings[e], seed * 100 + e, kFixtureSize, kRegionCount);
    const Units units = unitsOf(fixture, encodings[e]);
    Tally forms[3];
    for (const Query& q : present) {
      forms[static_cast<int>(q.form)].add(
          evaluate(fixture, units, q, showFailures, encodings[e].name), false);
    }
    for (const Query& q : absent) {
      forms[static_cast<int>(q.form)].add(evaluate(fixture, units, q, false, encodings[e].name),
                                          true);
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

  std::printf("\nbest hit is text, by window (units before + after):\n\n| window |");
  for (const Window& w : kWindows) std::printf(" %zu + %zu |", w.before, w.after);
  std::printf("\n| --- |");
  for (std::size_t w = 0; w < kWindowCount; ++w) std::printf(" ---: |");
  std::printf("\n| of %zu words |", total.words);
  for (std::size_t w = 0; w < kWindowCount; ++w)
    std::printf(" %zu (%.1f %%) |", total.bestText[w], percent(total.bestText[w], total.words));
  std::printf(
      "\n\nwords whose first hit is noise: %zu; best text hit scores above 0: %zu of %zu; "
      "best hit elsewhere in the text: %zu, %zu of them on the letters under another capital\n",
      total.noiseFirst, total.textAboveZero, total.bestText[chosenWindow()], total.bestInOtherText,
      total.bestOtherCapital);
  return 0;
}
