// Tests of the spellings of a search string through a given table: which entries may spell it,
// every spelling in its order of preference, the cells each makes, and the limits.
#include "search/spellings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel {
namespace {

using namespace std::string_literals;

GivenTable table(const std::string& text) {
  GivenTable given;
  given.path = "t.tbl";
  given.bytes = text;
  given.parsed = parseTable(text).value();
  return given;
}

// A spelling as a line: single characters as they are (a plain word's by their byte), each
// entry as its text in brackets.
std::string shown(const Search& search) {
  std::string line;
  for (const Cell& cell : search.cells) {
    switch (cell.kind) {
      case CellKind::kEntry:
        if (cell.entryCells != 0) line += "[" + cell.text + "]";
        break;
      case CellKind::kLiteral: line += static_cast<char>(cell.value); break;
      case CellKind::kWildcard: line += '*'; break;
      case CellKind::kMember:
      case CellKind::kSymbol: line += cell.text; break;
    }
  }
  return line;
}

struct Spelled {
  std::vector<std::string> lines;
  std::vector<Search> searches;
  Notices notices;
  std::optional<std::string> error;
};

Spelled spell(SearchRequest request, const std::string& tableText) {
  const GivenTable given = table(tableText);
  request.words = tableWords(given, request.text, request.unit);
  Spelled spelled;
  auto result = compileSpellings(request, spelled.notices);
  if (!result.ok()) {
    spelled.error = result.error().text;
    return spelled;
  }
  spelled.searches = std::move(result).value();
  for (const Search& search : spelled.searches) spelled.lines.push_back(shown(search));
  return spelled;
}

Spelled spellWord(const std::string& text, const std::string& tableText, UnitLayout unit = {}) {
  SearchRequest request;
  request.text = text;
  request.unit = unit;
  return spell(request, tableText);
}

using Lines = std::vector<std::string>;

TEST(TableWords, KeepsTheEntriesThatCanSpellPartOfTheString) {
  const GivenTable given = table(
      "A0=in\n"       // kept
      "A1=i\n"        // one character: a pin, not a word
      "A2=\n"         // empty
      "/A3=in\n"      // an end code
      "*A4=ce\n"      // a line break
      "A5=xy\n"       // not in the string
      "A6=in\n"       // the same text under another key: kept
      "A0=in\n"       // the same entry twice: once
      "A7=princesses\n"  // longer than the string
      "A8=é\n"        // two bytes, one character
      "FC00=ss\n");   // a key of two bytes
  std::vector<std::string> texts;
  std::vector<std::vector<std::uint32_t>> keys;
  for (const TableWord& word : tableWords(given, "princess", {})) {
    texts.push_back(word.text);
    keys.push_back(word.units);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"in", "in", "ss"}));
  EXPECT_EQ(keys, (std::vector<std::vector<std::uint32_t>>{{0xA0}, {0xA6}, {0xFC, 0x00}}));
  // In 16-bit units a key of one byte is no whole unit, and FC00 is one unit, low byte first.
  texts.clear();
  keys.clear();
  for (const TableWord& word : tableWords(given, "princess", {2, false})) {
    texts.push_back(word.text);
    keys.push_back(word.units);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"ss"}));
  EXPECT_EQ(keys, (std::vector<std::vector<std::uint32_t>>{{0x00FC}}));
}

TEST(TableWords, KeepsNoMoreKeysOfOneTextThanTheLimitNeeds) {
  std::string text;
  char line[16];
  for (int key = 0; key < 1000; ++key) {
    std::snprintf(line, sizeof line, "%04X=th\n", key);
    text += line;
  }
  EXPECT_EQ(tableWords(table(text), "the", {}).size(), kMaxSpellings + 1);
}

TEST(CompileSpellings, WithoutEntriesTheStringAsWritten) {
  const Spelled spelled = spellWord("princess", "A0=xy\n61=a\n");
  EXPECT_EQ(spelled.lines, Lines{"princess"});
}

// Every spelling with pairs, in order: the most single characters first, and of those the one
// whose first entry comes later.
TEST(CompileSpellings, TriesEveryWayToSpellTheString) {
  const Spelled spelled = spellWord("princess", "A0=in\nA1=ss\nA2=ce\n");
  EXPECT_EQ(spelled.lines, (Lines{"princess", "prince[ss]", "prin[ce]ss", "pr[in]cess",
                                  "prin[ce][ss]", "pr[in]ce[ss]", "pr[in][ce]ss",
                                  "pr[in][ce][ss]"}));
}

// Words, the pairs inside them and entries of one another's text: a longer entry after a shorter
// one at the same place, and the same text under two keys as two spellings.
TEST(CompileSpellings, NestedEntriesAndAmbiguousKeys) {
  const Spelled spelled = spellWord("the pass", "A0=th\nA1=he\nB3=the \nA2=ss\nA3=ss\n");
  EXPECT_EQ(spelled.lines,
            (Lines{"the pass", "the pa[ss]", "the pa[ss]", "t[he] pass", "[th]e pass",
                   "t[he] pa[ss]", "t[he] pa[ss]", "[th]e pa[ss]", "[th]e pa[ss]", "[the ]pass",
                   "[the ]pa[ss]", "[the ]pa[ss]"}));
  // The two spellings of "ss" are the two keys, in the table's order.
  EXPECT_EQ(spelled.searches[1].cells[6].pin, 0xA2u);
  EXPECT_EQ(spelled.searches[2].cells[6].pin, 0xA3u);
}

// The cells of a spelling of a plain word: entry cells pinned to the key, its text and width on
// the first; literals pinned by the table's single characters; the letters' class revealed by the
// first literal, wherever it stands.
TEST(CompileSpellings, MakesTheCellsOfAPlainWord) {
  SearchRequest request;
  request.text = "[name]ss";
  request.pins = {{U's', 0x40}};
  const Spelled spelled = spell(request, "FC00=[name]\n");
  ASSERT_EQ(spelled.lines, (Lines{"[name]ss", "[[name]]ss"}));
  const Search& search = spelled.searches[1];
  ASSERT_EQ(search.cells.size(), 4u);
  EXPECT_EQ(search.cells[0].kind, CellKind::kEntry);
  EXPECT_EQ(search.cells[0].pin, 0xFCu);
  EXPECT_EQ(search.cells[0].entryCells, 2u);
  EXPECT_EQ(search.cells[0].text, "[name]");
  EXPECT_EQ(search.cells[1].kind, CellKind::kEntry);
  EXPECT_EQ(search.cells[1].pin, 0x00u);
  EXPECT_EQ(search.cells[1].entryCells, 0u);
  EXPECT_EQ(search.cells[2].kind, CellKind::kLiteral);
  EXPECT_EQ(search.cells[2].pin, 0x40u);
  ASSERT_EQ(search.classes.size(), 1u);
  EXPECT_EQ(search.classes[0].anchorCell, 2u);
  EXPECT_EQ(search.classes[0].anchorIndex, 's' - 'a');
}

// Under the class rule an entry covers characters, not bytes, and the rest are members and
// symbols as the phrase makes them; with "-anyorder" every one a symbol.
TEST(CompileSpellings, SpellsPhrasesAndStringsInAnyOrder) {
  SearchRequest request;
  request.text = "The Princess";
  request.phrase = true;
  Spelled spelled = spell(request, "C1=Princess\nC2=e P\n");
  EXPECT_EQ(spelled.lines, (Lines{"The Princess", "Th[e P]rincess", "The [Princess]"}));
  const Search& princess = spelled.searches[2];
  EXPECT_EQ(princess.cells.size(), 5u);
  EXPECT_EQ(princess.cells[3].kind, CellKind::kSymbol);
  EXPECT_EQ(princess.cells[4].kind, CellKind::kEntry);

  request.text = "ぷよぷよ";
  request.phrase = false;
  request.anyOrder = true;
  spelled = spell(request, "A0=ぷよ\n");
  EXPECT_EQ(spelled.lines, (Lines{"ぷよぷよ", "ぷよ[ぷよ]", "[ぷよ]ぷよ", "[ぷよ][ぷよ]"}));
  for (const Cell& cell : spelled.searches[1].cells) {
    EXPECT_TRUE(cell.kind == CellKind::kEntry || cell.kind == CellKind::kSymbol);
  }
}

// An entry never covers a wildcard; one whose text is the whole string is a spelling of its own,
// an exact search for its key.
TEST(CompileSpellings, WildcardsAndTheWholeString) {
  EXPECT_EQ(spellWord("*rincess", "A0=*r\nA1=ri\n").lines, (Lines{"*rincess", "*[ri]ncess"}));
  const Spelled whole = spellWord("princess", "A0=princess\n");
  ASSERT_EQ(whole.lines, (Lines{"princess", "[princess]"}));
  EXPECT_TRUE(whole.searches[1].classes.empty());
}

// The limit is on the number of spellings, counted before any is made: 13 letters of "a" with an
// entry "aa" have 377 spellings, 12 have 233. Empty entries and entries of one character spell
// nothing, however many there are.
TEST(CompileSpellings, RefusesMoreSpellingsThanTheLimit) {
  const Spelled twelve = spellWord("aaaaaaaaaaaa", "A0=aa\nA1=\nA2=a\n");
  EXPECT_FALSE(twelve.error);
  EXPECT_EQ(twelve.lines.size(), 233u);
  const Spelled thirteen = spellWord("aaaaaaaaaaaaa", "A0=aa\n");
  ASSERT_TRUE(thirteen.error);
  EXPECT_EQ(*thirteen.error,
            "The search string has more than 256 spellings through the entries of the table; "
            "search a shorter part of it.");
  // A string of 30 letters with pairs and triples has billions of spellings: still only counted.
  const Spelled thirty = spellWord(std::string(30, 'a'), "A0=aa\nA1=aaa\nA2=aaaa\n");
  EXPECT_TRUE(thirty.error);
}

// A spelling longer than a search can be is left out, with a warning; the others stay.
TEST(CompileSpellings, LeavesOutSpellingsOfTooManyUnits) {
  const Spelled spelled = spellWord("abab", "A0" + std::string(78, '1') + "=ab\n");
  EXPECT_EQ(spelled.lines, (Lines{"abab", "ab[ab]", "[ab]ab"}));
  ASSERT_EQ(spelled.notices.size(), 2u);  // the short string's warning, then this one
  EXPECT_EQ(std::get<Warning>(spelled.notices[1]).text,
            "1 spelling through the table would be longer than 64 units and is not searched.");
}

// The checks are those of the string as written: an error there is an error whatever the table.
TEST(CompileSpellings, TheStringAsWrittenIsChecked) {
  EXPECT_EQ(spellWord("a", "A0=aa\n").error,
            "At least two characters are required for a relative search.");
  SearchRequest request;
  request.text = "KONAMI";
  request.anyOrder = true;
  EXPECT_EQ(spell(request, "A0=KO\n").error,
            "\"-anyorder\" needs a character that occurs twice: without one, any run of different "
            "codes matches.");
}

}  // namespace
}  // namespace quorvel
