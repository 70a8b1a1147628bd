// The entry point of the quorvel tool: the platform's command line handed to the run.
#include "cli/messages.h"
#include "cli/run.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  // First of all, so that no file the run opens can take the number of a closed standard stream.
  if (const int code = quorvel::platform::openClosedStandardDescriptors(); code != 0) {
    quorvel::printSystemError(quorvel::systemError("Opening the null device", code));
    return 1;
  }
  const quorvel::platform::Utf8Console console;
  quorvel::platform::CommandLine commandLine(argc, argv);
  return quorvel::runQuorvel(commandLine.argc(), commandLine.argv());
}
