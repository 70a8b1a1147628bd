// Failures of the system as values, and their report on standard error.
#include "syserror.h"

#include <cstdio>

#include "platform.h"

namespace quorvel {

SystemError systemError(std::string prefix, int code) {
  return SystemError{std::move(prefix), platform::errorText(code)};
}

void printSystemError(const SystemError& error) {
  std::fprintf(stderr, "%s: %s\n", error.prefix.c_str(), error.cause.c_str());
}

}  // namespace quorvel
