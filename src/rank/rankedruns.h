// Hits in rank order, more of them than memory holds: sorted runs kept in memory while they fit
// and written beyond that to a scratch file that nobody else sees, read back merged, best first.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "platform/platform.h"
#include "rank/rank.h"
#include "util/message.h"
#include "util/result.h"

namespace quorvel {

class RankedRuns {
 public:
  // Holds up to `capacity` hits (at least 1) in memory. The hits are sorted in runs of up to a
  // million, kept in memory; when another run would not fit beside those kept, they are written
  // out. The room for the first run grows with it, so that a few hits take little.
  explicit RankedRuns(std::size_t capacity);

  // Adds a hit; the failure to write a run.
  Status add(const RankedHit& hit);

  // Ends the adding: what is held is sorted, and written out when runs were written before.
  Status finish();

  // After finish, the next hit in rank order, none after the last; the failure to read a run.
  Result<std::optional<RankedHit>> next();

 private:
  // The part of a run read back, and where the rest of it lies in the scratch file; a run kept in
  // memory is read back whole.
  struct Cursor {
    std::uint64_t nextHit = 0;  // the index in the scratch file of the first hit not yet read
    std::uint64_t left = 0;     // hits of the run not yet read
    std::vector<RankedHit> read;
    std::size_t at = 0;  // in `read`
  };

  // Ends the run being filled: sorted and kept.
  Status endRun();
  // Writes a run kept in memory out to the scratch file, and lets its room go.
  Status writeOut(Cursor& run);
  Status refill(Cursor& cursor);
  // Whether the next hit of run `a` ranks after that of run `b`: the order of the heap.
  bool runWorse(std::size_t a, std::size_t b) const;

  std::size_t capacity_;
  std::size_t runHits_;          // the most hits of one run
  std::vector<RankedHit> held_;  // the run being filled
  bool byOffset_ = true;         // whether its hits came by rising offset
  std::size_t kept_ = 0;         // hits of the runs kept in memory
  platform::OwnedFile scratch_;
  std::uint64_t written_ = 0;  // hits in the scratch file
  std::vector<Cursor> cursors_;
  std::vector<std::size_t> heap_;  // cursors that have hits left, the one with the best on top
};

}  // namespace quorvel
