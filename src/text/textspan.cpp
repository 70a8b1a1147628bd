// The text that holds a hit, and the texts after it.
//
// A unit reads as text when a key of the given table covers it (an entry, or a line break), or
// when the hit's table reads it (a letter, digit, member or symbol). Of the units it does not
// read, two kinds are told apart in the units around the hit:
//   the code between words: the undecoded code that most often stands between two units that
//     read as text, the second not a capital (in prose, the blank); only for Latin letters, as
//     kana are written without one;
//   the end code: the undecoded code, other than that one, found in the most short runs of such
//     codes (up to 4) that stand between units that read as text on both sides ("castle.|The"
//     holds the run ". |"; "Princess, and" none, for a blank follows the comma); on a tie the
//     one less often right after a unit that reads as text (a sign follows a word), then less
//     often right before one (an undecoded capital starts a word), then less often in all, then
//     the lower code. A given table's "/XX" codes are the end codes instead.
// Both count only between words of kWordUnits units that read as text, as noise seldom holds them.
// The walk back from the hit passes over everything but an end code and stops after it; noise
// also stops it: no more than kNoiseTexty of the last kNoiseWindow units reading as text (or as
// the code between words). The text then starts at the first unit after that which reads as text
// and is followed by another that does, or at the undecoded one right before it when the search
// knows small Latin letters and no capitals (a capital, most likely, that starts the text). The walk on stops the same
// way, after the last unit that read as text. The walk on stops at an end code,
// at such a run, at the end of the file or after kMaxTextUnits.
#include "text/textspan.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <tuple>

#include "util/hex.h"

namespace quorvel {
namespace {

// Undecoded codes between two words that may hold an end code: a sign, the end code, a byte
// or a few in front of the next text (a speaker's, a struct's fields) and its capital.
constexpr std::size_t kShortRun = 8;

}  // namespace

TextFinder::TextFinder(const Search& search, const GivenTable* given, FileWindow& file)
    : search_(search), given_(given), file_(file), width_(search.unit.bytes), glyphs_(search) {
  if (given_ != nullptr) {
    reader_.emplace(*given_);
    for (const TableLine& line : given_->parsed.lines) {
      longestKey_ = std::max(longestKey_, line.key.size());
      if (line.kind == TableLineKind::kEnd) endKeys_.emplace(line.key.begin(), line.key.end());
      if (std::any_of(line.text.begin(), line.text.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
        tableCapitals_ = true;
      }
    }
  }
}

Status TextFinder::load(std::uint64_t from, std::uint64_t to) {
  QUORVEL_TRY_TAKE(bytes, file_.read(from, to));
  region_.bytes.assign(bytes.begin(), bytes.end());
  region_.start = from;
  side_.bytes.clear();
  return {};
}

bool TextFinder::capitals() const {
  auto has = [&](ClassKind kind) {
    return std::any_of(search_.classes.begin(), search_.classes.end(),
                       [&](const CharClass& c) { return c.anchorCell && c.kind == kind; });
  };
  return has(ClassKind::kUpper) || !has(ClassKind::kLower) || tableCapitals_;
}

Result<bool> TextFinder::hold(std::uint64_t from, std::uint64_t to) {
  const std::uint64_t back = std::max<std::size_t>(longestKey_, width_);
  from -= std::min(from, back);
  to = std::min(to, file_.size());
  if (from >= to) return false;
  if (region_.holds(from, to) || side_.holds(from, to)) return true;
  // Entries of one table mostly point near each other: a little more is read either way.
  constexpr std::uint64_t kMargin = 2048;
  const std::uint64_t start = from - std::min(from, kMargin);
  QUORVEL_TRY_TAKE(bytes, file_.read(start, to + kMargin));
  side_.bytes.assign(bytes.begin(), bytes.end());
  side_.start = start;
  return side_.holds(from, to);
}

TextFinder::Unit TextFinder::unitAt(std::uint64_t at) const {
  const Held& held = region_.holds(at, at + width_) ? region_ : side_;
  // A unit past what was read (past the file's end) is no code of the file.
  if (!held.holds(at, at + width_)) return Unit{Kind::kUndecoded, false, kNoCode};
  const std::uint8_t* data = held.bytes.data() + (at - held.start);
  Unit unit{Kind::kUndecoded, false, quorvel::unitAt(data, search_.unit)};
  if (reader_) {
    // A key that starts here, or one that starts a few units before and covers this one.
    const std::size_t units = std::max<std::size_t>(1, longestKey_ / width_);
    for (std::size_t back = units; back-- > 0;) {
      const std::uint64_t from = at - back * width_;
      if (back * width_ > at || from < held.start) continue;
      const std::size_t offset = static_cast<std::size_t>(from - held.start);
      const TableDecoder::Entry* entry =
          reader_->match(held.bytes.data() + offset, held.bytes.size() - offset, width_);
      if (entry == nullptr || entry->key.size() <= back * width_) continue;
      unit.kind = endKeys_.contains(entry->key) ? Kind::kEnd : Kind::kKnown;
      return unit;
    }
  }
  if (endCode_ && unit.code == *endCode_) {
    unit.kind = Kind::kEnd;
    return unit;
  }
  const Glyph glyph = width_ == 1 ? glyphs_[static_cast<std::uint8_t>(unit.code)]
                                  : readCode(search_, basis_, unit.code);
  if (glyph.kind != Glyph::Kind::kUnknown) {
    unit.kind = Kind::kKnown;
    unit.upper = glyph.kind == Glyph::Kind::kUpper;
  }
  return unit;
}

void TextFinder::learnCodes(std::uint64_t hitStart, std::uint64_t hitEnd) {
  separator_.reset();
  endCode_.reset();
  const bool lowerCase = std::any_of(search_.classes.begin(), search_.classes.end(),
                                     [](const CharClass& c) {
                                       return c.anchorCell && c.kind != ClassKind::kUpper;
                                     });
  std::vector<Unit> units;
  const std::uint64_t reach = kTextStatsUnits * width_;
  std::uint64_t at = hitStart >= reach ? hitStart - reach : hitStart % width_;
  while (at < region_.start) at += width_;
  for (; at + width_ <= hitEnd + reach && holds(at); at += width_) units.push_back(unitAt(at));

  // Known units in a row up to each unit (before[i] ends at i - 1, after[i] starts at i + 1):
  // noise decodes as a letter here and there, text as words.
  const std::size_t n = units.size();
  std::vector<std::size_t> before(n + 1, 0), after(n + 1, 0);
  for (std::size_t i = 1; i <= n; ++i) {
    before[i] = units[i - 1].kind == Kind::kKnown ? before[i - 1] + 1 : 0;
  }
  for (std::size_t i = n; i-- > 0;) {
    after[i] = units[i].kind == Kind::kKnown ? after[i + 1] + 1 : 0;
  }
  auto inWords = [&](std::size_t first, std::size_t last) {  // units [first, last) between words
    return first > 0 && last < n && before[first] >= kWordUnits && after[last] >= kWordUnits;
  };
  // Only Latin text is written with a blank between words: in kana, the undecoded code between
  // words is the end code.
  const bool latin = std::any_of(search_.classes.begin(), search_.classes.end(),
                                 [](const CharClass& c) {
                                   return c.anchorCell && (c.kind == ClassKind::kLower ||
                                                           c.kind == ClassKind::kUpper);
                                 });
  std::map<std::uint32_t, std::size_t> between;
  for (std::size_t i = 1; latin && i + 1 < n; ++i) {
    const Unit& u = units[i];
    if (u.kind != Kind::kUndecoded || !inWords(i, i + 1) || (lowerCase && units[i + 1].upper)) {
      continue;
    }
    ++between[u.code];
  }
  std::size_t most = 0;
  for (const auto& [code, count] : between) {
    if (count > most) {
      most = count;
      separator_ = code;
    }
  }
  if (!endKeys_.empty()) return;

  // Of each undecoded code: the short runs between words it stands in, and how often in all it
  // comes right after a unit that reads as text, right before one, and at all.
  struct Counts {
    std::size_t runs = 0, afterText = 0, beforeText = 0, all = 0;
  };
  std::map<std::uint32_t, Counts> runs;
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (units[i].kind != Kind::kUndecoded || isSeparator(units[i])) continue;
    Counts& counts = runs[units[i].code];
    ++counts.all;
    // After a word, or after itself after one: the second and third full stop of "...".
    std::size_t back = i;
    while (back > 0 && units[back - 1].kind == Kind::kUndecoded && units[back - 1].code == units[i].code) {
      --back;
    }
    if (back > 0 && units[back - 1].kind == Kind::kKnown) ++counts.afterText;
    if (i + 1 < units.size() && units[i + 1].kind == Kind::kKnown) ++counts.beforeText;
  }
  for (std::size_t i = 1; i < units.size();) {
    const bool other = units[i].kind == Kind::kUndecoded && !isSeparator(units[i]);
    if (!other || units[i - 1].kind != Kind::kKnown) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < units.size() && units[j].kind == Kind::kUndecoded && !isSeparator(units[j])) ++j;
    if (j - i <= kShortRun && inWords(i, j)) {
      std::vector<std::uint32_t> codes;
      for (std::size_t k = i; k < j; ++k) codes.push_back(units[k].code);
      std::sort(codes.begin(), codes.end());
      codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
      for (const std::uint32_t code : codes) ++runs[code].runs;
    }
    i = j;
  }
  // Signs stand in the same runs as the end code after them ("castle.|The"), a line break
  // between words more often than an end code, and capitals the search does not read before
  // it ("castle.|T" and "he"). A code found right after a word more often than not is a sign or
  // a line break, and one found right before a word more often than not (where the search reads
  // no capitals) a capital: the end code is one of the others, where some are in runs. Then the
  // code in the most runs; on a tie the one found less often right after text, then less often
  // right before it, then less often in all (a sign stands elsewhere too: "...", "Dr. Who").
  const bool capitalsRead = capitals();
  auto ends = [&](const Counts& c) {
    return 2 * c.afterText <= c.all && (capitalsRead || 2 * c.beforeText <= c.all);
  };
  const bool anyEnds = std::any_of(runs.begin(), runs.end(),
                                   [&](const auto& entry) { return entry.second.runs > 0 && ends(entry.second); });
  const Counts* best = nullptr;
  for (const auto& [code, counts] : runs) {
    if (counts.runs == 0 || (anyEnds && !ends(counts))) continue;
    const auto key = [](const Counts& c) {
      return std::make_tuple(c.runs, -static_cast<std::int64_t>(c.afterText),
                             -static_cast<std::int64_t>(c.beforeText),
                             -static_cast<std::int64_t>(c.all));
    };
    if (best == nullptr || key(counts) > key(*best)) {
      best = &counts;
      endCode_ = code;
    }
  }
}

std::uint64_t TextFinder::walkBack(std::uint64_t hitStart) const {
  // A search of small Latin letters alone does not read the capital that starts a text, unless
  // a given table does.
  const bool capitals = this->capitals();
  auto texty = [&](const Unit& unit) { return unit.kind == Kind::kKnown || isSeparator(unit); };
  // Where the walk stopped in noise: the text starts at the first unit after `from` that reads
  // as text and is followed by another that does (a letter of noise seldom is), or at the
  // undecoded unit right before it when the search knows no capitals.
  auto textStart = [&](std::uint64_t from) {
    std::uint64_t at = from;
    while (at < hitStart && !(unitAt(at).kind == Kind::kKnown && texty(unitAt(at + width_)))) {
      at += width_;
    }
    if (capitals || at < from + width_) return at;
    const Unit before = unitAt(at - width_);
    return before.kind == Kind::kUndecoded && !isSeparator(before) ? at - width_ : at;
  };
  std::size_t recent[kNoiseWindow] = {};  // whether each of the last units walked is texty
  std::size_t textyCount = 0;
  std::uint64_t at = hitStart;
  for (std::size_t steps = 0; steps < kMaxTextUnits && at >= width_ && holds(at - width_);
       ++steps) {
    at -= width_;
    const Unit unit = unitAt(at);
    if (unit.kind == Kind::kEnd) return at + width_;
    const std::size_t slot = steps % kNoiseWindow;
    textyCount += (texty(unit) ? 1 : 0) - recent[slot];
    recent[slot] = texty(unit) ? 1 : 0;
    if (steps + 1 >= kNoiseWindow && textyCount <= kNoiseTexty) return textStart(at);
  }
  // At the start of the file the text starts there; after the longest walk, as after noise.
  return at < width_ ? at : textStart(at);
}

TextSpan TextFinder::walk(std::uint64_t from, std::uint64_t limitFrom) const {
  TextSpan span;
  std::size_t recent[kNoiseWindow] = {};
  std::size_t textyCount = 0;
  std::uint64_t lastKnownEnd = from;  // just after the last unit that read as text
  std::uint64_t at = from;
  const std::uint64_t limit = limitFrom + kMaxTextUnits * width_;
  for (std::size_t steps = 0; at < limit && holds(at); at += width_, ++steps) {
    const Unit unit = unitAt(at);
    if (unit.kind == Kind::kEnd) {
      span.end = at;
      span.stop = TextSpan::Stop::kEndCode;
      span.code = unit.code;
      return span;
    }
    const bool texty = unit.kind == Kind::kKnown || isSeparator(unit);
    if (unit.kind == Kind::kKnown) lastKnownEnd = at + width_;
    const std::size_t slot = steps % kNoiseWindow;
    textyCount += (texty ? 1 : 0) - recent[slot];
    recent[slot] = texty ? 1 : 0;
    if (steps + 1 >= kNoiseWindow && textyCount <= kNoiseTexty) {
      span.end = lastKnownEnd;
      span.stop = TextSpan::Stop::kNoise;
      // The unit after the text may lie past what was read, at the end of the file.
      if (holds(lastKnownEnd)) span.code = unitAt(lastKnownEnd).code;
      return span;
    }
  }
  span.end = at;
  span.stop = at + width_ > file_.size() ? TextSpan::Stop::kFileEnd : TextSpan::Stop::kLimit;
  return span;
}

Result<TextSpan> TextFinder::textOf(std::uint64_t offset, std::span<const std::uint8_t> hit) {
  const HitBasis basis = hitBasis(search_, hit.data());
  const std::uint64_t hitEnd = offset + hit.size();
  if (last_ && haveBasis_ && sameBasis(search_, basis, basis_) && offset >= last_->start &&
      hitEnd <= last_->end) {
    return *last_;
  }
  basis_ = basis;
  haveBasis_ = true;
  if (width_ == 1) glyphs_.readWith(basis_);
  const std::uint64_t reach = std::max<std::uint64_t>(kMaxTextUnits * width_, kTextRegionBytes);
  // Room for the walk back, for the walks on over the two texts after this one, and for the
  // starts that entries of a table point at.
  const std::uint64_t from = offset >= reach ? offset - reach : offset % width_;
  QUORVEL_TRY(load(from, hitEnd + 3 * reach + width_));
  learnCodes(offset, hitEnd);
  TextSpan span = walk(hitEnd, hitEnd);
  span.start = walkBack(offset);
  last_ = span;
  return span;
}

Result<std::vector<std::uint64_t>> TextFinder::startsAfter(const TextSpan& text,
                                                          std::size_t count) {
  std::vector<std::uint64_t> starts;
  TextSpan at = text;
  while (starts.size() < count && at.stop == TextSpan::Stop::kEndCode) {
    const std::uint64_t start = at.end + width_;
    if (start >= file_.size()) break;
    starts.push_back(start);
    at = walk(start, start);
  }
  return starts;
}

std::optional<std::uint64_t> TextFinder::startBefore(const TextSpan& text) const {
  if (text.start < width_ || !holds(text.start - width_) ||
      unitAt(text.start - width_).kind != Kind::kEnd) {
    return std::nullopt;
  }
  return walkBack(text.start - width_);
}

Result<bool> TextFinder::startsText(std::uint64_t offset) {
  if (offset >= file_.size()) return false;
  QUORVEL_TRY(
      hold(offset >= width_ ? offset - width_ : offset, offset + (kWordUnits + 1) * width_));
  // After an end code the text reads as text from its first or second unit on (a capital the
  // search does not know may come first): an empty one is not taken, as a run of end codes (of
  // zeros, often) would make any value pointing into it a text's start. After a unit that does
  // not read as text, it must start with kWordUnits units that do, as noise seldom does.
  auto knownRun = [&](std::uint64_t at, std::size_t units) {
    for (std::size_t i = 0; i < units; ++i, at += width_) {
      if (at + width_ > file_.size() || unitAt(at).kind != Kind::kKnown) return false;
    }
    return true;
  };
  const Unit here = unitAt(offset);
  const bool reads = here.kind == Kind::kKnown || knownRun(offset + width_, 1);
  if (offset < width_) return reads;
  const Unit before = unitAt(offset - width_);
  if (before.kind == Kind::kEnd) return reads;
  const bool word = knownRun(offset, kWordUnits) ||
                    (here.kind == Kind::kUndecoded && knownRun(offset + width_, kWordUnits));
  return word && before.kind == Kind::kUndecoded && !isSeparator(before);
}

std::uint64_t TextFinder::firstLetter(std::uint64_t from, std::uint64_t limit) const {
  // A unit that reads as text followed by another that does: a byte in front of a text (a
  // speaker's, a struct's field) reads as a letter now and then, seldom as two.
  auto texty = [&](std::uint64_t at) {
    const Unit unit = unitAt(at);
    return unit.kind == Kind::kKnown || isSeparator(unit);
  };
  std::uint64_t at = from;
  while (at < limit && holds(at) && !(unitAt(at).kind == Kind::kKnown && texty(at + width_))) {
    at += width_;
  }
  if (capitals() || at == from) return at;
  const Unit before = unitAt(at - width_);
  return before.kind == Kind::kUndecoded && !isSeparator(before) ? at - width_ : at;
}

std::string textLine(const TextSpan& text, UnitLayout unit) {
  char where[96];
  std::snprintf(where, sizeof where, "Text: 0x%llX (%llu) to 0x%llX (%llu)",
                static_cast<unsigned long long>(text.start),
                static_cast<unsigned long long>(text.start),
                static_cast<unsigned long long>(text.end), static_cast<unsigned long long>(text.end));
  std::string line = where;
  std::uint8_t code[2];
  putUnit(code, text.code, unit);
  switch (text.stop) {
    case TextSpan::Stop::kEndCode:
      line += ", ended by " + hexBytes(std::span<const std::uint8_t>(code, unit.bytes));
      break;
    case TextSpan::Stop::kNoise:
      line += ", where undecoded codes begin";
      break;
    case TextSpan::Stop::kFileEnd:
      line += ", the end of the file";
      break;
    case TextSpan::Stop::kLimit:
      line += ", no end code within " + std::to_string(kMaxTextUnits) + " units";
      break;
  }
  return line + "\n";
}

}  // namespace quorvel
