// "-rank" over a folder or a disc image: the parts counted and scored on several threads, in
// part order, and hits read again by a position that places each part after the one before.
#pragma once

#include <cstdint>
#include <vector>

#include "input/partscan.h"
#include "run/inputsearch.h"
#include "run/ranking.h"

namespace quorvel {

class InputRankSource : public RankSource {
 public:
  // Ranks the hits of `input`, telling warnings and failures through `reports` when the count
  // meets them; the parts that fail then are left out of the passes after it.
  InputRankSource(const Input& input, const InputReports& reports, unsigned threads)
      : input_(input), reports_(reports), threads_(threads), reader_(input) {}

  // The parts' sizes and places come from a pass of their own, which counts the hits of each on
  // several threads; the spellings of a table's entries are not searched in the parts of an
  // input: only the string as written (`set`'s first spelling).
  bool readsBeforeScoring() const override { return true; }
  std::optional<Failure> prepare(const RankRequest& request, const ScanSet& set) override;
  std::variant<std::uint64_t, Failure> scoreEveryHit(const RankRequest& request,
                                                     const ScanSet& set,
                                                     const Take& take) override;
  std::optional<Failure> occurrenceAt(std::uint64_t position, std::size_t length,
                                      std::size_t context, Occurrence& out,
                                      HitPlace& place) override;
  std::string listedPlace(const HitPlace& place) const override;

 private:
  const Input& input_;
  const InputReports& reports_;
  unsigned threads_;
  // From the count: each part's size, whether it could be read, and the position of its first
  // byte (the sizes of the parts before it).
  std::vector<std::uint64_t> sizes_;
  std::vector<bool> failed_;
  std::vector<std::uint64_t> bases_;
  PartReader reader_;
};

}  // namespace quorvel
