// Candidate starts and starts of the same kind. A table lists texts of one kind: lines each after
// an end code (a speaker's byte after it, or a struct's fields, as many bytes in each), records
// of one width, or texts after a control code. A value that points at a text by chance has
// neighbours that point anywhere; a real table's neighbours point at the same kind of start, the
// same distance before a text.
#include "text/textstarts.h"

namespace quorvel {

StartTests::StartTests(TextFinder& finder, const TextSpan& text, std::uint64_t hitStart)
    : finder_(finder), text_(text), width_(finder.width()) {
  std::uint64_t earliest = text.start;
  TextSpan previous = text;
  for (std::size_t k = 0; k < kTextsBefore && finder.fileSize() <= kRomBytes; ++k) {
    const std::optional<std::uint64_t> start = finder.startBefore(previous);
    if (!start || text.start - *start > kBytesBefore) break;
    earliest = previous.start = *start;
  }
  const std::uint64_t before = kUnitsBeforeText * width_;
  first_ = earliest >= before ? earliest - before : earliest % width_;
  last_ = std::max(hitStart, text.start);
  afterEnd_ = text.start >= width_ &&
              finder.unit(text.start - width_).kind == TextFinder::Kind::kEnd;
}

StartShape StartTests::shape(std::uint64_t candidate) const {
  StartShape shape;
  shape.at = candidate;
  shape.letter = finder_.firstLetter(candidate, last_);
  if (candidate >= width_) {
    const TextFinder::Unit before = finder_.unit(candidate - width_);
    if (before.kind != TextFinder::Kind::kKnown && !finder_.isSeparator(before)) {
      shape.codeBefore = before.code;
    }
  }
  if (afterEnd_ && candidate >= text_.start) shape.afterEnd = (candidate - text_.start) / width_;
  return shape;
}

Result<bool> StartTests::letterAt(std::uint64_t at) {
  QUORVEL_TRY_TAKE(held, finder_.hold(at, at + 2 * width_));
  if (!held) return false;
  const TextFinder::Unit here = finder_.unit(at);
  if (here.kind == TextFinder::Kind::kKnown) return true;
  if (here.kind != TextFinder::Kind::kUndecoded || finder_.isSeparator(here)) return false;
  return finder_.unit(at + width_).kind == TextFinder::Kind::kKnown;
}

Result<bool> StartTests::mayStart(const StartShape& shape, std::uint64_t target) {
  if (target % width_ != shape.at % width_) return false;
  const std::uint64_t at = target + (shape.letter - shape.at);
  QUORVEL_TRY_TAKE(held, finder_.hold(at, at + 2 * width_));
  if (!held) return false;
  return finder_.unit(at).kind == TextFinder::Kind::kKnown ||
         finder_.unit(at + width_).kind == TextFinder::Kind::kKnown;
}

Result<bool> StartTests::same(const StartShape& shape, StartKind kind, std::uint64_t target,
                              std::uint64_t record) {
  const std::uint64_t distance = shape.letter - shape.at;
  if (target % width_ != shape.at % width_) return false;
  if (kind == StartKind::kTextStart) return finder_.startsText(target + distance);
  QUORVEL_TRY_TAKE(letter, letterAt(target + distance));
  if (!letter) return false;
  switch (kind) {
    case StartKind::kSameCode: {
      if (!shape.codeBefore || target < width_) return false;
      QUORVEL_TRY(finder_.hold(target - width_, target));
      const TextFinder::Unit before = finder_.unit(target - width_);
      return before.kind != TextFinder::Kind::kKnown && before.code == *shape.codeBefore;
    }
    case StartKind::kAfterEnd: {
      if (!shape.afterEnd) return false;
      const std::uint64_t back = (*shape.afterEnd + 1) * width_;
      if (target < back) return false;
      QUORVEL_TRY(finder_.hold(target - back, target));
      if (finder_.unit(target - back).kind != TextFinder::Kind::kEnd) return false;
      for (std::uint64_t at = target - back + width_; at < target; at += width_) {
        if (finder_.unit(at).kind == TextFinder::Kind::kEnd) return false;
      }
      return true;
    }
    case StartKind::kRecord: {
      if (record == 0) return false;
      const std::uint64_t apart = target > shape.at ? target - shape.at : shape.at - target;
      return apart % record == 0;
    }
    case StartKind::kTextStart: break;
  }
  return false;
}

}  // namespace quorvel
