// The two kinds of failure that end a run early: a user error, reported on standard output as one
// "Error: " line, and a failure of the system, reported on standard error.
#pragma once

#include <string>
#include <variant>

#include "syserror.h"

namespace quorvel {

struct UserError {
  std::string message;  // the whole line, "Error: ...\n"
};

using Failure = std::variant<UserError, SystemError>;

}  // namespace quorvel
