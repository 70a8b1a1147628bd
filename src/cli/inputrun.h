// The search of a folder or a disc image: the input opened, its hit reported, listed or ranked
// with its place, the other parts read on when one cannot be, and a progress line.
#pragma once

#include "cli/runsteps.h"
#include "input/input.h"
#include "platform/output.h"

namespace quorvel {

// Searches the folder or image of `kind` that the ROM path names; the exit status: 1 as well
// when a part could not be read.
int searchInput(const Prepared& run, InputKind kind, Output& out);

}  // namespace quorvel
