// The text that holds a hit: walked back from the hit over the units that read as text to the
// unit after the code that ends the text before it, and on from the hit to the code that ends
// it; then the texts that follow, each from the unit after the end code before it. The end codes
// are a given table's "/XX" codes, or else found in the units around the hit.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "pointers/filewindow.h"
#include "search/implied.h"
#include "search/search.h"
#include "table/giventable.h"
#include "table/tabledecoder.h"
#include "util/message.h"
#include "util/result.h"

namespace quorvel {

// Units a walk goes at most from the hit, either way; and units around the hit read to tell the
// codes between words from the end codes.
inline constexpr std::size_t kMaxTextUnits = 4096;
inline constexpr std::size_t kTextStatsUnits = 128;
// Units that read as text (or as the code between words) no more than kNoiseTexty times among
// kNoiseWindow in a row are no text: noise decodes as a letter here and there.
inline constexpr std::size_t kNoiseWindow = 12;
inline constexpr std::size_t kNoiseTexty = 3;
// Codes count as standing between words only with this many units that read as text on each side.
inline constexpr std::size_t kWordUnits = 3;
// Bytes around a hit held in memory, either way, for the starts a table's entries point at: as
// far as a 16-bit value reaches from it under any base.
inline constexpr std::uint64_t kTextRegionBytes = std::uint64_t{64} << 10;

struct TextSpan {
  enum class Stop : std::uint8_t {
    kEndCode,  // an end code at `end`
    kNoise,    // units that do not read as text from `end` on
    kFileEnd,  // the end of the file at `end`
    kLimit,    // kMaxTextUnits after the hit
  };
  std::uint64_t start = 0;
  std::uint64_t end = 0;  // the offset of the unit that stops it
  Stop stop = Stop::kFileEnd;
  std::uint32_t code = 0;  // the unit at `end`, for kEndCode and kNoise
  bool operator==(const TextSpan&) const = default;
};

class TextFinder {
 public:
  // Texts of hits of `search` in the file that `file` reads, through the table `given` (or none)
  // where it has keys, and through the hit's own table elsewhere.
  TextFinder(const Search& search, const GivenTable* given, FileWindow& file);

  // The text that holds the hit at `offset` whose bytes are `hit`.
  Result<TextSpan> textOf(std::uint64_t offset, std::span<const std::uint8_t> hit);

  // The starts of up to `count` texts after `text` (found by the last textOf), each the unit
  // after the end code of the one before; fewer where a text does not end with an end code.
  Result<std::vector<std::uint64_t>> startsAfter(const TextSpan& text, std::size_t count);

  // The start of the text before `text` (found by the last textOf), when an end code stands right
  // before it; none otherwise.
  std::optional<std::uint64_t> startBefore(const TextSpan& text) const;

  // Whether, under the end codes of the last textOf, a text starts at `offset`: the unit before it
  // is an end code (or it is the file's first). Without end codes, whether its unit reads as text.
  Result<bool> startsText(std::uint64_t offset);

  // The end code found in the units around the last hit, when no given table names any.
  std::optional<std::uint32_t> foundEndCode() const { return endCode_; }
  std::optional<std::uint32_t> foundSeparator() const { return separator_; }

  // A unit as the last hit's table reads it; one past the file's end is undecoded, kNoCode.
  enum class Kind : std::uint8_t { kKnown, kEnd, kUndecoded };
  static constexpr std::uint32_t kNoCode = 0xFFFFFFFF;
  struct Unit {
    Kind kind;
    bool upper;           // a capital of the hit's table
    std::uint32_t code;
  };

  // Makes the units of [from, to) readable with unit(), from the bytes around the last hit or
  // read from the file (the bytes around the hit stay); false where they lie outside the file.
  Result<bool> hold(std::uint64_t from, std::uint64_t to);
  // The unit at `at`, which the last hold() (or textOf) made readable.
  Unit unit(std::uint64_t at) const { return unitAt(at); }
  bool isSeparator(const Unit& unit) const {
    return unit.kind == Kind::kUndecoded && separator_ && unit.code == *separator_;
  }
  std::size_t width() const { return width_; }
  std::uint64_t fileSize() const { return file_.size(); }

  // The first letter of a text that starts at `from` (of the last hit's text, at or before the
  // hit's first unit `limit`): the first unit that reads as text and is followed by another that
  // does (or by the code between words), or the undecoded one right before it when the search
  // knows no capitals (a capital, most likely).
  std::uint64_t firstLetter(std::uint64_t from, std::uint64_t limit) const;

 private:
  // Bytes of the file from `start` on.
  struct Held {
    std::vector<std::uint8_t> bytes;
    std::uint64_t start = 0;
    bool holds(std::uint64_t from, std::uint64_t to) const {
      return !bytes.empty() && from >= start && to <= start + bytes.size();
    }
  };

  // The unit at file offset `at`, which the bytes around the hit or those read last hold.
  Unit unitAt(std::uint64_t at) const;
  bool holds(std::uint64_t at) const { return region_.holds(at, at + width_); }
  Status load(std::uint64_t from, std::uint64_t to);
  // Whether the search reads the capital that starts a text (its own or the given table's).
  bool capitals() const;
  // The code between words and the end code, from the units around [hitStart, hitEnd).
  void learnCodes(std::uint64_t hitStart, std::uint64_t hitEnd);
  TextSpan walk(std::uint64_t from, std::uint64_t hitEnd) const;
  std::uint64_t walkBack(std::uint64_t hitStart) const;

  const Search& search_;
  const GivenTable* given_;
  std::optional<TableDecoder> reader_;
  std::set<std::string> endKeys_;  // the given table's end codes
  std::size_t longestKey_ = 0;     // in bytes
  bool tableCapitals_ = false;     // whether the given table reads capitals
  FileWindow& file_;
  std::size_t width_;

  HitBasis basis_{};
  bool haveBasis_ = false;
  ByteGlyphs glyphs_;
  std::optional<std::uint32_t> separator_;
  std::optional<std::uint32_t> endCode_;
  std::optional<TextSpan> last_;

  Held region_;  // around the last hit
  Held side_;    // read for a start elsewhere
};

// How a report shows the stop of a text: ", ended by 00", ", at the end of the file", ...
std::string textLine(const TextSpan& text, UnitLayout unit);

}  // namespace quorvel
