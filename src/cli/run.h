// One run of the tool over an argument vector: the command line, the search, the scan and what
// it reports, wired together.
#pragma once

namespace quorvel {

// Runs the tool over an argument vector as `main` receives it (argv[argc] is a null pointer) and
// returns the exit status. Output goes to the process's standard output and standard error.
int runQuorvel(int argc, char** argv);

}  // namespace quorvel
