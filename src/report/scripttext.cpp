// Texts spelled through a table for a script, and read back as its inserter reads them.
#include "report/scripttext.h"

#include <algorithm>

#include "util/hex.h"

namespace quorvel {
namespace {

// The characters of "<$XX>".
constexpr std::size_t kByteForm = 5;

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The byte that `text` starts with as "<$XX>", if it does.
std::optional<std::uint8_t> byteForm(std::string_view text) {
  if (text.size() < kByteForm || text[0] != '<' || text[1] != '$' || text[4] != '>') {
    return std::nullopt;
  }
  const int high = hexDigit(text[2]), low = hexDigit(text[3]);
  if (high < 0 || low < 0) return std::nullopt;
  return static_cast<std::uint8_t>(high << 4 | low);
}

std::string keyOf(const TableLine& line) { return std::string(line.key.begin(), line.key.end()); }

}  // namespace

ScriptTable::ScriptTable(const ParsedTable& table, std::size_t width,
                         std::vector<std::uint8_t> endCode)
    : width_(width) {
  for (const TableLine& line : table.lines) {
    if (line.key.size() % width_ != 0) continue;
    const std::string key = keyOf(line);
    Key& known = keys_[key];
    if (line.kind == TableLineKind::kEnd) known.end = true;
    if (line.hasText && !line.text.empty()) {
      texts_.push_back(line.text);
      textKeys_.push_back(key);
      if (known.entry == kRaw) known.entry = texts_.size() - 1;
    }
    longestKey_ = std::max(longestKey_, key.size());
  }
  if (!endCode.empty()) {
    keys_[std::string(endCode.begin(), endCode.end())].end = true;
    longestKey_ = std::max(longestKey_, endCode.size());
  }
  // Keys no entry spells and no end code holds are no keys.
  std::erase_if(keys_, [](const auto& key) { return key.second.entry == kRaw && !key.second.end; });
  for (const auto& [key, known] : keys_) endKeys_ += known.end ? 1 : 0;
  for (std::size_t i = 0; i < texts_.size(); ++i) {
    byFirst_[static_cast<std::uint8_t>(texts_[i][0])].push_back(i);
    longestText_ = std::max(longestText_, texts_[i].size());
  }
  for (std::vector<std::size_t>& entries : byFirst_) {
    std::stable_sort(entries.begin(), entries.end(), [&](std::size_t a, std::size_t b) {
      return texts_[a].size() > texts_[b].size();
    });
  }
}

std::vector<ScriptTable::Token> ScriptTable::spell(std::span<const std::uint8_t> bytes,
                                                   std::size_t raw, bool stopAtEnd) const {
  std::vector<Token> tokens;
  std::size_t at = 0;
  for (; at < raw && at < bytes.size(); ++at) tokens.push_back({at, 1, kRaw});
  while (at < bytes.size()) {
    const std::size_t left = bytes.size() - at;
    Token token{at, std::min(width_, left), kRaw};
    bool end = false;
    const auto* start = reinterpret_cast<const char*>(bytes.data() + at);
    for (std::size_t size = std::min(longestKey_, left) / width_ * width_; size >= width_;
         size -= width_) {
      const auto found = keys_.find(std::string_view(start, size));
      if (found == keys_.end()) continue;
      token = {at, size, found->second.entry};
      end = found->second.end;
      break;
    }
    tokens.push_back(token);
    at += token.size;
    if (end && stopAtEnd) break;
  }
  return tokens;
}

void ScriptTable::render(std::span<const std::uint8_t> bytes, const Token& token,
                         std::string& out) const {
  if (token.entry != kRaw) {
    out += texts_[token.entry];
    return;
  }
  for (std::size_t i = 0; i < token.size; ++i) {
    out += "<$";
    appendHex(out, bytes[token.from + i]);
    out += '>';
  }
}

std::size_t ScriptTable::textLength(std::span<const std::uint8_t> bytes, std::size_t raw) const {
  const std::vector<Token> tokens = spell(bytes, raw, true);
  return tokens.empty() ? 0 : tokens.back().from + tokens.back().size;
}

bool ScriptTable::endsWithEnd(std::span<const std::uint8_t> bytes, std::size_t raw) const {
  const std::vector<Token> tokens = spell(bytes, raw, false);
  if (tokens.empty() || tokens.back().from < raw) return false;
  const Token& last = tokens.back();
  const auto found = keys_.find(
      std::string_view(reinterpret_cast<const char*>(bytes.data() + last.from), last.size));
  return found != keys_.end() && found->second.end;
}

std::optional<ScriptTable::Read> ScriptTable::readAt(std::string_view rest) const {
  if (const auto byte = byteForm(rest)) return Read{std::string(1, static_cast<char>(*byte)), kByteForm};
  if (rest.empty()) return std::nullopt;
  for (const std::size_t entry : byFirst_[static_cast<std::uint8_t>(rest[0])]) {
    if (rest.starts_with(texts_[entry])) return Read{textKeys_[entry], texts_[entry].size()};
  }
  return std::nullopt;
}

std::optional<std::string> ScriptTable::encode(std::string_view line) const {
  std::string bytes;
  while (!line.empty()) {
    const std::optional<Read> read = readAt(line);
    if (!read) return std::nullopt;
    bytes += read->bytes;
    line.remove_prefix(read->characters);
  }
  return bytes;
}

std::string ScriptTable::line(std::span<const std::uint8_t> bytes, std::size_t raw) const {
  std::vector<Token> tokens = spell(bytes, raw, false);
  // Each spelled token must be what the inserter reads at its place, with the rest of the line
  // after it: else it is written as its codes.
  std::string ahead;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    Token& token = tokens[i];
    if (token.entry == kRaw) continue;
    ahead.clear();
    for (std::size_t j = i; j < tokens.size() && ahead.size() < longestText_ + kByteForm; ++j) {
      render(bytes, tokens[j], ahead);
    }
    const std::optional<Read> read = readAt(ahead);
    const std::string_view key(reinterpret_cast<const char*>(bytes.data() + token.from), token.size);
    if (!read || read->characters != texts_[token.entry].size() || read->bytes != key) {
      token.entry = kRaw;
    }
  }
  std::string text;
  for (const Token& token : tokens) render(bytes, token, text);
  // A line that starts as a command or a comment would be read as one.
  if (!tokens.empty() && tokens.front().entry != kRaw &&
      (text.starts_with('#') || text.starts_with("//"))) {
    tokens.front().entry = kRaw;
    text.clear();
    for (const Token& token : tokens) render(bytes, token, text);
  }
  const std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (encode(text) != std::optional<std::string>(all)) {
    // A table whose entries the checks above cannot make agree: every code as it is.
    text.clear();
    for (std::size_t i = 0; i < bytes.size(); ++i) render(bytes, {i, 1, kRaw}, text);
  }
  return text;
}

}  // namespace quorvel
