// RomScan where no memory mapping is built: every file is read through its buffer.
#include "rom/romscan.h"

#include <cerrno>

namespace quorvel {

bool RomScan::startMapping() { return false; }

std::optional<SystemError> RomScan::slideMapping(std::size_t) { return std::nullopt; }

void RomScan::stopMapping() {}

bool RomScan::readWindow(void (*body)(void*), void* context) {
  body(context);
  return true;
}

// Never asked for: a window read into the buffer has no faults of its own.
SystemError RomScan::windowFault() const { return systemError("Copying ROM into RAM", EIO); }

}  // namespace quorvel
