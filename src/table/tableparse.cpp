// The .tbl reader: one pass over the lines, each matched against the three forms.
#include "table/tableparse.h"

#include <algorithm>
#include <optional>
#include <tuple>
#include <utility>

#include "util/utf8.h"

namespace quorvel {
namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The bytes that `hex` spells, two digits each, or none when it is not an even number (two or
// more) of hex digits.
std::optional<std::vector<std::uint8_t>> keyBytes(std::string_view hex) {
  if (hex.empty() || hex.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> key;
  key.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = hexDigit(hex[i]);
    const int low = hexDigit(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    key.push_back(static_cast<std::uint8_t>(high << 4 | low));
  }
  return key;
}

// Where the line that starts at `at` ends, and where the next one starts.
std::pair<std::size_t, std::size_t> lineAt(std::string_view text, std::size_t at) {
  const std::size_t end = text.find_first_of("\r\n", at);
  if (end == std::string_view::npos) return {text.size(), text.size()};
  if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') return {end, end + 2};
  return {end, end + 1};
}

bool isBlank(std::string_view line) {
  return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// The line read as one of the forms, or none. Its number is filled in by the caller.
std::optional<TableLine> readLine(std::string_view line) {
  TableLineKind kind = TableLineKind::kEntry;
  std::string_view rest = line;
  if (rest.front() == '/' || rest.front() == '*') {
    kind = rest.front() == '/' ? TableLineKind::kEnd : TableLineKind::kLineBreak;
    rest.remove_prefix(1);
  }
  const std::size_t equals = rest.find('=');
  const bool hasText = equals != std::string_view::npos;
  if (!hasText && kind == TableLineKind::kEntry) return std::nullopt;
  std::optional<std::vector<std::uint8_t>> key = keyBytes(rest.substr(0, equals));
  if (!key) return std::nullopt;
  return TableLine{kind, std::move(*key),
                   hasText ? std::string(rest.substr(equals + 1)) : std::string(), hasText, 0};
}

}  // namespace

std::string_view firstLineEnd(std::string_view text) {
  const std::size_t end = text.find_first_of("\r\n");
  if (end == std::string_view::npos) return {};
  return text.substr(end, lineAt(text, end).second - end);
}

Result<ParsedTable, NotUtf8> parseTable(std::string_view bytes) {
  const std::string_view text = withoutByteOrderMark(bytes);
  std::size_t badOffset = 0;
  if (!isValidUtf8(text, &badOffset)) {
    // The line whose end lies past the bad bytes holds them.
    std::size_t line = 1;
    for (auto [end, next] = lineAt(text, 0); end < badOffset; ++line) {
      std::tie(end, next) = lineAt(text, next);
    }
    return NotUtf8{line};
  }

  ParsedTable table;
  std::size_t lineNumber = 0;
  for (std::size_t at = 0; at < text.size();) {
    ++lineNumber;
    const auto [end, next] = lineAt(text, at);
    const std::string_view line = text.substr(at, end - at);
    at = next;
    if (isBlank(line)) continue;
    std::optional<TableLine> read = readLine(line);
    if (!read) {
      if (table.skipped++ == 0) table.firstSkippedLine = lineNumber;
      continue;
    }
    read->lineNumber = lineNumber;
    table.lines.push_back(std::move(*read));
  }
  return table;
}

}  // namespace quorvel
