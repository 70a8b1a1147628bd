// How a path names a file under the file name rules of POSIX systems or of Windows, and which
// names Windows takes as devices rather than files.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"
#include "util/message.h"

namespace quorvel {

// The name of the file that the last component of `path` names. POSIX rules take it as it is;
// Windows rules drop a drive in front of a drive-relative path ("C:game.smc" gives "game.smc")
// and the dots and spaces at the end of the name, which Windows drops too ("zelda.smc. " gives
// "zelda.smc").
std::string systemFileName(std::string_view path, platform::NameRules rules);

// Whether, under Windows rules, the last component of `path` names a device: CON, PRN, AUX, NUL,
// COM0 to COM9, LPT0 to LPT9 (and COM or LPT with a superscript 1, 2 or 3), CONIN$ and CONOUT$, in
// any case, with or without an extension, and with spaces or dots after it ("aux .smc",
// "nul."). Opening one may block or fail in ways a file does not. Never under POSIX rules.
bool namesDevice(std::string_view path, platform::NameRules rules);

// The failure for a ROM or table path that names a device, with the path as its prefix.
SystemError deviceNameError(std::string_view path);

}  // namespace quorvel
