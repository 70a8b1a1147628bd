// The places a hit's text may start at (the candidates a pointer may name), and whether another
// place is a start of the same kind as one of them: what tells the entries of a real table from
// values that point at a text by chance.
#pragma once

#include <cstdint>
#include <optional>

#include "text/textspan.h"
#include "util/message.h"
#include "util/result.h"

namespace quorvel {

// Units before the walk's start that a pointer may name: a speaker's or a portrait's byte in
// front of a line, the first fields of a struct whose text comes after them.
inline constexpr std::size_t kUnitsBeforeText = 16;
// Texts before the hit's, each after the end code of the one before it, whose starts are
// candidates too, as far back as this many bytes: a line break taken for the end code ends
// the lines of one text. Only in files of a ROM's size at most: in a file of many megabytes
// every candidate is a value found by chance thousands of times.
inline constexpr std::size_t kTextsBefore = 4;
inline constexpr std::uint64_t kBytesBefore = 256;
inline constexpr std::uint64_t kRomBytes = std::uint64_t{32} << 20;

// How another start can be of the same kind as a candidate.
enum class StartKind : std::uint8_t {
  kSameCode,   // after the code that stands before the candidate (an end code, a control code)
  kAfterEnd,   // as many units after an end code as the candidate is after the one before the text
  kRecord,     // a whole number of records of one width from the candidate
  kTextStart,  // where a text starts: after an end code, or after noise and with a word
};

// What a candidate start looks like.
struct StartShape {
  std::uint64_t at = 0;      // the candidate
  std::uint64_t letter = 0;  // the first letter of its text, at or after it
  // The unit before it, when it reads neither as text nor as the code between words.
  std::optional<std::uint32_t> codeBefore;
  // Its units after the end code that ends the text before (where the walk back stopped at one
  // and the candidate is not before the walk's start).
  std::optional<std::uint64_t> afterEnd;
};

class StartTests {
 public:
  // For the text `text` that `finder` found last, for the hit whose first unit is at `hitStart`.
  StartTests(TextFinder& finder, const TextSpan& text, std::uint64_t hitStart);

  // The candidates: every unit from kUnitsBeforeText units before the walk's start (or, in a
  // file of kRomBytes at most, before the start of one of the kTextsBefore texts before it,
  // kBytesBefore at most) up to the hit's first unit.
  std::uint64_t firstCandidate() const { return first_; }
  std::uint64_t lastCandidate() const { return last_; }
  bool isCandidate(std::uint64_t at) const {
    return at >= first_ && at <= last_ && (at - first_) % width_ == 0;
  }
  std::uint64_t walkStart() const { return text_.start; }
  std::size_t width() const { return width_; }

  StartShape shape(std::uint64_t candidate) const;

  // Whether a text starts at `target` as `shape`'s does under `kind`: its first letter the same
  // distance on, and before it what the kind asks for; `record` is the width of a record for
  // kRecord.
  Result<bool> same(const StartShape& shape, StartKind kind, std::uint64_t target,
                    std::uint64_t record = 0);

  // Whether a text's first letter is at `at`: a unit that reads as text, or an undecoded one
  // followed by one that does.
  Result<bool> letterAt(std::uint64_t at);

  // Whether `target` may be a start of some kind like `shape`'s: what every kind asks for at its
  // first letter, a unit that reads as text there or right after. Cheap: most values found by
  // chance fail it.
  Result<bool> mayStart(const StartShape& shape, std::uint64_t target);

 private:
  TextFinder& finder_;
  TextSpan text_;
  std::size_t width_;
  std::uint64_t first_ = 0;
  std::uint64_t last_ = 0;
  bool afterEnd_ = false;  // the walk back stopped at an end code
};

}  // namespace quorvel
