// The table given with "-tbl".
#include "giventable.h"

#include <algorithm>
#include <map>
#include <set>

#include "textfile.h"
#include "utf8.h"

namespace quorvel {

std::optional<char32_t> singleCharacter(std::string_view text) {
  const auto chars = decodeUtf8(text);
  if (!chars || chars->size() != 1) return std::nullopt;
  return (*chars)[0];
}

std::optional<std::uint32_t> unitCode(const TableLine& line, UnitLayout unit) {
  if (line.key.size() != unit.bytes) return std::nullopt;
  return unitAt(line.key.data(), unit);
}

std::variant<GivenTable, Failure> loadGivenTable(const std::string& path, Notices& notices) {
  auto read = readWholeFile(path, kMaxGivenTableBytes);
  if (auto* error = std::get_if<SystemError>(&read)) return *error;
  if (std::holds_alternative<TooLarge>(read)) {
    return UserError{"Table \"" + path + "\" is over 16 MiB."};
  }
  GivenTable table;
  table.bytes = std::move(std::get<std::string>(read));
  auto parsed = parseTable(table.bytes);
  if (auto* bad = std::get_if<NotUtf8>(&parsed)) {
    return UserError{"Table \"" + path + "\" is not valid UTF-8 (line " +
                     std::to_string(bad->lineNumber) + ")."};
  }
  table.parsed = std::move(std::get<ParsedTable>(parsed));
  if (const std::size_t skipped = table.parsed.skipped; skipped > 0) {
    const bool one = skipped == 1;
    const char* what = one ? "is not a table entry and was" : "are not table entries and were";
    notices.push_back(Warning{std::to_string(skipped) + (one ? " line" : " lines") +
                              " of table \"" + path + "\" " + what + " skipped, the first on line " +
                              std::to_string(table.parsed.firstSkippedLine) + "."});
  }
  return table;
}

TableReader::TableReader(const GivenTable& table) {
  for (const TableLine& line : table.parsed.lines) {
    if (!line.key.empty()) byFirstByte_[line.key[0]].push_back(&line);
    longestShown_ = std::max(longestShown_, shown(line).size());
  }
  for (auto& entries : byFirstByte_) {
    std::stable_sort(entries.begin(), entries.end(), [](const TableLine* x, const TableLine* y) {
      return x->key.size() > y->key.size();
    });
  }
}

const TableLine* TableReader::match(const std::uint8_t* bytes, std::size_t size) const {
  if (size == 0) return nullptr;
  for (const TableLine* line : byFirstByte_[bytes[0]]) {
    if (line->key.size() <= size && std::equal(line->key.begin(), line->key.end(), bytes)) {
      return line;
    }
  }
  return nullptr;
}

std::string_view TableReader::shown(const TableLine& line) {
  if (line.hasText) return line.text;
  if (line.kind == TableLineKind::kEnd) return "<END>";
  return line.kind == TableLineKind::kLineBreak ? "<LINE>" : "";
}

GrownTable growTable(const GivenTable& table, const std::vector<CodeLine>& lines, UnitLayout unit) {
  GrownTable grown;
  // Every line of the file as it was written, its line end made the system's.
  std::string_view rest = table.bytes;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    grown.text += line;
    grown.text += '\n';
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
  }
  std::map<std::uint32_t, std::string_view> codes;  // what the table gives each code of one unit
  std::set<char32_t> characters;                    // the characters it gives a code
  for (const TableLine& line : table.parsed.lines) {
    if (const auto code = unitCode(line, unit)) codes.emplace(*code, line.text);
    if (line.kind != TableLineKind::kEntry) continue;
    if (const auto ch = singleCharacter(line.text)) characters.insert(*ch);
  }
  std::vector<CodeLine> added;
  for (const CodeLine& line : lines) {
    const auto given = codes.find(line.code);
    if (given != codes.end()) {
      if (given->second != encodeUtf8(line.ch)) ++grown.disagreements;
    } else if (characters.contains(line.ch)) {
      ++grown.disagreements;
    } else {
      added.push_back(line);
    }
  }
  std::stable_sort(added.begin(), added.end(),
                   [](const CodeLine& x, const CodeLine& y) { return x.code < y.code; });
  grown.text += tableText(added, unit);
  return grown;
}

}  // namespace quorvel
