// The inserter of the tests' round trips, over the subset of Atlas that "-dump" writes.
#include "support/atlasinsert.h"

#include <algorithm>
#include <map>

namespace quorvel::testing {
namespace {

struct TableEntry {
  std::string key;
  std::string text;
};

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::vector<std::string> linesOf(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' || c == '\r') {
      lines.push_back(line);
      line.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// A .tbl file: "HEX=text", "/HEX=text" and "*HEX=text" lines (those without "=" have no text and
// spell nothing), blank lines passed over; anything else is an error.
std::optional<std::vector<TableEntry>> readTable(std::string_view bytes, std::string& error) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  std::vector<TableEntry> entries;
  for (const std::string& line : linesOf(bytes)) {
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    std::size_t at = line[0] == '/' || line[0] == '*' ? 1 : 0;
    std::string key;
    while (at + 1 < line.size() && hexValue(line[at]) >= 0 && hexValue(line[at + 1]) >= 0) {
      key += static_cast<char>(hexValue(line[at]) << 4 | hexValue(line[at + 1]));
      at += 2;
    }
    if (key.empty() || (at < line.size() && line[at] != '=')) {
      error = "table line \"" + line + "\" is no entry";
      return std::nullopt;
    }
    if (at < line.size() && at + 1 < line.size()) entries.push_back({key, line.substr(at + 1)});
  }
  return entries;
}

// The arguments of "#NAME(a, b, ...)": trimmed, a string's quotes kept.
std::optional<std::vector<std::string>> argumentsOf(const std::string& line, std::string& name) {
  const std::size_t open = line.find('(');
  if (open == std::string::npos || line.back() != ')') return std::nullopt;
  name = line.substr(1, open - 1);
  std::vector<std::string> arguments;
  std::string current;
  bool quoted = false;
  for (std::size_t i = open + 1; i + 1 < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) {
      arguments.push_back(current);
      current.clear();
      continue;
    }
    current += c;
  }
  arguments.push_back(current);
  for (std::string& argument : arguments) {
    const std::size_t first = argument.find_first_not_of(' ');
    const std::size_t last = argument.find_last_not_of(' ');
    argument = first == std::string::npos ? "" : argument.substr(first, last - first + 1);
  }
  return arguments;
}

// "$7F0", "$-7FF0".
std::optional<std::int64_t> numberOf(const std::string& text) {
  if (text.size() < 2 || text[0] != '$') return std::nullopt;
  std::size_t at = 1;
  const bool negative = text[at] == '-';
  if (negative) ++at;
  if (at == text.size()) return std::nullopt;
  std::int64_t value = 0;
  for (; at < text.size(); ++at) {
    const int digit = hexValue(text[at]);
    if (digit < 0 || value > (INT64_MAX >> 4)) return std::nullopt;
    value = value << 4 | digit;
  }
  return negative ? -value : value;
}

std::optional<std::string> quotedOf(const std::string& text) {
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::nullopt;
  return text.substr(1, text.size() - 2);
}

struct Pointer {
  std::int64_t offsetting = 0;
  unsigned bits = 0;
};

class Inserter {
 public:
  Inserter(std::string& rom,
           const std::function<std::optional<std::string>(const std::string&)>& readFile)
      : rom_(rom), readFile_(readFile), written_(rom.size(), false) {}

  std::string run(std::string_view script) {
    std::size_t number = 0;
    for (const std::string& line : linesOf(script)) {
      ++number;
      std::string error;
      if (line.empty() || line.starts_with("//")) continue;
      error = line[0] == '#' ? command(line) : text(line);
      if (!error.empty()) return "line " + std::to_string(number) + " (" + line + "): " + error;
    }
    return {};
  }

  std::vector<bool>& written() { return written_; }

 private:
  std::string put(std::int64_t at, std::uint8_t byte) {
    if (at < 0 || static_cast<std::uint64_t>(at) >= rom_.size()) return "a byte outside the ROM";
    rom_[static_cast<std::size_t>(at)] = static_cast<char>(byte);
    written_[static_cast<std::size_t>(at)] = true;
    return {};
  }

  std::string command(const std::string& line) {
    std::string name;
    const auto arguments = argumentsOf(line, name);
    if (!arguments) return "no command";
    const std::vector<std::string>& a = *arguments;
    auto count = [&](std::size_t n) { return a.size() == n; };
    if (name == "VAR" && count(2)) {
      if (a[1] != "TABLE" && a[1] != "CUSTOMPOINTER") return "no kind of variable";
      kinds_[a[0]] = a[1];
      return {};
    }
    if (name == "ADDTBL" && count(2)) {
      const auto file = quotedOf(a[0]);
      if (!file || kinds_[a[1]] != "TABLE") return "no table";
      const auto bytes = readFile_(*file);
      if (!bytes) return "no file " + *file;
      std::string error;
      const auto table = readTable(*bytes, error);
      if (!table) return error;
      tables_[a[1]] = *table;
      return {};
    }
    if (name == "ACTIVETBL" && count(1)) {
      if (!tables_.contains(a[0])) return "no table added";
      active_ = &tables_[a[0]];
      return {};
    }
    if (name == "CREATEPTR" && count(4)) {
      const auto offsetting = numberOf(a[2]);
      const std::string bits = a[3];
      if (kinds_[a[0]] != "CUSTOMPOINTER" || a[1] != "\"LINEAR\"" || !offsetting ||
          (bits != "16" && bits != "24" && bits != "32")) {
        return "no pointer of this subset";
      }
      pointers_[a[0]] = {*offsetting, static_cast<unsigned>(std::stoi(bits))};
      return {};
    }
    if (name == "ENDIANSWAP" && count(1)) {
      if (a[0] != "\"TRUE\"" && a[0] != "\"FALSE\"") return "neither TRUE nor FALSE";
      swap_ = a[0] == "\"TRUE\"";
      return {};
    }
    if (name == "JMP" && count(2)) {
      const auto first = numberOf(a[0]), last = numberOf(a[1]);
      if (!first || !last || *last < *first) return "no place";
      at_ = *first;
      last_ = *last;
      return {};
    }
    if ((name == "WRITE" || name == "WLB" || name == "WHB" || name == "WBB") && count(2)) {
      const auto pointer = pointers_.find(a[0]);
      const auto where = numberOf(a[1]);
      if (pointer == pointers_.end() || !where) return "no pointer";
      if (!at_) return "no place to point at";
      const unsigned bits = pointer->second.bits;
      const std::uint64_t mask = bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
      const std::uint64_t value =
          static_cast<std::uint64_t>(*at_ - pointer->second.offsetting) & mask;
      if (name == "WRITE") {
        const unsigned bytes = bits / 8;
        for (unsigned i = 0; i < bytes; ++i) {
          const unsigned shift = 8 * (swap_ ? bytes - 1 - i : i);
          if (auto error = put(*where + i, static_cast<std::uint8_t>(value >> shift)); !error.empty()) {
            return error;
          }
        }
        return {};
      }
      const unsigned shift = name == "WLB" ? 0 : name == "WHB" ? 8 : 16;
      if (shift >= bits) return "no such byte";
      return put(*where, static_cast<std::uint8_t>(value >> shift));
    }
    return "no command of this subset";
  }

  std::string text(std::string_view line) {
    if (active_ == nullptr) return "no table active";
    if (!at_) return "no place for the text";
    while (!line.empty()) {
      std::string bytes;
      std::size_t taken = 0;
      if (line.size() >= 5 && line[0] == '<' && line[1] == '$' && line[4] == '>' &&
          hexValue(line[2]) >= 0 && hexValue(line[3]) >= 0) {
        bytes = std::string(1, static_cast<char>(hexValue(line[2]) << 4 | hexValue(line[3])));
        taken = 5;
      } else {
        for (const TableEntry& entry : *active_) {
          if (entry.text.size() > taken && line.starts_with(entry.text)) {
            bytes = entry.key;
            taken = entry.text.size();
          }
        }
        if (taken == 0) return "no entry for \"" + std::string(line.substr(0, 8)) + "\"";
      }
      for (const char byte : bytes) {
        if (*at_ > last_) return "past the last byte of the #JMP";
        if (auto error = put(*at_, static_cast<std::uint8_t>(byte)); !error.empty()) return error;
        ++*at_;
      }
      line.remove_prefix(taken);
    }
    return {};
  }

  std::string& rom_;
  const std::function<std::optional<std::string>(const std::string&)>& readFile_;
  std::vector<bool> written_;
  std::map<std::string, std::string> kinds_;
  std::map<std::string, std::vector<TableEntry>> tables_;
  const std::vector<TableEntry>* active_ = nullptr;
  std::map<std::string, Pointer> pointers_;
  bool swap_ = false;
  std::optional<std::int64_t> at_;
  std::int64_t last_ = 0;
};

}  // namespace

Insertion insertScript(std::string_view script, std::string& rom,
                       const std::function<std::optional<std::string>(const std::string&)>& readFile) {
  Inserter inserter(rom, readFile);
  Insertion insertion;
  insertion.error = inserter.run(script);
  insertion.written = std::move(inserter.written());
  return insertion;
}

RoundTrip roundTrip(const std::string& rom, const std::vector<bool>& wiped, std::string_view script,
                    const std::function<std::optional<std::string>(const std::string&)>& readFile) {
  RoundTrip trip;
  for (const char fill : {'\xA5', '\x5A'}) {
    std::string copy = rom;
    for (std::size_t i = 0; i < copy.size() && i < wiped.size(); ++i) {
      if (wiped[i]) copy[i] = fill;
    }
    const Insertion insertion = insertScript(script, copy, readFile);
    if (!insertion.error.empty()) {
      trip.failure = insertion.error;
      return trip;
    }
    trip.outside = 0;
    for (std::size_t i = 0; i < copy.size(); ++i) {
      if (insertion.written[i] && (i >= wiped.size() || !wiped[i])) ++trip.outside;
      if (copy[i] != rom[i] && trip.failure.empty()) {
        trip.failure = "byte " + std::to_string(i) + " differs after the insertion";
      }
    }
    if (!trip.failure.empty()) return trip;
  }
  return trip;
}

}  // namespace quorvel::testing
