// libFuzzer target of the text readers: the .tbl reader, character orders from text and from
// tables (1-byte units, 2-byte units in both byte orders) and the UTF-8 decoder, all on the same
// bytes.
//
// Invariant: no input makes a reader crash, hang or read past the input (which is copied into a
// buffer of its exact size), and every result is consistent:
//   - decoding gives back the input when encoded again, or names an offset before which the input
//     is valid UTF-8;
//   - the table reader fails exactly when the input (past a byte-order mark) is not UTF-8; each
//     line it keeps has rising line numbers and a non-empty key that the input's line of that
//     number spells, with the text after the '=' that line holds;
//   - an order holds no character twice, no wildcard, indices that rise strictly (0, 1, 2, ... for
//     text orders, within the unit's range for tables) and finds each member at its index; the two
//     byte orders of a 2-byte table give the same characters at byte-swapped codes;
//   - every error is one line in the form of its kind;
//   - a script's text spelled through the table read (in units of one and two bytes, the input's
//     own bytes as the text, the first of them named before it) is read back by the inserter's
//     rule as those bytes, on one line that starts as no command or comment.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "search/alphabet.h"
#include "report/scripttext.h"
#include "search/kana.h"
#include "table/tableparse.h"
#include "util/utf8.h"

namespace {

using namespace quorvel;

void check(bool holds) {
  if (!holds) std::abort();
}

// A user error's text: one sentence on one line, after the given start.
bool isOneLine(const std::string& text, std::string_view start) {
  return text.starts_with(start) && text.size() > start.size() && text.ends_with(".") &&
         text.find('\n') == std::string::npos;
}

// The lines of `text` as the table reader numbers them: each ended by LF, CR LF or a lone CR.
std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
    lines.push_back(text.substr(0, end));
    const bool crlf = end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n';
    text.remove_prefix(std::min(end + (crlf ? 2 : 1), text.size()));
  }
  return lines;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

void checkDecoding(std::string_view bytes) {
  std::size_t badOffset = bytes.size() + 1;
  const std::optional<std::u32string> decoded = decodeUtf8(bytes, &badOffset);
  std::size_t validOffset = bytes.size() + 2;
  check(isValidUtf8(bytes, &validOffset) == decoded.has_value());
  if (decoded) {
    std::string encoded;
    for (const char32_t c : *decoded) appendUtf8(encoded, c);
    check(encoded == bytes);
    for (const char32_t c : *decoded) {
      const int columns = displayColumns(c);
      check(columns >= 0 && columns <= 2);
      if (const auto split = splitVoiced(c)) {
        check(split->first != c);
        check(split->second == kVoicedMark || split->second == kSemiVoicedMark);
        check(!splitVoiced(split->first));
      }
      check(isVoicingMark(spacingMark(c)) == isVoicingMark(c));
    }
  } else {
    check(badOffset < bytes.size() && badOffset == validOffset);
    check(isValidUtf8(bytes.substr(0, badOffset)));
  }
}

void checkTable(std::string_view bytes) {
  const std::string_view text = withoutByteOrderMark(bytes);
  const auto parsed = parseTable(bytes);
  if (!parsed.ok()) {
    check(!isValidUtf8(text));
    check(parsed.error().lineNumber >= 1);
    return;
  }
  check(isValidUtf8(text));
  const ParsedTable& table = parsed.value();
  check((table.skipped == 0) == (table.firstSkippedLine == 0));
  const std::vector<std::string_view> lines = linesOf(text);
  std::size_t lastLine = 0;
  for (const TableLine& line : table.lines) {
    check(line.lineNumber > lastLine && line.lineNumber <= lines.size());
    lastLine = line.lineNumber;
    const std::string_view raw = lines[line.lineNumber - 1];
    check(!line.key.empty());
    check(line.kind != TableLineKind::kEntry || line.hasText);
    check(line.hasText || line.text.empty());
    // The line spells the key in hex after the form's first character, then "=" and the text.
    const std::size_t start = line.kind == TableLineKind::kEntry ? 0 : 1;
    check(raw.size() == start + 2 * line.key.size() + (line.hasText ? 1 + line.text.size() : 0));
    for (std::size_t i = 0; i < line.key.size(); ++i) {
      const int high = hexDigit(raw[start + 2 * i]);
      const int low = hexDigit(raw[start + 2 * i + 1]);
      check(high >= 0 && low >= 0 && (high << 4 | low) == line.key[i]);
    }
    if (line.hasText) check(raw.ends_with(line.text));
  }
  check(table.firstSkippedLine <= lines.size());
  check(table.lines.size() + table.skipped <= lines.size());
}

// The order's members are consistent; returns them as character → index.
std::map<char32_t, std::uint32_t> checkOrder(const CharOrder& order, std::string_view name) {
  check(order.name == name && !order.members.empty());
  std::map<char32_t, std::uint32_t> indices;
  for (std::size_t i = 0; i < order.members.size(); ++i) {
    const auto [index, c] = order.members[i];
    check(i == 0 || order.members[i - 1].first < index);
    check(c != U'*' && indices.emplace(c, index).second);
    check(order.indexOf(c) == index);
  }
  return indices;
}

void checkOrders(std::string_view bytes) {
  const auto text = orderFromText("t.txt", bytes);
  if (text.ok()) {
    const CharOrder* order = &text.value();
    checkOrder(*order, "t.txt");
    for (std::size_t i = 0; i < order->members.size(); ++i) {
      check(order->members[i].first == i);
      check(order->members[i].second != U'\n' && order->members[i].second != U'\r');
    }
  } else {
    check(isOneLine(text.error().text, "Alphabet \"t.txt\" "));
  }

  const auto narrow = orderFromTable("t.tbl", bytes, UnitLayout{1, false});
  if (narrow.ok()) {
    const CharOrder* order = &narrow.value();
    checkOrder(*order, "t.tbl");
    check(order->members.back().first <= 0xFF);
  } else {
    check(isOneLine(narrow.error().text, "Alphabet \"t.tbl\" "));
  }

  const auto little = orderFromTable("t.tbl", bytes, UnitLayout{2, false});
  const auto big = orderFromTable("t.tbl", bytes, UnitLayout{2, true});
  check(little.ok() == big.ok());
  if (little.ok()) {
    const CharOrder* order = &little.value();
    const auto littleIndices = checkOrder(*order, "t.tbl");
    const auto bigIndices = checkOrder(big.value(), "t.tbl");
    check(order->members.back().first <= 0xFFFF && littleIndices.size() == bigIndices.size());
    for (const auto& [c, index] : littleIndices) {
      const auto found = bigIndices.find(c);
      check(found != bigIndices.end() && found->second == ((index & 0xFF) << 8 | index >> 8));
    }
  } else {
    check(isOneLine(little.error().text, "Alphabet \"t.tbl\" "));
    check(isOneLine(big.error().text, "Alphabet \"t.tbl\" "));
  }
}

}  // namespace

void checkScriptText(std::string_view bytes) {
  const auto parsed = parseTable(bytes);
  if (!parsed.ok()) return;
  const std::span<const std::uint8_t> text(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                           std::min<std::size_t>(bytes.size(), 256));
  for (const std::size_t width : {std::size_t{1}, std::size_t{2}}) {
    const ScriptTable table(parsed.value(), width, std::vector<std::uint8_t>(width, 0));
    for (const std::size_t raw : {std::size_t{0}, std::size_t{1}}) {
      const std::string line = table.line(text, std::min(raw, text.size()));
      check(table.encode(line) == std::optional<std::string>(std::string(bytes.substr(0, text.size()))));
      check(line.find_first_of("\r\n") == std::string::npos);
      check(!line.starts_with('#') && !line.starts_with("//"));
      check(table.textLength(text, raw) <= text.size());
    }
  }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
  // A copy of the exact size, so that a read past the input is caught by AddressSanitizer.
  const std::vector<char> buffer(input, input + size);
  const std::string_view bytes(buffer.data(), buffer.size());
  checkDecoding(bytes);
  checkTable(bytes);
  checkOrders(bytes);
  checkScriptText(bytes);
  return 0;
}
