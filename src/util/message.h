// The failures and reports of a run as values. Units hand them up; the command line prints each
// once, in the tool's forms: "Error: " and "Warning: " lines on standard output, and the system
// error printer's "prefix: cause" on standard error.
#pragma once

#include <string>
#include <variant>
#include <vector>

namespace quorvel {

// A mistake in what the user asked for: "Error: <text>\n".
struct UserError {
  std::string text;  // without "Error: " and the line end
};

// Something the user should know that does not stop the run: "Warning: <text>\n".
struct Warning {
  std::string text;  // without "Warning: " and the line end
};

// An option word the scan does not know: "Unrecognized argument: <text>\n".
struct UnknownArgument {
  std::string text;
};

// A failure of the system (opening, reading, writing files): "<prefix>: <cause>\n" on standard
// error.
struct SystemError {
  std::string prefix;  // what was being done, or the path that could not be opened
  std::string cause;   // the system's description of the cause
};

// The failure for the errno value `code`, described as the C library describes it.
SystemError systemError(std::string prefix, int code);

// What ends a run early, with status 1.
using Failure = std::variant<UserError, SystemError>;

// What a step of the run reports without stopping it, in the order it was met.
using Notice = std::variant<UserError, Warning, UnknownArgument>;
using Notices = std::vector<Notice>;

}  // namespace quorvel
