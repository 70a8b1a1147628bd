// The bytes the stream finder reads (a ByteSpace: a file, a stretch of one, bytes in memory), read
// forwards for a decoder a block at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "rom/bytespace.h"
#include "unpack/packedinput.h"
#include "util/message.h"

namespace quorvel {

// A space read forwards from an offset, for a decoder: a block at a time, the block kept for the
// next start that lies in it.
class SourceInput final : public PackedInput {
 public:
  SourceInput(const ByteSpace& source, std::size_t blockSize);

  // The bytes from `offset` on come next; at most the source's size.
  void startAt(std::uint64_t offset);

  // The failure that ended the bytes early, if one did since the last startAt().
  const std::optional<SystemError>& failure() const { return failure_; }

 private:
  bool more() override;

  const ByteSpace& source_;
  std::size_t blockSize_;
  std::unique_ptr<std::uint8_t[]> block_;  // the source's bytes from blockStart_ on
  std::uint64_t blockStart_ = 0;
  std::size_t filled_ = 0;
  std::optional<SystemError> failure_;
};

}  // namespace quorvel
