// Reads a small file (a table, an alphabet) whole into memory, with a limit on its size so that a
// huge file or a device such as /dev/zero is refused instead of read without end; a FIFO, and on
// Windows a name of a device, are refused before anything is read.
#pragma once

#include <cstddef>
#include <string>
#include <variant>

#include "util/message.h"

namespace quorvel {

// The file holds more than the limit.
struct TooLarge {};

// The bytes of the file at `path` (a UTF-8 path on every system), when it holds at most `limit`
// bytes; no more than `limit` + 1 bytes are ever read. Open and read failures, a FIFO and a
// device name carry the path as their prefix.
std::variant<std::string, TooLarge, SystemError> readWholeFile(const std::string& path,
                                                               std::size_t limit);

}  // namespace quorvel
