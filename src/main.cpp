// The entry point of the quorvel tool: the platform's command line handed to the run.
#include "platform.h"
#include "run.h"

int main(int argc, char** argv) {
  quorvel::platform::CommandLine commandLine(argc, argv);
  return quorvel::runQuorvel(commandLine.argc(), commandLine.argv());
}
