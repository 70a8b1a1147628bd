// The texts of a script as an inserter reads them back: bytes spelled through a table's entries,
// the longest key first, and as <$XX> each code the table lacks, each the inserter would take for
// another (it reads the longest text first) and one that would start a line as a command or a
// comment, so that an unchanged script gives back every byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "table/tableparse.h"

namespace quorvel {

class ScriptTable {
 public:
  // Through the lines of `table`, read in units of `width` bytes (a key of 16-bit units is a whole
  // number of them); `endCode` (its bytes, empty for none) ends a text too.
  ScriptTable(const ParsedTable& table, std::size_t width, std::vector<std::uint8_t> endCode = {});

  // Whether texts have an end code: one of the table's, or the one given.
  bool endsTexts() const { return endKeys_ > 0; }

  // The length of the text at the start of `bytes`, which run as far as it may go: up to and with
  // its first end code, or all of them. Its first `raw` bytes are not read.
  std::size_t textLength(std::span<const std::uint8_t> bytes, std::size_t raw) const;

  // Whether `bytes`, read from the first after `raw` on, end with an end code.
  bool endsWithEnd(std::span<const std::uint8_t> bytes, std::size_t raw) const;

  // The text `bytes` as a line of the script, its first `raw` bytes as <$XX> each.
  std::string line(std::span<const std::uint8_t> bytes, std::size_t raw) const;

  // The bytes an inserter writes for `line`: at each place a <$XX> as its byte, or else the entry
  // of the longest text there (of two alike, the first in the table); none where neither fits.
  std::optional<std::string> encode(std::string_view line) const;

 private:
  static constexpr std::size_t kRaw = static_cast<std::size_t>(-1);
  struct Token {
    std::size_t from = 0;
    std::size_t size = 0;
    std::size_t entry = kRaw;  // of texts_; kRaw: written as <$XX>
  };
  // What a key is spelled as: the first of the table's entries of it with a text, and whether
  // the key ends a text.
  struct Key {
    std::size_t entry = kRaw;
    bool end = false;
  };
  // What the inserter reads at the start of `rest`: the bytes and the characters it takes.
  struct Read {
    std::string bytes;
    std::size_t characters = 0;
  };

  std::vector<Token> spell(std::span<const std::uint8_t> bytes, std::size_t raw,
                           bool stopAtEnd) const;
  std::optional<Read> readAt(std::string_view rest) const;
  void render(std::span<const std::uint8_t> bytes, const Token& token, std::string& out) const;

  std::size_t width_;
  std::vector<std::string> texts_;               // of the entries, in the table's order
  std::vector<std::string> textKeys_;            // the key of each
  std::map<std::string, Key, std::less<>> keys_;
  std::size_t endKeys_ = 0;  // keys that end a text
  std::size_t longestKey_ = 0;
  std::size_t longestText_ = 0;
  // The entries by the first byte of their text, the longest text first, then the table's order.
  std::vector<std::size_t> byFirst_[256];
};

}  // namespace quorvel
