// The main module of the quorvel tool: the command line, the search string, the scan and its
// report, and the table file. `main` is a thin entry over `runQuorvel`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace quorvel {

// Runs the tool over an argument vector as `main` receives it and returns the exit status.
// Output goes to the process's standard output and standard error.
int runQuorvel(int argc, char** argv);

// 1 when a - b equals c - d in full integer width: search characters a and b (signed), data
// bytes c and d (unsigned). Nothing wraps and wildcards mean nothing here.
int checkRelativity(signed char a, signed char b, unsigned char c, unsigned char d);

// The plain scan, one candidate per start offset, that the fast kernel is held against: same
// contract as scanBlock over the search string `text` (2 to 30 characters).
std::optional<std::size_t> scanReference(const char* text, const std::uint8_t* data,
                                         std::size_t size, std::uint64_t& remaining);

}  // namespace quorvel
