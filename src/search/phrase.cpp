// Phrases and words of other alphabets: the characters of the search string sorted into classes
// and symbols, and the checks of what is left to search for.
#include "search/phrase.h"

#include <algorithm>
#include <span>

#include "search/kana.h"
#include "search/stringchecks.h"
#include "util/utf8.h"

namespace quorvel {
namespace {

// The classes of a search in the order a code that two would share goes to: the Latin ones of a
// phrase, then the alphabets given.
struct ClassTable {
  std::vector<CharClass> classes;
  std::size_t firstAlphabet = 0;
  std::optional<std::size_t> lower, upper, digits;
};

ClassTable classTable(const SearchRequest& request) {
  ClassTable table;
  if (request.phrase) {
    table.lower = table.classes.size();
    table.classes.push_back(latinLetters('a'));
    table.upper = table.classes.size();
    table.classes.push_back(latinLetters('A'));
    table.digits = table.classes.size();
    CharClass digits;
    digits.kind = ClassKind::kDigit;
    for (std::uint32_t i = 0; i < 10; ++i) digits.members.emplace_back(i, U'0' + i);
    table.classes.push_back(digits);
  }
  table.firstAlphabet = table.classes.size();
  for (const CharOrder& alphabet : request.alphabets) {
    CharClass charClass;
    charClass.kind = ClassKind::kOther;
    charClass.members = alphabet.members;
    table.classes.push_back(charClass);
  }
  return table;
}

class CellBuilder {
 public:
  CellBuilder(const SearchRequest& request, ClassTable& table, Search& search)
      : request_(request), table_(table), search_(search) {}

  // Adds the cells of `c`; false when it belongs nowhere.
  bool add(char32_t c) {
    if (c == U'*') {
      Cell cell;
      cell.text = "*";
      search_.cells.push_back(cell);
      return true;
    }
    // With "-anyorder" each character is one code, whatever it is: a symbol, never split.
    if (request_.anyOrder) return addSymbol(c);
    if (addMember(c)) return true;
    if (isVoicingMark(c)) return addMark(c);
    if (const auto split = splitVoiced(c)) {
      if (!addMember(split->first) && !addSymbol(split->first)) return false;
      return addMark(split->second);
    }
    return addSymbol(c);
  }

  // A voicing mark however it was typed, on its own or split off a voiced kana: the member of an
  // alphabet that holds it in either form, or else a symbol.
  bool addMark(char32_t mark) {
    if (addMember(mark) || addMember(spacingMark(mark)) || addMember(combiningMark(mark))) {
      return true;
    }
    return addSymbol(mark);
  }

  // The cells of a table entry: the units of its key, pinned, its text on the first.
  void addEntry(const TableWord& word) {
    for (std::size_t i = 0; i < word.units.size(); ++i) {
      Cell cell;
      cell.kind = CellKind::kEntry;
      cell.pin = word.units[i];
      if (i == 0) {
        cell.text = word.text;
        cell.entryCells = word.units.size();
      }
      search_.cells.push_back(cell);
    }
  }

 private:
  bool addMember(char32_t c) {
    for (std::size_t a = 0; a < request_.alphabets.size(); ++a) {
      if (const auto index = request_.alphabets[a].indexOf(c)) {
        push(table_.firstAlphabet + a, *index, c);
        return true;
      }
    }
    if (table_.lower && c >= U'a' && c <= U'z') return push(*table_.lower, c - U'a', c);
    if (table_.upper && c >= U'A' && c <= U'Z') return push(*table_.upper, c - U'A', c);
    if (table_.digits && c >= U'0' && c <= U'9') return push(*table_.digits, c - U'0', c);
    return false;
  }

  bool push(std::size_t group, std::uint32_t index, char32_t c) {
    Cell cell;
    cell.kind = CellKind::kMember;
    cell.group = group;
    cell.value = index;
    cell.text = encodeUtf8(c);
    pin(cell, c);
    search_.cells.push_back(cell);
    return true;
  }

  void pin(Cell& cell, char32_t c) const {
    if (const auto found = request_.pins.find(c); found != request_.pins.end()) {
      cell.pin = found->second;
    }
  }

  // Marks are symbols in every mode; other characters only in a phrase, and every character with
  // "-anyorder".
  bool addSymbol(char32_t c) {
    if (!isVoicingMark(c) && !request_.phrase && !request_.anyOrder) return false;
    Cell cell;
    cell.kind = CellKind::kSymbol;
    cell.text = encodeUtf8(c);
    const char32_t symbol = isVoicingMark(c) && !request_.anyOrder ? spacingMark(c) : c;
    const auto known = std::find(search_.symbols.begin(), search_.symbols.end(), symbol);
    cell.value = known - search_.symbols.begin();
    if (known == search_.symbols.end()) search_.symbols.push_back(symbol);
    pin(cell, symbol);
    search_.cells.push_back(cell);
    return true;
  }

  const SearchRequest& request_;
  ClassTable& table_;
  Search& search_;
};

// Whether any test is left: two members of one class, a symbol twice, or a pinned cell.
bool hasSomethingToCompare(const Search& search) {
  std::vector<std::size_t> members(search.classes.size());
  std::vector<std::size_t> symbols(search.symbols.size());
  for (const Cell& cell : search.cells) {
    if (cell.pin) return true;
    if (cell.kind == CellKind::kMember && ++members[cell.group] >= 2) return true;
    if (cell.kind == CellKind::kSymbol && ++symbols[static_cast<std::size_t>(cell.value)] >= 2) {
      return true;
    }
  }
  return false;
}

// The cells of `text` spelled as `pieces` (one character a piece when empty), up to the first
// character that would take the search past kMaxCells.
struct Built {
  Search search;
  ClassTable table;
  std::optional<char32_t> stray;  // a character that belongs nowhere: nothing else is set
  bool cut = false;               // cells were left out
  std::size_t characters = 0;     // the characters of `text` whose cells are all kept
};

Built buildCells(const SearchRequest& request, std::u32string_view text,
                 std::span<const Piece> pieces) {
  Built built;
  Search& search = built.search;
  search.unit = request.unit;
  search.rule = SearchRule::kClasses;
  built.table = classTable(request);
  CellBuilder builder(request, built.table, search);
  const std::vector<Piece> singles(pieces.empty() ? text.size() : 0);
  std::size_t at = 0;
  for (const Piece& piece : pieces.empty() ? std::span<const Piece>(singles) : pieces) {
    // Characters past the last cell are not searched at all, nor checked.
    if (search.cells.size() >= kMaxCells) {
      built.cut = true;
      break;
    }
    if (piece.word != nullptr) {
      builder.addEntry(*piece.word);
    } else if (!builder.add(text[at])) {
      built.stray = text[at];
      return built;
    }
    at += piece.characters;
    if (search.cells.size() <= kMaxCells) built.characters = at;
  }
  if (search.cells.size() > kMaxCells) {
    // The mark of a voiced kana split at the last cell, or an entry's key past it.
    built.cut = true;
    search.cells.resize(kMaxCells);
  }
  return built;
}

// The last leading wildcard as the AutoCaps capital, at the code a given table has for it; the
// classes in place, each anchored at its first member. Reports go to `notices`, if given.
void finishClasses(const SearchRequest& request, Built& built, Notices* notices) {
  Search& search = built.search;
  std::vector<Cell>& cells = search.cells;
  const auto leading = std::find_if(cells.begin(), cells.end(),
                                    [](const Cell& c) { return c.kind != CellKind::kWildcard; });
  auto report = [&](Notice notice) {
    if (notices != nullptr) notices->push_back(std::move(notice));
  };
  if (request.autoCaps) {
    if (request.anyOrder) {
      report(Warning{"\"-autocaps\" is ignored with \"-anyorder\"."});
    } else if (!request.phrase) {
      report(Warning{"\"-autocaps\" is ignored without \"-phrase\"."});
    } else if (leading == cells.begin()) {
      report(noAutoCapsWildcard());
    } else {
      // The last leading wildcard stands for the AutoCaps letter, a capital like any other.
      Cell& caps = *(leading - 1);
      caps.kind = CellKind::kMember;
      caps.group = *built.table.upper;
      caps.value = *request.autoCaps - 'A';
      const auto pin = request.pins.find(static_cast<char32_t>(*request.autoCaps));
      if (pin != request.pins.end()) caps.pin = pin->second;
    }
  }
  search.classes = std::move(built.table.classes);
  for (std::size_t k = 0; k < cells.size(); ++k) {
    if (cells[k].kind != CellKind::kMember) continue;
    CharClass& charClass = search.classes[cells[k].group];
    if (!charClass.anchorCell) {
      charClass.anchorCell = k;
      charClass.anchorIndex = cells[k].value;
    }
  }
}

}  // namespace

Result<Search, UserError> classSearch(const SearchRequest& request, Notices& notices) {
  const std::optional<std::u32string> text = decodeUtf8(request.text);
  if (!text) return UserError{"The search string is not valid UTF-8."};
  Built built = buildCells(request, *text, {});
  if (built.stray) {
    // Appended, not added up from a literal: GCC 12 takes the sum for an overlapping copy.
    std::string shown = "\"";
    appendUtf8(shown, *built.stray);
    return UserError{shown + "\" is in none of the alphabets given."};
  }
  Search& search = built.search;
  if (built.cut) {
    notices.push_back(Warning{"Only the first 64 characters of the search string are searched."});
    // Symbols are numbered as they first occur: those the cells keep are the first ones.
    std::size_t kept = 0;
    for (const Cell& cell : search.cells) {
      if (cell.kind != CellKind::kSymbol) continue;
      kept = std::max(kept, static_cast<std::size_t>(cell.value) + 1);
    }
    search.symbols.resize(kept);
  }
  if (request.anyOrder) QUORVEL_TRY(checkAnyOrder(search.cells));
  QUORVEL_TRY(checkLength(search.cells.size(), notices));
  finishClasses(request, built, &notices);
  if (!hasSomethingToCompare(search)) {
    return UserError{
        "Nothing to compare: the search string needs two characters of one class or a symbol "
        "twice."};
  }
  return search;
}

std::size_t classCharactersSearched(const SearchRequest& request, std::u32string_view text) {
  return buildCells(request, text, {}).characters;
}

std::optional<Search> classSpelling(const SearchRequest& request, std::u32string_view text,
                                    std::span<const Piece> pieces) {
  Built built = buildCells(request, text, pieces);
  if (built.stray || built.cut) return std::nullopt;
  finishClasses(request, built, nullptr);
  return std::move(built.search);
}

}  // namespace quorvel
