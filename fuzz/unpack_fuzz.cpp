// libFuzzer target of the decoders of compressed streams and the stream finder. Invariant: for
// any file and either rules,
//  - every decoder, on the bytes after each header at a four-byte boundary with a known type, in
//    a buffer of exactly the claimed size and from input of exactly the bytes there are (so that
//    AddressSanitizer stops any read past the input or write past the claimed size), agrees with
//    the plain reference decoder below: a stream for both or neither, and for a stream the same
//    data (all of the claimed size) and the same count of packed bytes read;
//  - the same decode read through blocks of a few bytes at a time agrees with it, and so do the
//    LZ steps taken without writing, alone and along the trail of the last header of the type;
//  - the look for a known type at every word finds, from each of the first four bytes of the
//    file on, the word the plain loop finds;
//  - the finder, in blocks of any size, of the whole file or of two stretches of it one after
//    the other, hands out exactly the streams the reference decoders find at each boundary, in
//    file order, with the same type, packed bytes and data.
//
// Input: byte 0 picks the rules (bit 0), the finder's block (bits 1 to 3) and the block of the
// reads in pieces (bits 4 to 7); the rest is the file, whose first two bytes also pick where the
// stretches are cut. The top byte of each header's size is
// taken as 0 (the file is changed so), so that no decode is larger than 64 KiB.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "unpack/lzdecode.h"
#include "unpack/spaceinput.h"
#include "unpack/streamdecode.h"
#include "unpack/streamfinder.h"
#include "unpack/typescan.h"

namespace {

using quorvel::StreamRules;
using quorvel::StreamType;
using Bytes = std::vector<std::uint8_t>;

void check(bool agrees) {
  if (!agrees) std::abort();
}

// What the reference decoders make of the bytes after a header: a stream's data and its packed
// bytes, or no stream.
struct Reference {
  bool stream = false;
  std::size_t packed = 0;
  Bytes data;
};

// Reads the packed bytes one at a time, never past the last.
struct Reader {
  const std::uint8_t* bytes;
  std::size_t size;
  std::size_t at = 0;
  bool next(std::uint8_t& byte) {
    if (at >= size) return false;
    byte = bytes[at++];
    return true;
  }
};

Reference referenceLz(Reader in, std::uint32_t size, bool lz11) {
  Bytes out;
  while (out.size() < size) {
    std::uint8_t flags = 0;
    if (!in.next(flags)) return {};
    for (int bit = 7; bit >= 0 && out.size() < size; --bit) {
      std::uint8_t a = 0;
      if (!in.next(a)) return {};
      if (((flags >> bit) & 1) == 0) {
        out.push_back(a);
        continue;
      }
      std::uint8_t b = 0;
      if (!in.next(b)) return {};
      std::size_t length = 0;
      std::size_t distance = 0;
      if (!lz11) {
        length = (a >> 4) + 3;
        distance = ((a & 15) << 8 | b) + 1;
      } else if ((a >> 4) == 0) {
        std::uint8_t c = 0;
        if (!in.next(c)) return {};
        length = ((a & 15) << 4 | b >> 4) + 0x11;
        distance = ((b & 15) << 8 | c) + 1;
      } else if ((a >> 4) == 1) {
        std::uint8_t c = 0;
        std::uint8_t d = 0;
        if (!in.next(c) || !in.next(d)) return {};
        length = ((a & 15) << 12 | b << 4 | c >> 4) + 0x111;
        distance = ((c & 15) << 8 | d) + 1;
      } else {
        length = (a >> 4) + 1;
        distance = ((a & 15) << 8 | b) + 1;
      }
      if (distance > out.size() || length > size - out.size()) return {};
      for (std::size_t i = 0; i < length; ++i) out.push_back(out[out.size() - distance]);
    }
  }
  return {true, in.at, out};
}

Reference referenceRle(Reader in, std::uint32_t size, StreamRules rules) {
  Bytes out;
  int lastKind = -1;  // 0 literals, 1 a run
  std::size_t lastLength = 0;
  std::uint8_t lastByte = 0;
  while (out.size() < size) {
    std::uint8_t flag = 0;
    if (!in.next(flag)) return {};
    const bool run = (flag & 0x80) != 0;
    const std::size_t length = run ? (flag & 0x7F) + 3 : (flag & 0x7F) + 1;
    std::uint8_t byte = 0;
    if (run && !in.next(byte)) return {};
    if (rules == StreamRules::kEncoded && lastKind == (run ? 1 : 0)) {
      if (!run && lastLength < 128) return {};
      if (run && lastLength < 130 && lastByte == byte) return {};
    }
    if (length > size - out.size()) return {};
    for (std::size_t i = 0; i < length; ++i) {
      if (!run && !in.next(byte)) return {};
      out.push_back(byte);
    }
    lastKind = run ? 1 : 0;
    lastLength = length;
    lastByte = byte;
  }
  return {true, in.at, out};
}

// The node at `place` of `table` and all below it: false when one lies outside the table, a
// 4-bit unit is above 15, or (under kEncoded) a place is reached a second time. `reached` holds
// each place reached with how it was read (a unit or a node).
bool referenceTree(const Bytes& table, std::size_t place, bool fourBit, StreamRules rules,
                   std::set<std::pair<std::size_t, bool>>& reached) {
  const std::uint8_t node = table[place];
  const std::size_t child = (place / 2) * 2 + (node & 0x3F) * 2 + 2;
  for (std::size_t side = 0; side < 2; ++side) {
    const std::size_t at = child + side;
    if (at >= table.size()) return false;
    const bool unit = (node >> (7 - side)) & 1;
    if (reached.count({at, !unit}) != 0 || reached.count({at, unit}) != 0) {
      if (rules == StreamRules::kEncoded) return false;
      if (reached.count({at, unit}) != 0) continue;  // checked already
    }
    reached.insert({at, unit});
    if (unit && fourBit && table[at] > 15) return false;
    if (!unit && !referenceTree(table, at, fourBit, rules, reached)) return false;
  }
  return true;
}

Reference referenceHuffman(Reader in, std::uint32_t size, bool fourBit, StreamRules rules) {
  std::uint8_t t = 0;
  if (!in.next(t) || t % 2 == 0) return {};
  Bytes table = {t};
  for (std::size_t i = 1; i < (std::size_t{t} + 1) * 2; ++i) {
    std::uint8_t byte = 0;
    if (!in.next(byte)) return {};
    table.push_back(byte);
  }
  std::set<std::pair<std::size_t, bool>> reached;
  if (!referenceTree(table, 1, fourBit, rules, reached)) return {};
  // Under kEncoded each place is reached once: T's byte, the root and they fill the table but
  // for the padding to the boundary.
  if (rules == StreamRules::kEncoded && table.size() - 2 - reached.size() > 2) return {};
  std::vector<std::uint8_t> units;
  const std::size_t wanted = fourBit ? std::size_t{size} * 2 : size;
  std::size_t place = 1;
  while (units.size() < wanted) {
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i) {
      std::uint8_t byte = 0;
      if (!in.next(byte)) return {};
      word |= std::uint32_t{byte} << (8 * i);
    }
    for (int bit = 31; bit >= 0 && units.size() < wanted; --bit) {
      const std::size_t side = (word >> bit) & 1;
      const std::uint8_t node = table[place];
      const std::size_t at = (place / 2) * 2 + (node & 0x3F) * 2 + 2 + side;
      if ((node >> (7 - side)) & 1) {
        units.push_back(table[at]);
        place = 1;
      } else {
        place = at;
      }
    }
  }
  Bytes out(size);
  for (std::size_t i = 0; i < size; ++i) {
    out[i] = fourBit ? static_cast<std::uint8_t>(units[2 * i] | units[2 * i + 1] << 4) : units[i];
  }
  return {true, in.at, out};
}

Reference referenceDecode(StreamType type, const std::uint8_t* packed, std::size_t bytes,
                          std::uint32_t size, StreamRules rules) {
  const Reader in{packed, bytes};
  switch (type) {
    case StreamType::kLz10: return referenceLz(in, size, false);
    case StreamType::kLz11: return referenceLz(in, size, true);
    case StreamType::kRle: return referenceRle(in, size, rules);
    case StreamType::kHuffman4: return referenceHuffman(in, size, true, rules);
    case StreamType::kHuffman8: return referenceHuffman(in, size, false, rules);
  }
  return {};
}

// A found stream as the finder or the reference has it.
struct Stream {
  std::uint64_t offset;
  StreamType type;
  std::uint64_t packed;
  Bytes data;
  bool operator==(const Stream&) const = default;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const StreamRules rules = (data[0] & 1) != 0 ? StreamRules::kBios : StreamRules::kEncoded;
  static constexpr std::size_t kBlocks[] = {4, 8, 12, 64, 100, 1024, 4096, 1 << 20};
  const std::size_t block = kBlocks[(data[0] >> 1) & 7];
  const std::size_t pieces = 1 + (data[0] >> 4);
  Bytes file(data + 1, data + size);
  for (std::size_t at = 0; at + 4 <= file.size(); at += 4) file[at + 3] = 0;

  for (std::size_t start = 0; start < 4 && start < file.size(); ++start) {
    const std::uint8_t* const end = file.data() + file.size();
    for (std::size_t at = start; at < file.size();) {
      const std::uint8_t* const found = quorvel::findStreamTypePlain(file.data() + at, end);
      check(quorvel::findStreamType(file.data() + at, end) == found);
      if (found == end) break;
      at = static_cast<std::size_t>(found - file.data()) + 4;
    }
  }

  std::vector<Stream> expected;
  quorvel::LzTrail trails[2];  // of LZ10 and of LZ11
  for (std::size_t at = 0; at + 4 <= file.size(); at += 4) {
    const auto header = quorvel::readStreamHeader(file.data() + at);
    if (!header) continue;
    // The bytes after the header in a vector of their own size, the data in one of the claimed
    // size: AddressSanitizer sees a step past either.
    const Bytes packed(file.begin() + static_cast<long>(at) + 4, file.end());
    const Reference reference =
        referenceDecode(header->type, packed.data(), packed.size(), header->size, rules);
    Bytes out(header->size);
    const quorvel::DecodeResult result = quorvel::decodeStream(header->type, packed, out, rules);
    check(result.ok() == reference.stream);
    if (reference.stream) {
      check(result.packedBytes == reference.packed);
      check(out == reference.data);
      expected.push_back({at, header->type, reference.packed + 4, reference.data});
    }
    // Read in pieces of a few bytes.
    quorvel::MemorySpace source(packed);
    quorvel::SourceInput pieced(source, pieces);
    pieced.startAt(0);
    Bytes again(header->size);
    const quorvel::DecodeResult inPieces =
        quorvel::decodeStream(header->type, pieced, again, rules);
    check(inPieces.ok() == result.ok() && inPieces.packedBytes == result.packedBytes);
    if (result.ok()) check(again == out);
    if (header->type == StreamType::kLz10 || header->type == StreamType::kLz11) {
      quorvel::SpanInput in(packed);
      const quorvel::DecodeResult steps =
          quorvel::checkLz(in, header->size, header->type == StreamType::kLz11);
      check(steps.fault == result.fault && steps.packedBytes == result.packedBytes);
      // Along the trail of the last header of the type, through the pieces.
      const bool lz11 = header->type == StreamType::kLz11;
      pieced.startAt(0);
      const quorvel::DecodeResult along = trails[lz11].check(pieced, at + 4, header->size, lz11);
      check(along.fault == result.fault && along.packedBytes == result.packedBytes);
    }
  }

  // The whole file, and the file in two stretches cut where its first word says.
  quorvel::MemorySpace source(file);
  const std::uint64_t cut = file.size() >= 4 ? (file[0] | file[1] << 8) % (file.size() + 1) : 0;
  using Stretch = quorvel::HeaderStretch;
  for (const auto& stretches :
       {std::vector<Stretch>{Stretch{}}, std::vector<Stretch>{{0, cut}, {cut, UINT64_MAX}}}) {
    std::vector<Stream> found;
    for (const Stretch& stretch : stretches) {
      quorvel::StreamFinder finder(source, rules, stretch, block);
      for (;;) {
        quorvel::StreamStep step = finder.next();
        const auto* stream = std::get_if<quorvel::FoundStream>(&step);
        if (stream == nullptr) {
          check(std::holds_alternative<quorvel::NotFound>(step));
          break;
        }
        check(stream->data.size() == quorvel::readStreamHeader(file.data() + stream->offset)->size);
        found.push_back({stream->offset, stream->type, stream->packedBytes,
                         Bytes(stream->data.begin(), stream->data.end())});
      }
    }
    check(found == expected);
  }
  return 0;
}
