// The spellings of a search string through a given table. The string's characters and each
// entry's text are compared as one kind of sequence: bytes under the neighbour rule, code points
// under the class rule. The spellings are counted position by position before any is made, so that
// a string with too many of them costs no more than counting them.
#include "search/spellings.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "search/phrase.h"
#include "util/utf8.h"

namespace quorvel {
namespace {

// The bytes of `text` a table entry could spell: the longest string any mode searches.
std::string_view searchedBytes(std::string_view text) {
  return text.substr(0, std::min(text.size(), 4 * kMaxCells));
}

bool isPlainWord(const SearchRequest& request) {
  return !request.phrase && request.alphabets.empty() && !request.anyOrder;
}

// `bytes` as the characters of the request's rule.
std::u32string charactersOf(const SearchRequest& request, std::string_view bytes) {
  if (isPlainWord(request)) {
    std::u32string characters;
    for (const char c : bytes) characters += static_cast<char32_t>(static_cast<unsigned char>(c));
    return characters;
  }
  return decodeUtf8(bytes).value_or(std::u32string());
}

// The characters of the string that a spelling covers: the searched part as written.
std::u32string searchedCharacters(const SearchRequest& request) {
  if (isPlainWord(request)) {
    // An argument holds no NUL, so its C string is the whole argument.
    const std::string& text = request.text;
    return charactersOf(request,
                        std::string_view(text).substr(
                            0, std::min(std::strlen(text.c_str()), kMaxSearchLength)));
  }
  std::u32string characters = charactersOf(request, request.text);
  characters.resize(classCharactersSearched(request, characters));
  return characters;
}

// An entry that fits the string at one place: the characters it covers and itself.
struct Match {
  std::size_t characters;
  const TableWord* word;
};

// Counts the spellings from each place on, at most up to one past the limit.
std::vector<std::size_t> countSpellings(const std::vector<std::vector<Match>>& matches) {
  const std::size_t places = matches.size();
  std::vector<std::size_t> counts(places + 1);
  counts[places] = 1;
  for (std::size_t i = places; i-- > 0;) {
    std::size_t count = counts[i + 1];
    for (const Match& match : matches[i]) count += counts[i + match.characters];
    counts[i] = std::min(count, kMaxSpellings + 1);
  }
  return counts;
}

// Walks every spelling from place `at` on, single characters first, handing each finished one
// that holds an entry to `take`.
template <class Take>
void walkSpellings(const std::vector<std::vector<Match>>& matches, std::size_t at,
                   std::vector<Piece>& pieces, bool anyEntry, Take& take) {
  if (at == matches.size()) {
    if (anyEntry) take(pieces);
    return;
  }
  pieces.push_back(Piece{1, nullptr});
  walkSpellings(matches, at + 1, pieces, anyEntry, take);
  pieces.pop_back();
  for (const Match& match : matches[at]) {
    pieces.push_back(Piece{match.characters, match.word});
    walkSpellings(matches, at + match.characters, pieces, true, take);
    pieces.pop_back();
  }
}

}  // namespace

std::vector<TableWord> tableWords(const GivenTable& table, std::string_view text,
                                  UnitLayout unit) {
  const std::string_view searched = searchedBytes(text);
  // Every part of two or more bytes of the string, and the bytes that can start one.
  std::unordered_set<std::string_view> parts;
  std::bitset<256> starts;
  for (std::size_t i = 0; i + 1 < searched.size(); ++i) {
    starts.set(static_cast<unsigned char>(searched[i]));
    for (std::size_t length = 2; i + length <= searched.size(); ++length) {
      parts.insert(searched.substr(i, length));
    }
  }
  std::vector<TableWord> words;
  std::set<std::pair<std::string_view, std::vector<std::uint8_t>>> seen;
  std::unordered_map<std::string_view, std::size_t> keys;
  for (const TableLine& line : table.parsed.lines) {
    const std::string& value = line.text;
    if (line.kind != TableLineKind::kEntry || value.size() < 2 || value.size() > searched.size() ||
        !starts.test(static_cast<unsigned char>(value[0])) || line.key.size() % unit.bytes != 0 ||
        !parts.contains(value)) {
      continue;
    }
    // A text past the limit is passed over before anything else is asked of it, so that a table of
    // millions of keys for a few texts costs a look-up a line.
    std::size_t& count = keys[value];
    if (count > kMaxSpellings) continue;
    const auto characters = decodeUtf8(value);
    if (!characters || characters->size() < 2) continue;
    if (!seen.emplace(value, line.key).second) continue;
    ++count;
    TableWord word;
    word.text = value;
    for (std::size_t at = 0; at < line.key.size(); at += unit.bytes) {
      word.units.push_back(unitAt(line.key.data() + at, unit));
    }
    words.push_back(std::move(word));
  }
  return words;
}

Result<std::vector<Search>, UserError> compileSpellings(const SearchRequest& request,
                                                       Notices& notices) {
  QUORVEL_TRY_TAKE(written, compileSearch(request, notices));
  std::vector<Search> spellings;
  spellings.push_back(std::move(written));
  if (request.words.empty()) return spellings;

  const std::u32string characters = searchedCharacters(request);
  std::vector<std::vector<Match>> matches(characters.size());
  for (const TableWord& word : request.words) {
    const std::u32string text = charactersOf(request, word.text);
    if (text.size() < 2) continue;  // two characters in UTF-8 may be one of the rule's
    for (std::size_t at = 0; at + text.size() <= characters.size(); ++at) {
      const std::u32string_view covered(characters.data() + at, text.size());
      if (covered == text && covered.find(U'*') == std::u32string_view::npos) {
        matches[at].push_back(Match{text.size(), &word});
      }
    }
  }
  // Shorter entries first at each place, each length in the table's order.
  for (auto& here : matches) {
    std::stable_sort(here.begin(), here.end(), [](const Match& x, const Match& y) {
      return x.characters < y.characters;
    });
  }
  if (countSpellings(matches)[0] > kMaxSpellings) {
    return UserError{"The search string has more than " + std::to_string(kMaxSpellings) +
                     " spellings through the entries of the table; search a shorter part of it."};
  }

  // Each spelling with its number of single characters, by which they are ordered.
  std::vector<std::pair<std::size_t, Search>> spelled;
  std::size_t tooLong = 0;
  std::string bytes;  // a plain word's
  for (const char32_t c : characters) bytes += static_cast<char>(c);
  auto take = [&](const std::vector<Piece>& pieces) {
    std::optional<Search> search;
    if (isPlainWord(request)) {
      std::size_t cells = 0;
      for (const Piece& piece : pieces) cells += piece.word ? piece.word->units.size() : 1;
      if (cells <= kMaxCells) {
        search = wordSpelling(bytes, pieces, request.unit, request.autoCaps, request.pins);
      }
    } else {
      search = classSpelling(request, characters, pieces);
    }
    if (!search) {
      ++tooLong;
      return;
    }
    const auto single = static_cast<std::size_t>(std::count_if(
        pieces.begin(), pieces.end(), [](const Piece& piece) { return piece.word == nullptr; }));
    spelled.emplace_back(single, std::move(*search));
  };
  std::vector<Piece> pieces;
  walkSpellings(matches, 0, pieces, false, take);
  std::stable_sort(spelled.begin(), spelled.end(),
                   [](const auto& x, const auto& y) { return x.first > y.first; });
  for (auto& [single, search] : spelled) spellings.push_back(std::move(search));
  if (tooLong > 0) {
    notices.push_back(Warning{std::to_string(tooLong) +
                              (tooLong == 1 ? " spelling" : " spellings") +
                              " through the table would be longer than 64 units and " +
                              (tooLong == 1 ? "is" : "are") + " not searched."});
  }
  return spellings;
}

}  // namespace quorvel
