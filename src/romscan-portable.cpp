// RomScan where no memory mapping is built: every file is read through its buffer.
#include "romscan.h"

namespace quorvel {

bool RomScan::startMapping() { return false; }

std::optional<SystemError> RomScan::slideMapping(std::size_t) { return std::nullopt; }

void RomScan::stopMapping() {}

}  // namespace quorvel
