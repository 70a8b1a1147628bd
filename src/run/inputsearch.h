// The searches of an input that read it once: the n-th hit, and the list of every hit. A ROM file
// is an input of one part; the parts of a folder or disc image are read on several threads, and
// what they give comes out exactly as if they were read one after another.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <variant>

#include "input/input.h"
#include "input/partscan.h"
#include "platform/output.h"
#include "run/searchprogress.h"
#include "scan/scanset.h"
#include "search/search.h"
#include "table/tabledecoder.h"
#include "util/message.h"
#include "util/result.h"

namespace quorvel {

// What a search of an input tells as it goes, in the order a search of one part after another
// meets it: warnings about a part, and failures to read one, after which the others are still
// read. A failure of the ROM file given, an input of one part, ends the search instead.
struct InputReports {
  std::function<void(const Warning&)> warning;
  std::function<void(const SystemError&)> failure;
};

struct InputSearch {
  const Input& input;
  const ScanSet& set;                  // the search, or the spellings of one
  std::span<const Search> spellings;   // what the set was made of, for the previews
  const InputReports& reports;
  SearchProgress* progress = nullptr;  // bytes read and parts done, or null
  unsigned threads = 1;
  std::uint64_t stretch = kStretchBytes;  // the large files are cut into units of this size
  bool unpack = false;  // the compressed streams searched unpacked, in the place of their bytes
};

// The number of pointers to the text of a hit, where "-all" counts them: by the hit's place.
using PointersOf = std::function<std::uint64_t(const HitPlace& place)>;

// The n-th hit (n >= 1) of the input in part order; NotFound; or the failure that ends the
// search of a ROM file.
std::variant<PartHit, NotFound, SystemError> findNthHit(const InputSearch& search,
                                                        std::uint64_t n);

// Lists every hit into `out` in part order, each line naming its part where the input names
// parts and its file where a disc's file system holds it, previews through `table` where one is
// given, with the number of its text's pointers where `pointers` counts them: the number listed,
// up to the first failed write; or the failure that ends the search of a ROM file, after the
// lines before it.
Result<std::uint64_t> listInputHits(const InputSearch& search, const TableDecoder* table,
                                    Output& out, const PointersOf& pointers = {});

}  // namespace quorvel
