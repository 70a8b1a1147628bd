// Reads of a mapped file that the system cannot serve, turned from a signal into a result: a file
// that shrank under its mapping, or a page that could not be read, raises SIGBUS on the read.
#pragma once

#include <cstdint>

#include "util/message.h"

namespace quorvel {

// Runs `body(context)` and gives true when it ran to its end, false when a SIGBUS cut it short.
// The signal ends the body where it stands, without unwinding: nothing in it may need
// destroying (plain scanning and copying of bytes). A SIGBUS outside such a run, or in another
// thread, keeps its default action. Nested runs are not supported.
bool runCatchingMapFaults(void (*body)(void*), void* context);

// Why reading the mapping of descriptor `fd` failed, `mappedSize` bytes having been mapped: the
// file shrank when it is now shorter than that, an I/O error otherwise. The prefix is "Copying ROM
// into RAM".
SystemError mapFaultError(int fd, std::uint64_t mappedSize);

}  // namespace quorvel
