// The values pointers to a text's candidate starts hold: a range of them under each reading of
// the base its bank has, with the starts of the texts around it, for the exact search and the
// rows of split tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pointers/pointerscan.h"
#include "pointers/splitscan.h"
#include "pointers/systembase.h"
#include "text/textspan.h"

namespace quorvel {

// How the values of one range are read: the base and the name of its mapping.
struct RangeReading {
  std::int64_t base = 0;
  std::string mapping;
};

// How far the starts of the texts before a text and after it lie, the nearest first.
struct Neighbours {
  std::optional<std::uint64_t> before[2], after[2];
};

// The neighbours of the text `text` that `finder` found last, and `after`, the starts after it.
Neighbours neighboursOf(const TextFinder& finder, const TextSpan& text,
                        const std::vector<std::uint64_t>& after);

// The ranges of values that pointers to the candidates [first, last] hold (every unit of
// `width` bytes), under each reading `rule` gives them, added for text `id` with the starts of
// the same kind around it, each range's reading in `readings` at its index; split rows too, where
// the system keeps them and `split` is given.
void addCandidates(PointerTargets& targets, std::vector<RangeReading>& readings,
                   SplitTargets* split, std::vector<RangeReading>* splitReadings,
                   const BaseRule& rule, std::uint64_t first, std::uint64_t last, std::size_t width,
                   std::uint32_t id, const Neighbours& neighbours);

// The name the rule gives the reading of `base` at `offset`, if it has one.
std::string mappingOf(const BaseRule& rule, std::uint64_t offset, std::int64_t base);

}  // namespace quorvel
