// What "-dump" does with the reported hit: the pointer search of "-pointers", then the table of
// "-mktbl" (with the code between words and the end code the search revealed) and the Atlas
// script of the texts the pointer table lists, `<name>.atlas.txt` beside the table; both checked
// before either is written, each written whole or not at all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "input/input.h"
#include "input/partscan.h"
#include "run/edge.h"
#include "search/search.h"
#include "table/giventable.h"

namespace quorvel {

struct DumpRequest {
  const Input& input;
  const Search& search;        // the hit's spelling
  const GivenTable* given;     // "-tbl", or null
  std::optional<std::int64_t> base;  // "-base"
  const PartHit& hit;
  std::string named;           // the path the table and the script are named after
  bool makeTable = false;      // "-mktbl"
  bool overwrite = false;      // "-f"
};

// Dumps the script of `request`'s hit, telling `edge` what it does in order: the table's line, the
// lines of the text and its pointers, then "Script: NAME, N texts and M pointers"; the exit
// status (1 where nothing could be written, or not all).
int dumpHit(const DumpRequest& request, RunEdge& edge);

}  // namespace quorvel
