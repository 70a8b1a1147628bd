// The measure shared by the evaluations of the ranking.
#include "rankharness.h"

#include <algorithm>
#include <cstdlib>

#include "rank/score.h"
#include "scan/scan.h"
#include "search/implied.h"
#include "util/utf8.h"

namespace quorvel {
namespace {

// The hit at `s` as the scan hands it on: its bytes, and `context` bytes on either side where the
// fixture has them.
Occurrence occurrenceAt(const std::vector<std::uint8_t>& bytes, std::size_t s, std::size_t length,
                        std::size_t context) {
  Occurrence occurrence;
  occurrence.offset = s;
  const std::uint8_t* at = bytes.data() + s;
  occurrence.before.assign(at - std::min(s, context), at);
  occurrence.bytes.assign(at, at + length);
  const std::size_t after = std::min(bytes.size() - s - length, context);
  occurrence.after.assign(at + length, at + length + after);
  return occurrence;
}

}  // namespace

std::size_t chosenWindow() {
  for (std::size_t w = 0; w < kWindowCount; ++w) {
    if (kWindows[w].before == kScoreUnitsBefore && kWindows[w].after == kScoreUnitsAfter) return w;
  }
  std::abort();  // score.h's window is among those compared
}

std::vector<std::size_t> hitsOf(const Search& search, const std::vector<std::uint8_t>& bytes) {
  const ScanPattern pattern = makeScanPattern(search);
  std::vector<std::size_t> hits;
  for (std::size_t from = 0; from < bytes.size();) {
    std::uint64_t remaining = 1;
    const auto found = scanBlock(pattern, bytes.data() + from, bytes.size() - from, remaining);
    if (!found) break;
    hits.push_back(from + *found);
    from += *found + 1;
  }
  return hits;
}

std::string preview(const Search& search, const std::vector<std::uint8_t>& bytes, std::size_t s) {
  const std::size_t width = search.unit.bytes;
  const HitBasis basis = hitBasis(search, bytes.data() + s);
  const std::size_t first = s - std::min(s / width, kScoreUnitsBefore) * width;
  const std::size_t end =
      std::min(bytes.size(), s + (search.cells.size() + kScoreUnitsAfter) * width);
  std::string out;
  for (std::size_t at = first; at + width <= end; at += width) {
    const Glyph g = readCode(search, basis, unitAt(bytes.data() + at, search.unit));
    const bool shown = g.kind != Glyph::Kind::kUnknown && g.ch >= 0x20 && g.ch != 0x7F;
    appendUtf8(out, shown ? g.ch : U'.');
  }
  return out;
}

Outcome measure(const Search& search, const std::vector<std::uint8_t>& bytes, const HitTruth& truth,
                const std::function<void(const std::vector<std::int32_t>& scores,
                                         std::size_t bestHit)>& onMiss) {
  Outcome outcome;
  const std::vector<std::size_t>& hits = truth.hits;
  outcome.hits = hits.size();
  if (hits.empty()) return outcome;
  outcome.textInFile = std::find(truth.text.begin(), truth.text.end(), true) != truth.text.end();
  outcome.firstIsText = truth.text[0];
  const std::size_t length = search.cells.size() * search.unit.bytes;
  for (std::size_t w = 0; w < kWindowCount; ++w) {
    const ScoreWindow window{kWindows[w].before, kWindows[w].after};
    HitScorer scorer(search, window);
    const std::size_t context = scoreContextBytes(search.unit, window);
    std::vector<std::int32_t> scores(hits.size());
    std::size_t bestHit = 0;
    for (std::size_t h = 0; h < hits.size(); ++h) {
      scores[h] = scorer.score(occurrenceAt(bytes, hits[h], length, context));
      if (scores[h] > scores[bestHit]) bestHit = h;  // ties to the earlier offset, as -rank does
    }
    outcome.bestIsText[w] = truth.text[bestHit];
    outcome.bestAboveZero[w] = scores[bestHit] > 0;
    if (w == chosenWindow() && !truth.text[bestHit]) {
      outcome.bestInOtherText = truth.inText(hits[bestHit]);
      outcome.bestOtherCapital = truth.otherCapital(hits[bestHit]);
      if (outcome.textInFile) onMiss(scores, bestHit);
    }
  }
  return outcome;
}

void Tally::add(const Outcome& o, bool absentWord) {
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
  firstTextBestNot += o.firstIsText && !o.bestIsText[chosenWindow()];
  for (std::size_t w = 0; w < kWindowCount; ++w) bestText[w] += o.bestIsText[w];
  textAboveZero += o.bestAboveZero[chosenWindow()] && o.bestIsText[chosenWindow()];
  bestInOtherText += o.bestInOtherText;
  bestOtherCapital += o.bestOtherCapital;
}

void Tally::add(const Tally& t) {
  words += t.words;
  firstText += t.firstText;
  noiseFirst += t.noiseFirst;
  firstTextBestNot += t.firstTextBestNot;
  hits += t.hits;
  absent += t.absent;
  absentAboveZero += t.absentAboveZero;
  textAboveZero += t.textAboveZero;
  bestInOtherText += t.bestInOtherText;
  bestOtherCapital += t.bestOtherCapital;
  for (std::size_t w = 0; w < kWindowCount; ++w) bestText[w] += t.bestText[w];
}

double percent(std::size_t part, std::size_t whole) {
  return whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

void printRow(const char* name, const char* form, const Tally& t) {
  const std::size_t w = chosenWindow();
  std::printf("| %s | %s | %zu | %zu | %zu (%.1f %%) | %zu (%.1f %%) | %zu / %zu |\n", name, form,
              t.words, t.hits, t.firstText, percent(t.firstText, t.words), t.bestText[w],
              percent(t.bestText[w], t.words), t.absentAboveZero, t.absent);
}

}  // namespace quorvel
