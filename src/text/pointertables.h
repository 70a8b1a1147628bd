// The table around a pointer, which is the evidence that it is one: entries a stride apart (or
// the bytes of a split table's two rows) whose values point at starts of the same kind as its
// own, and for far pointers the bank byte beside every entry that names the bank of its text.
#pragma once

#include <cstdint>
#include <optional>

#include "pointers/filewindow.h"
#include "pointers/pointerformat.h"
#include "pointers/splitscan.h"
#include "pointers/systembase.h"
#include "text/textstarts.h"
#include "util/message.h"
#include "util/result.h"

namespace quorvel {

// A run of entries a stride apart that point at starts of one kind.
struct PointerTable {
  std::uint64_t first = 0;  // the first entry's offset
  std::uint64_t last = 0;   // the last byte of the last entry
  std::uint64_t entries = 0;
  std::size_t stride = 0;
  bool operator==(const PointerTable&) const = default;
};

// The byte beside a far pointer that names the bank of its text.
struct BankByte {
  std::uint64_t at = 0;
  std::uint32_t bank = 0;
  bool operator==(const BankByte&) const = default;
};

struct TableEvidence {
  std::uint64_t entries = 1;          // of the pointer's table, its own included: 1 alone
  StartKind kind = StartKind::kTextStart;  // of the starts its entries point at
  // The most entries under a kind other than kTextStart, and that kind: the first text of a
  // script often follows code, not the end code the others follow, and only looks like a start.
  std::uint64_t specificEntries = 1;
  StartKind specificKind = StartKind::kTextStart;
  std::optional<PointerTable> table;  // of three entries or more; of a split table, its low row
  std::optional<BankByte> bank;       // a far pointer's
  std::uint64_t highFirst = 0;        // a split table's high row: its first byte
};

// A pointer stored whole: its value at `offset` in `format`, `target` under `base`. With a
// stride, only the table of that stride is followed (the relative search found it so).
struct StoredPointer {
  std::uint64_t offset = 0;
  PointerFormat format = PointerFormat::k16le;
  std::int64_t base = 0;
  std::uint64_t target = 0;
  std::size_t stride = 0;
};

// Entries a table is followed for at most, either way from a pointer.
inline constexpr std::uint64_t kMaxTableEntries = 4096;

// The table `pointer` stands in, for the strides from its width to kMaxPointerStride: the stride
// and kind of start with the most entries, the smaller stride on a tie; and under a `rule` whose
// system switches banks, the table of far pointers with a bank byte before or after each entry
// where it has as many entries.
Result<TableEvidence> tableEvidence(FileWindow& window, StartTests& starts,
                                    const StoredPointer& pointer, const BaseRule& rule);

// The rows of the split table that `hit` (low and high byte) stands in, pointing at `target`
// under `base`.
Result<TableEvidence> splitEvidence(FileWindow& window, StartTests& starts, const SplitHit& hit,
                                    std::int64_t base, std::uint64_t target);

}  // namespace quorvel
