// The streams of a piece of a part: a finder for each space the scan has reached, the stream
// that comes first among theirs scanned next.
#include "input/streamscan.h"

#include <algorithm>

#include "input/partscan.h"
#include "unpack/streamdecode.h"

namespace quorvel {

Status unpackAgain(const ByteSpace& bytes, std::uint64_t offset, const StreamPlace& place,
                   std::vector<std::uint8_t>& data) {
  const SystemError changed{"Copying ROM into RAM", "File changed while being read"};
  if (place.packedBytes < kStreamHeaderBytes || offset > bytes.size() ||
      place.packedBytes > bytes.size() - offset) {
    return changed;
  }
  std::vector<std::uint8_t> packed(static_cast<std::size_t>(place.packedBytes));
  QUORVEL_TRY(bytes.readAt(offset, packed.data(), packed.size()));
  const std::optional<StreamHeader> header = readStreamHeader(packed.data());
  if (!header || header->type != place.type || header->size != place.size) return changed;
  data.resize(place.size);
  const DecodeResult decoded =
      decodeStream(place.type, std::span(packed).subspan(kStreamHeaderBytes), data);
  if (!decoded.ok() || decoded.packedBytes + kStreamHeaderBytes != place.packedBytes) {
    return changed;
  }
  return {};
}

struct StreamScan::Open {
  StreamSpace* space = nullptr;
  std::unique_ptr<StreamFinder> finder;
  std::optional<FoundStream> pending;  // its next stream to scan
  std::uint64_t pendingAt = 0;         // that stream's header in the part's file
  bool ended = false;
};

StreamScan::StreamScan(std::vector<StreamSpace> spaces, const ScanSet& pattern,
                       std::size_t context, const ScanWatch& watch)
    : spaces_(std::move(spaces)), pattern_(pattern), context_(context), watch_(watch) {}

StreamScan::~StreamScan() = default;

Status StreamScan::openUpTo(std::uint64_t limit) {
  while (nextSpace_ < spaces_.size() && spaces_[nextSpace_].firstImageOffset < limit) {
    StreamSpace& space = spaces_[nextSpace_++];
    auto open = std::make_unique<Open>();
    open->space = &space;
    open->finder = std::make_unique<StreamFinder>(*space.bytes, StreamRules::kEncoded,
                                                  space.headers);
    // The finder stops with the scan; the bytes it reads are not those of the progress, which
    // counts the part's bytes as the scan of them reads them.
    open->finder->watch(ScanWatch{watch_.stop, nullptr});
    open_.push_back(std::move(open));
  }
  return {};
}

void StreamScan::take(const Open& open, const FoundStream& stream) {
  auto add = [&](std::uint64_t from, std::uint64_t to) {
    if (from >= to) return;
    // Joined with every taken run it meets.
    auto at = covered_.upper_bound(from);
    if (at != covered_.begin() && std::prev(at)->second >= from) --at;
    while (at != covered_.end() && at->first <= to) {
      from = std::min(from, at->first);
      to = std::max(to, at->second);
      at = covered_.erase(at);
    }
    covered_.emplace(from, to);
  };
  const std::uint64_t end = stream.offset + stream.packedBytes;
  if (open.space->disc != nullptr) {
    open.space->disc->forEachPiece(stream.offset, end, add);
  } else {
    add(stream.offset, end);
  }
}

Status StreamScan::advance(Open& open) {
  for (;;) {
    StreamStep step = open.finder->next();
    if (auto* error = std::get_if<SystemError>(&step)) return std::move(*error);
    if (std::holds_alternative<NotFound>(step)) {
      open.ended = true;
      open.finder.reset();
      return {};
    }
    FoundStream& stream = std::get<FoundStream>(step);
    take(open, stream);
    const StreamSpace& space = *open.space;
    if (stream.offset < space.ownFrom || stream.offset >= space.ownTo) continue;
    if (space.disc != nullptr) {
      // Of a disc's file, only the streams whose header lies in no file nested inside it: those
      // are that file's, as the hits of the image's bytes are.
      const DiscBytePlace place = space.disc->placeOf(stream.offset);
      const std::optional<DiscFilePlace> holder = space.files->find(place.block, place.byte);
      if (!holder || holder->path != space.path) continue;
      open.pendingAt = place.imageOffset;
    } else {
      open.pendingAt = stream.offset;
    }
    open.pending = stream;
    return {};
  }
}

Result<std::uint64_t> StreamScan::nextStart(std::uint64_t limit) {
  if (scanning_ != nullptr) {
    scanning_->pending.reset();
    scanning_ = nullptr;
    scan_.reset();
  }
  for (;;) {
    std::uint64_t first = UINT64_MAX;
    for (const std::unique_ptr<Open>& open : open_) {
      if (!open->pending && !open->ended) QUORVEL_TRY(advance(*open));
      if (open->pending) first = std::min(first, open->pendingAt);
    }
    std::erase_if(open_, [](const std::unique_ptr<Open>& open) { return open->ended; });
    // A space not yet open holds no header before its first byte.
    const std::uint64_t bound = std::min(first, limit);
    if (nextSpace_ < spaces_.size() && spaces_[nextSpace_].firstImageOffset < bound) {
      QUORVEL_TRY(openUpTo(bound));
      continue;
    }
    return first < limit ? first : UINT64_MAX;
  }
}

bool StreamScan::covers(std::uint64_t offset, std::uint64_t length) {
  while (!covered_.empty() && covered_.begin()->second <= offset) covered_.erase(covered_.begin());
  const std::uint64_t end = offset + std::max<std::uint64_t>(length, 1);
  auto at = covered_.lower_bound(end);
  if (at == covered_.begin()) return false;
  return std::prev(at)->second > offset;
}

bool StreamScan::nextHit(std::uint64_t& remaining, PartHit& hit) {
  if (scanning_ == nullptr) {
    Open* first = nullptr;
    for (const std::unique_ptr<Open>& open : open_) {
      if (open->pending && (first == nullptr || open->pendingAt < first->pendingAt)) {
        first = open.get();
      }
    }
    if (first == nullptr) return false;
    scanning_ = first;
    const FoundStream& stream = *first->pending;
    scan_ = std::make_unique<RomScan>(stream.data, pattern_, context_);
    HitPlace& place = streamPlace_;
    place = placeInPart(part_, first->pendingAt);
    if (const DiscFileSpace* disc = first->space->disc) {
      const DiscBytePlace image = disc->placeOf(stream.offset);
      place.sector = image.sector;
      place.file = DiscFilePlace{first->space->path, stream.offset};
    }
    place.stream = StreamPlace{stream.type, stream.packedBytes,
                               static_cast<std::uint32_t>(stream.data.size()), 0};
  }
  if (scan_ == nullptr) return false;
  if (scan_->nextInto(remaining, hit.occurrence) != RomScan::ScanState::kFound) {
    // The data is in memory: it has no failure to read but the one of no bytes, which a stream
    // never is.
    scan_.reset();
    return false;
  }
  hit.spelling = scan_->spelling();
  hit.place = streamPlace_;
  hit.place.stream->at = hit.occurrence.offset;
  hit.occurrence.offset = streamPlace_.offset;
  return true;
}

}  // namespace quorvel
