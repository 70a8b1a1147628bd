// The kana half of rank_eval: the words of the kana script in fixtures stored as 8-bit Japanese
// games store kana, each searched with "-phrase" and the alphabet of its script.
#include <algorithm>
#include <set>
#include <string>
#include <variant>

#include "rankfixtures.h"
#include "rankharness.h"
#include "search/compile.h"
#include "util/utf8.h"

namespace quorvel {
namespace {

constexpr std::size_t kKanaRegions = 4;

std::string utf8(std::u32string_view text) {
  std::string bytes;
  for (const char32_t c : text) appendUtf8(bytes, c);
  return bytes;
}

bool isHiragana(char32_t c) { return (c >= U'ぁ' && c <= U'ゖ'); }
bool isKatakana(char32_t c) { return (c >= U'ァ' && c <= U'ヺ') || c == U'ー'; }

// The distinct words of 2 to 5 characters of the script, all hiragana or all katakana.
std::vector<std::u32string> kanaWords() {
  const std::u32string script = *decodeUtf8(rankKanaScript());
  std::set<std::u32string> words;
  std::u32string word;
  auto end = [&] {
    const bool hiragana = std::all_of(word.begin(), word.end(), isHiragana);
    const bool katakana = std::all_of(word.begin(), word.end(), isKatakana);
    if (word.size() >= 2 && word.size() <= 5 && (hiragana || katakana)) words.insert(word);
    word.clear();
  };
  for (const char32_t c : script) {
    if (isHiragana(c) || isKatakana(c)) {
      word += c;
    } else {
      end();
    }
  }
  end();
  return {words.begin(), words.end()};
}

// The word as a user types it for a font of `encoding`, and the alphabet named for it.
struct KanaQuery {
  std::u32string typed;
  const char* alphabet;
};

KanaQuery queryFor(const std::u32string& word, const KanaEncoding& encoding) {
  KanaQuery query{word, "hiragana"};
  const bool katakana = std::all_of(word.begin(), word.end(), isKatakana);
  if (encoding.katakanaOnly) {
    for (char32_t& c : query.typed) {
      if (isHiragana(c)) c += 0x60;
    }
    query.alphabet = "katakana-0201";
  } else if (katakana) {
    query.alphabet = "katakana";
  }
  return query;
}

// The search the tool compiles for the query, or none when the word leaves nothing to compare.
std::optional<Search> searchFor(const KanaQuery& query) {
  SearchRequest request;
  request.text = utf8(query.typed);
  request.phrase = true;
  request.alphabets.push_back(*builtinOrder(query.alphabet));
  Notices notices;
  auto compiled = compileSearch(request, notices);
  if (!compiled.ok()) return std::nullopt;
  return std::move(compiled).value();
}

// Whether the hit at `s` starts on a character of a run of kana that stores the word there.
bool isText(const KanaFixture& fixture, const std::u32string& stored, std::size_t s) {
  for (const KanaRegion& region : fixture.regions) {
    if (s < region.begin || s - region.begin + stored.size() > region.units.size()) continue;
    if (region.units.compare(s - region.begin, stored.size(), stored) == 0) return true;
  }
  return false;
}

bool inText(const KanaFixture& fixture, std::size_t s) {
  for (const KanaRegion& region : fixture.regions) {
    if (s >= region.begin && s < region.begin + region.units.size()) return true;
  }
  return false;
}

}  // namespace

Tally evaluateKana(std::uint64_t seed, std::size_t fixtureSize, bool showFailures) {
  const std::vector<std::u32string> words = kanaWords();
  Tally total;
  const std::span<const KanaEncoding> encodings = kanaEncodings();
  for (std::size_t e = 0; e < encodings.size(); ++e) {
    const KanaEncoding& encoding = encodings[e];
    const KanaFixture fixture =
        makeKanaFixture(encoding, seed * 100 + 50 + e, fixtureSize, kKanaRegions);
    Tally tally;
    for (const std::u32string& word : words) {
      const KanaQuery query = queryFor(word, encoding);
      const std::optional<Search> search = searchFor(query);
      if (!search) continue;
      const std::u32string stored = storedKana(query.typed, encoding.katakanaOnly);
      HitTruth truth;
      truth.hits = hitsOf(*search, fixture.bytes);
      for (const std::size_t s : truth.hits) truth.text.push_back(isText(fixture, stored, s));
      truth.inText = [&](std::size_t s) { return inText(fixture, s); };
      truth.otherCapital = [](std::size_t) { return false; };
      tally.add(
          measure(*search, fixture.bytes, truth,
                  [&](const std::vector<std::int32_t>& scores, std::size_t best) {
                    if (!showFailures) return;
                    const auto first = std::find(truth.text.begin(), truth.text.end(), true);
                    const std::size_t t = static_cast<std::size_t>(first - truth.text.begin());
                    std::printf("miss %-16s %-8s %s 0x%06zX %5d \"%s\"\n", encoding.name,
                                utf8(query.typed).c_str(),
                                inText(fixture, truth.hits[best]) ? "TEXT" : "best",
                                truth.hits[best], scores[best],
                                preview(*search, fixture.bytes, truth.hits[best]).c_str());
                    std::printf("     %-16s %-8s text 0x%06zX %5d \"%s\"\n", "", "", truth.hits[t],
                                scores[t], preview(*search, fixture.bytes, truth.hits[t]).c_str());
                  }),
          false);
    }
    printRow(encoding.name, "kana", tally);
    total.add(tally);
  }
  return total;
}

}  // namespace quorvel
