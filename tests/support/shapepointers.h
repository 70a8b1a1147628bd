// The pointer search of a ROM the generator of pointershapes.h made, as "-pointers" and "-all"
// run it for the first hit of the ROM's word: for the tests and for bench/pointer_eval.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "support/pointershapes.h"
#include "text/textpointers.h"
#include "util/unit.h"

namespace quorvel::testing {

struct ShapePointers {
  PointerSetup setup;                    // the base the ROM's header tells, if any
  UnitLayout unit;                       // of the search
  std::optional<PointerReport> report;   // none where a read of the search failed
  std::optional<std::uint64_t> counted;  // what "-all" counts for the hit, where a base is known
};

// Writes `rom` to `path` and searches the pointers to the text of its word's first hit there;
// none where the word is not found or the file cannot be opened again.
std::optional<ShapePointers> searchShapePointers(const ShapeRom& rom, const std::string& path);

}  // namespace quorvel::testing
