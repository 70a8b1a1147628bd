// The run of one search below the command line: the table given and the alphabets loaded, the
// search compiled, the input opened (a ROM file, a folder, a disc image), then the report of the
// chosen hit (with its table and pointers), the list of every hit, or their ranking, all handed to
// the edge as they come.
#pragma once

#include "run/edge.h"
#include "run/options.h"

namespace quorvel {

// Runs the search `options` asks for; the exit status.
int runSearch(const Options& options, RunEdge& edge);

}  // namespace quorvel
