// The table given with "-tbl".
#include "table/giventable.h"

#include <algorithm>
#include <map>
#include <set>

#include "platform/textfile.h"
#include "util/utf8.h"

namespace quorvel {

// Loads a user's table and merges deduced codes into a copy of its text. Loading keeps both the
// raw bytes and the parsed lines: growing copies the bytes and consults the lines to see which
// codes and characters are taken. The bytes also serve to tell whether the file has changed since,
// by reading it again and comparing.
std::optional<char32_t> singleCharacter(std::string_view text) {
  const auto chars = decodeUtf8(text);
  if (!chars || chars->size() != 1) return std::nullopt;
  return (*chars)[0];
}

// The size test comes first because unitAt gets a bare pointer and cannot tell how long the key
// is.
std::optional<std::uint32_t> unitCode(const TableLine& line, UnitLayout unit) {
  if (line.key.size() != unit.bytes) return std::nullopt;
  return unitAt(line.key.data(), unit);
}

Result<GivenTable, Failure> loadGivenTable(const std::string& path, Notices& notices) {
  auto read = readWholeFile(path, kMaxGivenTableBytes);
  if (auto* error = std::get_if<SystemError>(&read)) return *error;
  if (std::holds_alternative<TooLarge>(read)) {
    return UserError{"Table \"" + path + "\" is over 16 MiB."};
  }
  GivenTable table;
  table.path = path;
  table.bytes = std::move(std::get<std::string>(read));
  auto parsed = parseTable(table.bytes);
  if (!parsed.ok()) {
    return UserError{"Table \"" + path + "\" is not valid UTF-8 (line " +
                     std::to_string(parsed.error().lineNumber) + ")."};
  }
  table.parsed = std::move(parsed).value();
  if (const std::size_t skipped = table.parsed.skipped; skipped > 0) {
    const bool one = skipped == 1;
    const char* what = one ? "is not a table entry and was" : "are not table entries and were";
    notices.push_back(Warning{std::to_string(skipped) + (one ? " line" : " lines") +
                              " of table \"" + path + "\" " + what +
                              " skipped, the first on line " +
                              std::to_string(table.parsed.firstSkippedLine) + "."});
  }
  return table;
}

// A file that can no longer be read, or has grown past the limit, counts as changed.
bool stillAsRead(const GivenTable& table) {
  const auto read = readWholeFile(table.path, kMaxGivenTableBytes);
  const std::string* bytes = std::get_if<std::string>(&read);
  return bytes != nullptr && *bytes == table.bytes;
}

GrownTable growTable(const GivenTable& table, const std::vector<CodeLine>& lines, UnitLayout unit,
                     std::string_view defaultLineEnd) {
  GrownTable grown;
  // The file as it was written, to the byte; its lines end as its first line does.
  grown.text = table.bytes;
  // The mark stays in `grown.text` but not in `content`, so a file holding nothing else counts as
  // empty and gets no line end added.
  const std::string_view content = withoutByteOrderMark(table.bytes);
  const std::string_view found = firstLineEnd(content);
  const std::string lineEnd(found.empty() ? defaultLineEnd : found);
  if (!content.empty() && content.back() != '\n' && content.back() != '\r') grown.text += lineEnd;
  std::map<std::uint32_t, std::string_view> codes;  // what the table gives each code of one unit
  std::set<char32_t> characters;                    // the characters it gives a code
  for (const TableLine& line : table.parsed.lines) {
    // End and line-break codes are taken too. For a code listed twice, emplace keeps the first
    // text. The views point into `table.parsed`, which outlives the map.
    if (const auto code = unitCode(line, unit)) codes.emplace(*code, line.text);
    if (line.kind != TableLineKind::kEntry) continue;
    if (const auto ch = singleCharacter(line.text)) characters.insert(*ch);
  }
  std::vector<CodeLine> added;
  for (const CodeLine& line : lines) {
    const auto given = codes.find(line.code);
    if (given != codes.end()) {
      // With "41=A" in the table, a deduced 41 for A is dropped uncounted, while 41 for B, or 42
      // for A in the branch below, counts as a disagreement.
      if (given->second != encodeUtf8(line.ch)) ++grown.disagreements;
    } else if (characters.contains(line.ch)) {
      ++grown.disagreements;
    } else {
      added.push_back(line);
    }
  }
  std::stable_sort(added.begin(), added.end(),
                   [](const CodeLine& x, const CodeLine& y) { return x.code < y.code; });
  grown.text += tableText(added, unit, lineEnd);
  return grown;
}

}  // namespace quorvel
