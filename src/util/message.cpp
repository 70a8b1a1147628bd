// Failures of the system as values.
#include "util/message.h"

#include <cstring>

namespace quorvel {

SystemError systemError(std::string prefix, int code) {
  return SystemError{std::move(prefix), std::strerror(code)};
}

}  // namespace quorvel
