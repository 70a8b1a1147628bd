// The reading of "-rank": every hit of an input scored in one pass, in part order, the parts of a
// folder or disc image on several threads and the scores of one file on a few; and hits read
// again by a position that places each part after the one before.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "input/partscan.h"
#include "rank/rank.h"
#include "run/inputsearch.h"
#include "scan/scanset.h"
#include "util/message.h"
#include "util/result.h"

namespace quorvel {

struct RankRequest;

// Hits scored, a batch of them in file order: each hit's position (the sizes of the parts before
// its own plus its offset), number and score, its place, and for a list its line without its
// number (put together on the thread that scored it).
struct ScoredBatch {
  struct Place {
    std::uint32_t part = 0;
    std::uint64_t offset = 0;  // in the part's file
    const std::string* file = nullptr;  // of a disc, and the offset in it
    std::uint64_t fileOffset = 0;
    std::optional<StreamPlace> stream;
  };
  std::vector<RankedHit> hits;
  std::vector<Place> places;
  std::string lines;
  std::vector<std::uint32_t> ends;  // of each hit's line in `lines`

  HitPlace placeOf(std::size_t i) const {
    HitPlace place = placeInPart(places[i].part, places[i].offset);
    if (places[i].file != nullptr) place.file = DiscFilePlace{places[i].file, places[i].fileOffset};
    place.stream = places[i].stream;
    return place;
  }
  void clear() {
    hits.clear();
    places.clear();
    lines.clear();
    ends.clear();
  }
};

class InputRankSource {
 public:
  // Takes a batch of hits scored; the failure that ends the ranking.
  using Take = std::function<Status(ScoredBatch&)>;

  // Ranks the hits of `input`, telling warnings and the parts that cannot be read through
  // `reports`, on up to `threads` threads.
  InputRankSource(const Input& input, const InputReports& reports, unsigned threads,
                  std::uint64_t stretch = kStretchBytes)
      : input_(input), reports_(reports), threads_(threads), stretch_(stretch), reader_(input) {}

  // Reads the input once and hands every hit of `set` to `take` in part order, numbered from 1
  // and scored, its position the sizes of the parts before its own plus its offset: the number
  // of hits, or the failure to read a ROM file or the one `take` gives. A part of several that
  // cannot be read is told and its hits are left out.
  Result<std::uint64_t, Failure> scoreEveryHit(const RankRequest& request, const ScanSet& set,
                                               const Take& take);

  // The occurrence of `length` bytes at `position` (fewer where its part ends) with `context`
  // bytes on either side where the part has them, and its place; the failure to read it again.
  Result<void, Failure> occurrenceAt(std::uint64_t position, std::size_t length,
                                     std::size_t context, Occurrence& out, HitPlace& place);
  // The same through `reader`, a reader of this input of the caller's own (one for each thread
  // that reads).
  Result<void, Failure> occurrenceAt(PartReader& reader, std::uint64_t position,
                                     std::size_t length, std::size_t context, Occurrence& out,
                                     HitPlace& place) const;

  // The hits in streams' data take the positions from this on, one each, in the order they are
  // taken; the parts' bytes those below it.
  static constexpr std::uint64_t kStreamPositions = std::uint64_t{1} << 39;

  // The part that holds `position`, and the position of a part's first byte.
  std::size_t partAt(std::uint64_t position) const;
  std::uint64_t baseOf(std::size_t part) const { return bases_[part]; }

  // Whether lines name the part or the disc's file of each hit, so that places must be kept.
  bool namesPlaces() const { return input_.namesParts() || input_.disc.has_value(); }

  const Input& input() const { return input_; }
  PartReader& reader() { return reader_; }
  const InputReports& reports() const { return reports_; }

 private:
  // The position of the hit `i` of `batch`, whose offset counts from `base`.
  std::uint64_t positionOf(const ScoredBatch& batch, std::size_t i, std::uint64_t base);
  Result<std::uint64_t, Failure> scoreOnePart(const RankRequest& request, const ScanSet& set,
                                              const Take& take);
  Result<std::uint64_t, Failure> scoreParts(const RankRequest& request, const ScanSet& set,
                                            const std::vector<ScanUnit>& units,
                                            const Take& take);

  const Input& input_;
  const InputReports& reports_;
  unsigned threads_;
  std::uint64_t stretch_;
  // From the scores: each part's size as it was read, and the position of its first byte (the
  // sizes of the parts before it).
  std::vector<std::uint64_t> sizes_;
  std::vector<std::uint64_t> bases_;
  // The places of the hits in streams' data, by their positions from kStreamPositions on.
  std::vector<HitPlace> streamHits_;
  PartReader reader_;
};

}  // namespace quorvel
