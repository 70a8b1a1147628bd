// libFuzzer target of the stream scan, what "-unpack" searches in the place of packed bytes.
// Invariant: for any file,
//  - the scan of the whole file hands out the hits of the streams the finder finds, in the order
//    of their headers, each hit in the order of its place in its stream's data, its bytes those
//    of the data decoded again from its place (unpackAgain);
//  - the scans of three stretches of the file one after the other, each looking back to the
//    file's start for the streams that reach into it, hand out exactly the same hits;
//  - covers(), asked of every byte in turn before the header of the next stream to scan, says
//    whether the packed bytes of a stream hold it, as a plain check over every stream the
//    finder finds says.
//
// Input: byte 0 is the search (a word of that many letters, 2 to 9, "*" in front for odd ones);
// bytes 1 and 2 pick where the stretches are cut; the rest is the file, with the top byte of each
// header's size taken as 0 so that no decode is larger than 64 KiB.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "input/partscan.h"
#include "input/streamscan.h"
#include "scan/scan.h"
#include "search/compile.h"
#include "unpack/streamfinder.h"

namespace {

using quorvel::ByteSpace;
using quorvel::HitPlace;
using quorvel::MemorySpace;
using quorvel::PartHit;
using quorvel::StreamScan;
using quorvel::StreamSpace;

void check(bool holds) {
  if (!holds) std::abort();
}

struct Hit {
  std::uint64_t offset = 0;
  std::uint64_t at = 0;
  std::uint64_t packed = 0;
  bool operator==(const Hit&) const = default;
};

// The hits of the streams whose headers lie in [from, to), the scan looking back to the start.
std::vector<Hit> scanHits(const ByteSpace& file, const quorvel::ScanSet& set, std::uint64_t from,
                          std::uint64_t to, std::vector<std::uint64_t>* coveredBytes) {
  std::vector<StreamSpace> spaces(1);
  spaces[0].bytes = &file;
  spaces[0].headers = {0, UINT64_MAX, from};
  spaces[0].ownFrom = from;
  spaces[0].ownTo = to;
  StreamScan scan(std::move(spaces), set, 8, {});
  std::vector<Hit> hits;
  std::vector<std::uint8_t> data;
  std::uint64_t asked = 0;  // the next byte covers() is asked of
  for (;;) {
    // Every byte before the next stream's header is asked of, in order.
    auto start = scan.nextStart(UINT64_MAX);
    check(start.ok());
    const std::uint64_t before = std::min<std::uint64_t>(start.value(), file.size());
    for (; coveredBytes != nullptr && asked < before; ++asked) {
      if (scan.covers(asked, 1)) coveredBytes->push_back(asked);
    }
    if (start.value() == UINT64_MAX) return hits;
    std::uint64_t remaining = 1;
    PartHit hit;
    while (scan.nextHit(remaining, hit)) {
      check(hit.place.stream.has_value());
      const quorvel::StreamPlace& place = *hit.place.stream;
      check(hit.occurrence.offset == start.value());
      check(quorvel::unpackAgain(file, hit.occurrence.offset, place, data).ok());
      check(place.at + hit.occurrence.bytes.size() <= data.size());
      for (std::size_t i = 0; i < hit.occurrence.bytes.size(); ++i) {
        check(hit.occurrence.bytes[i] == data[place.at + i]);
      }
      check(hits.empty() || hits.back().offset < hit.occurrence.offset ||
            (hits.back().offset == hit.occurrence.offset && hits.back().at < place.at));
      hits.push_back({hit.occurrence.offset, place.at, place.packedBytes});
      remaining = 1;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::size_t letters = 2 + data[0] % 8;
  std::string word;
  if (data[0] & 0x80) word += '*';
  for (std::size_t i = 0; i < letters; ++i) word += static_cast<char>('a' + (data[0] * 7 + i * 3) % 26);
  const quorvel::ScanSet set(quorvel::makeScanPattern(quorvel::wordSearch(word)));
  std::vector<std::uint8_t> bytes(data + 3, data + size);
  for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
    if (quorvel::isStreamType(bytes[at])) bytes[at + 3] = 0;
  }
  const MemorySpace file(bytes);

  std::vector<std::uint64_t> covered;
  const std::vector<Hit> whole = scanHits(file, set, 0, UINT64_MAX, &covered);
  std::uint64_t first = bytes.empty() ? 0 : data[1] % (bytes.size() + 1);
  std::uint64_t second = bytes.empty() ? 0 : data[2] % (bytes.size() + 1);
  if (first > second) std::swap(first, second);
  std::vector<Hit> cut = scanHits(file, set, 0, first, nullptr);
  for (const Hit& hit : scanHits(file, set, first, second, nullptr)) cut.push_back(hit);
  for (const Hit& hit : scanHits(file, set, second, UINT64_MAX, nullptr)) cut.push_back(hit);
  check(cut == whole);

  // The bytes the packed bytes of the streams found hold, by a plain look at each of them.
  std::vector<std::uint64_t> expected;
  quorvel::StreamFinder finder(file);
  std::vector<std::pair<std::uint64_t, std::uint64_t>> streams;
  for (;;) {
    quorvel::StreamStep step = finder.next();
    if (auto* stream = std::get_if<quorvel::FoundStream>(&step)) {
      streams.emplace_back(stream->offset, stream->offset + stream->packedBytes);
      continue;
    }
    check(!std::holds_alternative<quorvel::SystemError>(step));
    break;
  }
  for (std::uint64_t byte = 0; byte < bytes.size(); ++byte) {
    bool held = false;
    for (const auto& [start, end] : streams) held = held || (start <= byte && byte < end);
    if (held) expected.push_back(byte);
  }
  check(covered == expected);
  return 0;
}
