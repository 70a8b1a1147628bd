// The one printer of what a run reports: each form of the tool written in one place, user errors
// and warnings on standard output, failures of the system on standard error.
#pragma once

#include "platform/output.h"
#include "util/message.h"

namespace quorvel {

// "Error: ...", "Warning: ..." or "Unrecognized argument: ..." on `out`.
void printNotice(const Notice& notice, Output& out);
void printNotices(const Notices& notices, Output& out);

// "prefix: cause" on standard error.
void printSystemError(const SystemError& error);

// A failure in its form (`out` interrupted before standard error is written); returns 1, the
// status of a run it ends.
int printFailure(const Failure& failure, Output& out);

}  // namespace quorvel
