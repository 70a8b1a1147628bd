// The table given with "-tbl".
#include "giventable.h"

#include <algorithm>
#include <set>

#include "textfile.h"
#include "utf8.h"

namespace quorvel {
namespace {

// The one character `text` holds, or none.
std::optional<char32_t> singleCharacter(std::string_view text) {
  const auto chars = decodeUtf8(text);
  // Text that does not decode, empty text and text of several characters all give none, so an
  // entry for a pair such as "th" counts for no character.
  if (!chars || chars->size() != 1) return std::nullopt;
  return (*chars)[0];
}

// The code of a key of exactly one unit, or none.
std::optional<std::uint32_t> unitCode(const TableLine& line, UnitLayout unit) {
  // The length is checked first because unitAt reads a whole unit: with units of two bytes, the
  // one-byte key 41 would be read past its end.
  if (line.key.size() != unit.bytes) return std::nullopt;
  return unitAt(line.key.data(), unit);
}

}  // namespace

// A failed read, a table over the limit and a parse error each end the load. Skipped lines only
// append a warning to `messages`, and the table is still returned.
std::variant<GivenTable, Failure> loadGivenTable(const std::string& path, std::string& messages) {
  auto read = readWholeFile(path, kMaxGivenTableBytes);
  if (auto* error = std::get_if<SystemError>(&read)) return *error;
  if (std::holds_alternative<TooLarge>(read)) {
    return UserError{"Error: Table \"" + path + "\" is over 16 MiB.\n"};
  }
  GivenTable table;
  table.path = path;
  table.bytes = std::move(std::get<std::string>(read));
  auto parsed = parseTable(path, table.bytes);
  if (auto* error = std::get_if<TableTextError>(&parsed)) return UserError{error->message};
  table.parsed = std::move(std::get<ParsedTable>(parsed));
  if (const std::size_t skipped = table.parsed.skipped; skipped > 0) {
    const bool one = skipped == 1;
    messages += "Warning: " + std::to_string(skipped) + (one ? " line" : " lines") +
                " of table \"" + path + "\" " +
                (one ? "is not a table entry and was" : "are not table entries and were") +
                " skipped, the first on line " + std::to_string(table.parsed.firstSkippedLine) +
                ".\n";
  }
  return table;
}

std::map<char32_t, std::uint32_t> tablePins(const GivenTable& table, UnitLayout unit) {
  std::map<char32_t, std::uint32_t> pins;
  std::set<char32_t> several;
  for (const TableLine& line : table.parsed.lines) {
    if (line.kind != TableLineKind::kEntry) continue;
    const auto code = unitCode(line, unit);
    const auto ch = singleCharacter(line.text);
    if (!code || !ch) continue;
    const auto [at, added] = pins.emplace(*ch, *code);
    // The same code given twice is no conflict. A character with two codes is only noted here:
    // erased at once, it would come back as a pin with a third line, as for codes 41, 61, 41.
    if (!added && at->second != *code) several.insert(*ch);
  }
  for (const char32_t ch : several) pins.erase(ch);
  return pins;
}

// The reader keeps pointers to the table's parsed lines, so the table must outlive it and those
// lines must stay where they are.
TableReader::TableReader(const GivenTable& table) {
  for (const TableLine& line : table.parsed.lines) {
    if (!line.key.empty()) byFirstByte_[line.key[0]].push_back(&line);
    longestShown_ = std::max(longestShown_, shown(line).size());
  }
  for (auto& entries : byFirstByte_) {
    // Longest keys come first so that match can take the first that fits: with keys 41 and 41 42,
    // the bytes 41 42 read as the second. Keys of equal length keep the file's order, so the
    // earlier line wins.
    std::stable_sort(entries.begin(), entries.end(), [](const TableLine* x, const TableLine* y) {
      return x->key.size() > y->key.size();
    });
  }
}

const TableLine* TableReader::match(const std::uint8_t* bytes, std::size_t size) const {
  if (size == 0) return nullptr;
  for (const TableLine* line : byFirstByte_[bytes[0]]) {
    // The size test comes before the comparison, so a key longer than the bytes left is passed
    // over and a shorter one can still match.
    if (line->key.size() <= size && std::equal(line->key.begin(), line->key.end(), bytes)) {
      return line;
    }
  }
  return nullptr;
}

std::string_view TableReader::shown(const TableLine& line) {
  if (line.hasText) return line.text;
  return line.kind == TableLineKind::kEnd ? "<END>" : line.kind == TableLineKind::kLineBreak ? "<LINE>" : "";
}

GrownTable growTable(const GivenTable& table, const std::vector<ImpliedLine>& lines,
                     UnitLayout unit) {
  GrownTable grown;
  // Every line of the file as it was written, its line end made the system's.
  std::string_view rest = table.bytes;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    grown.text += line;
    grown.text += '\n';
    // Without a final line end the whole rest is the last line, and it gains one: "A\r\nB" becomes
    // "A\nB\n". A file that ends in a line end gets no extra empty line.
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
  }
  std::map<std::uint32_t, std::string_view> codes;  // what the table gives each code of one unit
  std::set<char32_t> characters;                    // the characters it gives a code
  for (const TableLine& line : table.parsed.lines) {
    // The first line of a code is kept, as emplace leaves an existing entry alone. Lines of every
    // kind hold their code here, but only entries claim a character below.
    if (const auto code = unitCode(line, unit)) codes.emplace(*code, line.text);
    if (line.kind != TableLineKind::kEntry) continue;
    if (const auto ch = singleCharacter(line.text)) characters.insert(*ch);
  }
  std::vector<ImpliedLine> added;
  for (const ImpliedLine& line : lines) {
    const auto given = codes.find(line.code);
    // The file's own lines win. With 41 given as "A", an implied 41 for A changes nothing, 41 for
    // B is a disagreement, and so is A at 42; B at 42 is added if neither is given.
    if (given != codes.end()) {
      if (given->second != encodeUtf8(line.ch)) ++grown.disagreements;
    } else if (characters.contains(line.ch)) {
      ++grown.disagreements;
    } else {
      added.push_back(line);
    }
  }
  std::stable_sort(added.begin(), added.end(),
                   [](const ImpliedLine& x, const ImpliedLine& y) { return x.code < y.code; });
  grown.text += tableText(added, unit);
  return grown;
}

}  // namespace quorvel
