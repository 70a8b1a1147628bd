// Weighing the pointers found. A pointer's table is its evidence; of two that share bytes the
// stronger stays; pieces of a table in another order than its texts are one table; and where the
// walk back passed over other texts, the table's entry for the last of them names the hit's.
#include "text/foundpointers.h"

#include <algorithm>
#include <tuple>

#include "text/candidatevalues.h"

namespace quorvel {
namespace {

constexpr std::size_t kMaxWeighedInRom = 16384;
constexpr std::size_t kMaxWeighed = 4096;
// Places around the walk's start tried for a table the relative search found, either way.
constexpr std::uint64_t kShiftUnits = kUnitsBeforeText;

std::size_t widthOf(const FoundPointer& p) { return formatBytes(p.hit.format); }

// Whether `a` is the stronger of two pointers that share bytes: the longer table, then the one
// aligned to its width, then low byte first, then the one that points nearer the hit (where the
// walk back passed over the starts of texts before the hit's, entries of one table point at each
// of them), then the first.
bool stronger(const FoundPointer& a, const FoundPointer& b) {
  if (strength(a) != strength(b)) return strength(a) > strength(b);
  // A base a header gives before one the relative way derives.
  if (a.relative != b.relative) return !a.relative;
  // Of two readings of one split table's low row, the high row nearer it.
  if (a.high && b.high && a.hit.offset == b.hit.offset) {
    const auto apart = [](const FoundPointer& p) {
      return *p.high > p.hit.offset ? *p.high - p.hit.offset : p.hit.offset - *p.high;
    };
    if (apart(a) != apart(b)) return apart(a) < apart(b);
  }
  const bool alignedA = a.hit.offset % widthOf(a) == 0, alignedB = b.hit.offset % widthOf(b) == 0;
  if (alignedA != alignedB) return alignedA;
  if (formatBigEndian(a.hit.format) != formatBigEndian(b.hit.format)) {
    return !formatBigEndian(a.hit.format);
  }
  if (a.target != b.target) return a.target > b.target;
  return a.hit.offset < b.hit.offset;
}

// How much a kind of start says of a table: texts after one code each (a byte after that code,
// a speaker's that differs from line to line, is another kind), then texts as many units after
// an end code, records, texts that only look like texts.
int kindRank(StartKind kind) {
  switch (kind) {
    case StartKind::kSameCode: return 3;
    case StartKind::kAfterEnd: return 2;
    case StartKind::kRecord: return 1;
    case StartKind::kTextStart: return 0;
  }
  return 0;
}

}  // namespace

std::size_t weighBudget(std::uint64_t fileSize) {
  return fileSize <= kRomBytes ? kMaxWeighedInRom : kMaxWeighed;
}

// The evidence of a pointer: the entries of its table, where three or more point at starts of
// a kind that says something of them (after one code, as far after an end code, records), or
// six or more at places that only look like starts; 2 beside a pointer to the start before or
// after its own; 1 alone. (A value's neighbours point at what looks like a start by chance often
// enough in a file full of text and tile numbers, which read as letters in a row.)
std::uint64_t strength(const FoundPointer& p) {
  constexpr std::uint64_t kLookingLikeStarts = 6;
  if (p.evidence.entries >= 3 &&
      (p.evidence.specificEntries >= 3 || p.evidence.entries >= kLookingLikeStarts)) {
    return p.evidence.entries;
  }
  // Beside an entry that holds the value of the start after or before; once weighed, only where
  // that entry's start is one of the kind (the candidates a little before the walk's start hold
  // such a neighbour by chance as often as the walk's start).
  return p.hit.ordered && (!p.weighed || p.evidence.entries >= 2) ? 2 : 1;
}

// Of pointers that share bytes, the stronger alone. A pointer in a table claims the bytes of
// all its entries: another that reads some of them with another base or byte order (entries
// whose high bytes are all alike also read in the other byte order, a byte and an entry along;
// entries of even gaps read a whole entry along) is that table misread.
std::vector<FoundPointer> apart(std::vector<FoundPointer> pointers) {
  std::vector<std::pair<std::uint64_t, std::size_t>> claims;  // (byte, pointer)
  for (std::size_t i = 0; i < pointers.size(); ++i) {
    const FoundPointer& p = pointers[i];
    const std::optional<PointerTable>& table = p.evidence.table;
    if (p.high) {
      const std::uint64_t entries = table ? table->entries : 1;
      const std::uint64_t low = table ? table->first : p.hit.offset;
      const std::uint64_t high = table ? p.evidence.highFirst : *p.high;
      for (std::uint64_t k = 0; k < entries; ++k) {
        claims.emplace_back(low + k, i);
        claims.emplace_back(high + k, i);
      }
    } else if (table) {
      for (std::uint64_t k = 0; k < table->entries; ++k) {
        for (std::size_t b = 0; b < widthOf(p); ++b) claims.emplace_back(table->first + k * table->stride + b, i);
      }
    } else {
      for (std::size_t k = 0; k < widthOf(p); ++k) claims.emplace_back(p.hit.offset + k, i);
    }
  }
  std::sort(claims.begin(), claims.end());
  std::vector<bool> outdone(pointers.size(), false);
  for (std::size_t i = 0; i < claims.size();) {
    std::size_t j = i;
    std::size_t best = claims[i].second;
    while (j < claims.size() && claims[j].first == claims[i].first) {
      if (stronger(pointers[claims[j].second], pointers[best])) best = claims[j].second;
      ++j;
    }
    for (std::size_t k = i; k < j; ++k) {
      if (claims[k].second != best) outdone[claims[k].second] = true;
    }
    i = j;
  }
  std::vector<FoundPointer> kept;
  for (std::size_t i = 0; i < pointers.size(); ++i) {
    if (!outdone[i]) kept.push_back(std::move(pointers[i]));
  }
  return kept;
}

// Where the walk back passed over the starts of texts before the hit's, the entries of one
// table point at several candidates: the hit's text is the last of them. Moves `pointer` to the
// entry of its table that points at the last candidate.
Status toLastCandidate(FileWindow& window, const StartTests& starts, FoundPointer& pointer) {
  const std::optional<PointerTable>& table = pointer.evidence.table;
  if (!table || pointer.evidence.bank) return {};
  const std::size_t bytes = pointer.high ? 1 : widthOf(pointer);
  for (std::uint64_t k = 0; k < table->entries; ++k) {
    const std::uint64_t at = table->first + k * table->stride;
    std::uint32_t value;
    if (pointer.high) {
      const std::uint64_t high = pointer.evidence.highFirst + k;
      QUORVEL_TRY_TAKE(low, window.read(at, at + 1));
      if (low.empty()) break;
      const std::uint8_t l = low[0];
      QUORVEL_TRY_TAKE(h, window.read(high, high + 1));
      if (h.empty()) break;
      value = static_cast<std::uint32_t>(h[0] << 8 | l);
    } else {
      QUORVEL_TRY_TAKE(entry, window.read(at, at + bytes));
      if (entry.size() < bytes) break;
      value = readPointer(entry.data(), pointer.hit.format);
    }
    const std::int64_t target = static_cast<std::int64_t>(value) - pointer.base;
    if (target <= static_cast<std::int64_t>(pointer.target) ||
        !starts.isCandidate(static_cast<std::uint64_t>(target))) {
      continue;
    }
    pointer.target = static_cast<std::uint64_t>(target);
    pointer.hit.offset = at;
    pointer.hit.value = value;
    if (pointer.high) pointer.high = pointer.evidence.highFirst + k;
  }
  return {};
}

// Pieces of one table: a table in another order than the texts is followed from a pointer as
// far as its entries point at starts of the pointer's kind, and an entry that does not (the
// first text of a script, after code) cuts it in pieces, each with a pointer of its own. Pieces
// of one format, base and stride no more than two entries apart are one table, which each of
// their pointers is given.
void joinPieces(std::vector<FoundPointer>& pointers) {
  std::vector<FoundPointer*> pieces;
  for (FoundPointer& p : pointers) {
    if (p.evidence.table && !p.high && !p.evidence.bank) pieces.push_back(&p);
  }
  auto key = [](const FoundPointer* p) {
    const PointerTable& t = *p->evidence.table;
    return std::make_tuple(p->hit.format, p->base, t.stride, t.first % t.stride);
  };
  std::sort(pieces.begin(), pieces.end(), [&](const FoundPointer* a, const FoundPointer* b) {
    if (key(a) != key(b)) return key(a) < key(b);
    return a->evidence.table->first < b->evidence.table->first;
  });
  for (std::size_t i = 0; i < pieces.size();) {
    std::size_t j = i + 1;
    PointerTable joined = *pieces[i]->evidence.table;
    while (j < pieces.size() && key(pieces[j]) == key(pieces[i]) &&
           pieces[j]->evidence.table->first <= joined.last + 1 + 2 * joined.stride) {
      joined.last = std::max(joined.last, pieces[j]->evidence.table->last);
      ++j;
    }
    if (j > i + 1) {
      const std::size_t bytes = widthOf(*pieces[i]);
      joined.entries = (joined.last + 1 - bytes - joined.first) / joined.stride + 1;
      const bool specific = std::any_of(pieces.begin() + static_cast<std::ptrdiff_t>(i),
                                        pieces.begin() + static_cast<std::ptrdiff_t>(j),
                                        [](const FoundPointer* p) { return p->evidence.specificEntries >= 3; });
      for (std::size_t k = i; k < j; ++k) {
        TableEvidence& evidence = pieces[k]->evidence;
        evidence.table = joined;
        evidence.entries = std::max(evidence.entries, joined.entries);
        if (specific) evidence.specificEntries = std::max(evidence.specificEntries, joined.entries);
      }
    }
    i = j;
  }
}

// The table of the relative search's hit, for the place around the walk's start it names best:
// as the search matched differences, the value may point at each text a few bytes before its
// first letter, or after a code taken for the end code.
Result<FoundPointer> weighRelative(FileWindow& window, StartTests& starts, const BaseRule& rule,
                                   FoundPointer pointer, bool shifts) {
  const std::uint64_t walk = starts.walkStart();
  const std::uint64_t reach = shifts ? kShiftUnits * starts.width() : 0;
  std::optional<FoundPointer> best;
  // Of places with tables as long, one whose starts share the code before them (or their place
  // after an end code, or a record's width) over one whose starts only look like starts; then
  // the one nearest its first letter.
  auto better = [&](const FoundPointer& a, const FoundPointer& b) {
    if (a.evidence.entries != b.evidence.entries) return a.evidence.entries > b.evidence.entries;
    const auto specific = [](const FoundPointer& p) {
      return std::make_pair(kindRank(p.evidence.specificKind), p.evidence.specificEntries);
    };
    if (specific(a) != specific(b)) return specific(a) > specific(b);
    const std::uint64_t ta = starts.shape(a.target).letter - a.target;
    const std::uint64_t tb = starts.shape(b.target).letter - b.target;
    if (ta != tb) return ta < tb;
    return a.target == walk && b.target != walk;
  };
  const std::uint64_t from = std::max(starts.firstCandidate(), walk - std::min(walk, reach));
  for (std::uint64_t at = from; at <= walk + reach && at <= starts.lastCandidate();
       at += starts.width()) {
    if (!starts.isCandidate(at)) continue;
    FoundPointer shifted = pointer;
    shifted.target = at;
    shifted.base = static_cast<std::int64_t>(pointer.hit.value) - static_cast<std::int64_t>(at);
    QUORVEL_TRY_TAKE(evidence, tableEvidence(window, starts,
                                             {pointer.hit.offset, pointer.hit.format, shifted.base,
                                              at, pointer.hit.stride},
                                             rule));
    shifted.evidence = std::move(evidence);
    if (!best || better(shifted, *best)) best = shifted;
  }
  if (!best) best = pointer;
  // The three entries the search matched are a table whatever their starts look like.
  best->evidence.specificEntries = std::max<std::uint64_t>(best->evidence.specificEntries, 3);
  if (best->evidence.entries < 3) {
    const std::size_t stride = pointer.hit.stride;
    best->evidence.entries = 3;
    best->evidence.table = PointerTable{pointer.hit.offset,
                                        pointer.hit.offset + 2 * stride + widthOf(pointer) - 1, 3,
                                        stride};
  }
  best->mapping = mappingOf(rule, best->target, best->base);
  best->weighed = true;
  return *best;
}

}  // namespace quorvel
