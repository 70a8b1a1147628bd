// Failures of the system as values, and their report on standard error.
#include "syserror.h"

#include <cstdio>
#include <cstring>

namespace quorvel {

SystemError systemError(std::string prefix, int code) {
  return SystemError{std::move(prefix), std::strerror(code)};
}

void printSystemError(const SystemError& error) {
  std::fprintf(stderr, "%s: %s\n", error.prefix.c_str(), error.cause.c_str());
}

}  // namespace quorvel
