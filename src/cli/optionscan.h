// The option scan: the command line read into the run's options, with the messages the reading
// gives, in the order it meets them.
#pragma once

#include "run/options.h"
#include "util/message.h"

namespace quorvel {

struct ParsedOptions {
  Options options;
  Notices notices;     // in the order the scan met them
  bool fatal = false;  // the words contradict each other: nothing may be searched
};

// Reads the option words of argv[0..argc) from the last to the first, program path included: for
// a repeated option the rightmost valid use counts, and the messages come right to left. An
// option's value is visited at its own position and passes because of the word in front of it.
// Needs argc >= 3.
ParsedOptions parseOptions(int argc, const char* const* argv);

}  // namespace quorvel
