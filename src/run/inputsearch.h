// The searches of a folder or a disc image that read it once: the n-th hit, and the list of
// every hit. Parts are read on several threads, and what they give comes out exactly as if they
// were read one after another.
#pragma once

#include <cstdint>
#include <functional>
#include <variant>

#include "input/input.h"
#include "input/partscan.h"
#include "platform/output.h"
#include "run/searchprogress.h"
#include "scan/scan.h"
#include "search/search.h"
#include "table/tabledecoder.h"
#include "util/message.h"

namespace quorvel {

// What a search of an input tells as it goes, in the order a search of one part after another
// meets it: warnings about a part, and failures to read one, after which the others are still
// read.
struct InputReports {
  std::function<void(const Warning&)> warning;
  std::function<void(const SystemError&)> failure;
};

struct InputSearch {
  const Input& input;
  const ScanPattern& pattern;
  const InputReports& reports;
  SearchProgress* progress = nullptr;  // bytes read and parts done, or null
  unsigned threads = 1;
};

// The n-th hit (n >= 1) of the input in part order, found without its context; NotFound.
std::variant<PartHit, NotFound> findNthHit(const InputSearch& search, std::uint64_t n);

// Lists every hit of `words` into `out` in part order, each line naming its part where the
// input names parts, previews through `table` where one is given; the number listed, up to the
// first failed write.
std::uint64_t listInputHits(const InputSearch& search, const Search& words,
                            const TableDecoder* table, Output& out);

}  // namespace quorvel
