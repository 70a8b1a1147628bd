// The forms of the tool's messages.
#include "cli/messages.h"

#include <cstdio>
#include <string>

#include "platform/platform.h"

namespace quorvel {
namespace {

void printLine(Output& out, std::string_view form, const std::string& text) {
  out.write(form);
  out.write(text);
  out.write("\n");
}

}  // namespace

// std::get in the last branch throws when the notice holds another kind, so a kind added to Notice
// needs a branch of its own ahead of it.
void printNotice(const Notice& notice, Output& out) {
  if (const auto* error = std::get_if<UserError>(&notice)) {
    printLine(out, "Error: ", error->text);
  } else if (const auto* warning = std::get_if<Warning>(&notice)) {
    printLine(out, "Warning: ", warning->text);
  } else {
    printLine(out, "Unrecognized argument: ", std::get<UnknownArgument>(notice).text);
  }
}

void printNotices(const Notices& notices, Output& out) {
  for (const Notice& notice : notices) printNotice(notice, out);
}

void printSystemError(const SystemError& error) {
  const std::string line = error.prefix + ": " + error.cause + "\n";
  if (platform::isConsole(stderr)) {
    platform::writeConsole(stderr, line);
  } else {
    // The size is passed along, so a zero byte inside the cause does not cut the line short.
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
}

int printFailure(const Failure& failure, Output& out) {
  if (const auto* error = std::get_if<UserError>(&failure)) {
    printNotice(*error, out);
  } else {
    // A progress line on the terminal is cleared by this call; made after the error is written, it
    // would leave the two mixed on one line.
    out.interrupt();
    printSystemError(std::get<SystemError>(failure));
  }
  return 1;
}

}  // namespace quorvel
