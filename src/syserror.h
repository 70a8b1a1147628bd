// Failures of the system (opening, reading, writing files) as values, and the one place that
// prints them: "prefix: cause" on standard error.
#pragma once

#include <string>

namespace quorvel {

struct SystemError {
  std::string prefix;  // what was being done, or the path that could not be opened
  std::string cause;   // the system's description of the cause
};

// The error for the errno value `code`, described as the C library describes it.
SystemError systemError(std::string prefix, int code);

void printSystemError(const SystemError& error);

}  // namespace quorvel
