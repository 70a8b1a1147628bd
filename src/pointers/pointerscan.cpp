// The pointer search over a block: the candidate filter of the chosen implementation, then each
// candidate's values read whole and compared; and the plain reference search.
#include "pointers/pointerscan.h"

#include <algorithm>

#include "scan/kernelchoice.h"

namespace quorvel {

// Whether an entry up to kMaxPointerStride bytes from the value at `s` holds the value of a
// pointer to the text before or after the target's, in the same format.
bool besideNeighbour(const PointerTargets::Target& target, const std::uint8_t* data,
                     std::size_t size, std::size_t s, PointerFormat format);

namespace {

constexpr std::size_t widthIndex(std::size_t bytes) { return bytes - 2; }

// The formats of one byte order, widest first.
constexpr std::array<PointerFormat, 3> kLowFirst = {PointerFormat::k32le, PointerFormat::k24le,
                                                    PointerFormat::k16le};
constexpr std::array<PointerFormat, 3> kHighFirst = {PointerFormat::k32be, PointerFormat::k24be,
                                                     PointerFormat::k16be};
constexpr std::array<std::array<PointerFormat, 3>, 2> kOrders = {kLowFirst, kHighFirst};

// Where a value whose lowest byte is at q starts, if it lies in [0, size) with `reach` more bytes
// after its start.
bool startOf(PointerFormat format, std::size_t q, std::size_t size, std::size_t reach,
             std::size_t& start) {
  const std::size_t back = lowByteIndex(format);
  if (q < back) return false;
  start = q - back;
  return start + reach <= size;
}

// The widest entry of each byte order at lowest byte q, stride n, that starts three entries
// differing as the texts do.
void verifyRelative(const RelativePointers& r, const std::uint8_t* data, std::size_t size,
                    std::size_t q, std::size_t n, std::uint64_t base, std::vector<PointerHit>& out) {
  for (const auto& order : kOrders) {
    for (const PointerFormat format : order) {
      const std::size_t bytes = formatBytes(format);
      std::size_t s;
      if (bytes > n || !startOf(format, q, size, 2 * n + bytes, s)) continue;
      const std::uint64_t v0 = readPointer(data + s, format);
      const std::uint64_t v1 = readPointer(data + s + n, format);
      const std::uint64_t v2 = readPointer(data + s + 2 * n, format);
      if (v1 == v0 + r.first && v2 == v1 + r.second) {
        out.push_back({base + s, format, static_cast<std::uint8_t>(n),
                       static_cast<std::uint32_t>(v0), 0});
        break;
      }
    }
  }
}

}  // namespace

bool besideNeighbour(const PointerTargets::Target& target, const std::uint8_t* data,
                     std::size_t size, std::size_t s, PointerFormat format) {
  const std::size_t bytes = formatBytes(format);
  for (std::size_t n = bytes; n <= kMaxPointerStride; ++n) {
    if (target.after && s + n + bytes <= size && readPointer(data + s + n, format) == *target.after) {
      return true;
    }
    if (target.before && s >= n && readPointer(data + s - n, format) == *target.before) return true;
  }
  return false;
}

namespace {

// The widest value of each byte order with lowest byte q that points at a target.
void verifyExact(const PointerTargets& targets, const std::uint8_t* data, std::size_t size,
                 std::size_t q, std::uint64_t base, std::vector<PointerHit>& out) {
  for (const auto& order : kOrders) {
    for (const PointerFormat format : order) {
      std::size_t s;
      if (!startOf(format, q, size, formatBytes(format), s)) continue;
      const std::uint32_t value = readPointer(data + s, format);
      // Most places that pass the filter hold none of the values: a bitmap of each width's low
      // 16 bits says so before they are looked up.
      if (!targets.mayHold(static_cast<std::uint16_t>(value), formatBytes(format))) continue;
      if (const PointerTargets::Target* target = targets.find(value, formatBytes(format))) {
        out.push_back({base + s, format, 0, value, target->id,
                       besideNeighbour(*target, data, size, s, format)});
        break;
      }
    }
  }
}

struct Verifier {
  const PointerQuery& query;
  const std::uint8_t* data;
  std::size_t size;
  std::uint64_t base;
  std::vector<PointerHit>& out;

  static void relative(void* context, std::size_t q) {
    auto& v = *static_cast<Verifier*>(context);
    for (std::size_t n = 2; n <= kMaxPointerStride; ++n) {
      verifyRelative(*v.query.relative, v.data, v.size, q, n, v.base, v.out);
    }
  }
  static void exact(void* context, std::size_t q) {
    auto& v = *static_cast<Verifier*>(context);
    verifyExact(*v.query.targets, v.data, v.size, q, v.base, v.out);
  }
};

}  // namespace

void PointerTargets::add(std::uint32_t value, std::size_t bytes, std::uint32_t id,
                         std::optional<std::uint32_t> before, std::optional<std::uint32_t> after) {
  if (bytes < 2 || bytes > 4 || (bytes < 4 && value >> (8 * bytes) != 0)) return;
  values_[widthIndex(bytes)].push_back({value, id, before, after});
}

void PointerTargets::finish() {
  std::vector<std::uint16_t> keys;
  size_ = 0;
  for (auto& values : values_) {
    std::stable_sort(values.begin(), values.end(),
                     [](const Target& a, const Target& b) { return a.value < b.value; });
    values.erase(std::unique(values.begin(), values.end(),
                             [](const Target& a, const Target& b) { return a.value == b.value; }),
                 values.end());
    size_ += values.size();
    auto& widthBits = widthBitmaps_[&values - values_];
    for (const Target& target : values) {
      const auto key = static_cast<std::uint16_t>(target.value);
      bitmap_[key >> 6] |= std::uint64_t{1} << (key & 63);
      widthBits[key >> 6] |= std::uint64_t{1} << (key & 63);
      if (keys.size() <= kMaxKeys && std::find(keys.begin(), keys.end(), key) == keys.end()) {
        keys.push_back(key);
      }
    }
  }
  manyKeys_ = keys.size() > kMaxKeys;
  keyCount_ = manyKeys_ ? 0 : keys.size();
  std::copy_n(keys.begin(), keyCount_, keys_.begin());
}

const PointerTargets::Target* PointerTargets::find(std::uint32_t value, std::size_t bytes) const {
  const auto& values = values_[widthIndex(bytes)];
  const auto found = std::lower_bound(
      values.begin(), values.end(), value,
      [](const Target& entry, std::uint32_t v) { return entry.value < v; });
  if (found == values.end() || found->value != value) return nullptr;
  return &*found;
}

RelativeFilter relativeFilter(const RelativePointers& relative) {
  RelativeFilter filter;
  filter.first = static_cast<std::uint8_t>(relative.first);
  filter.second = static_cast<std::uint8_t>(relative.second);
  filter.firstHigh = static_cast<std::uint8_t>(relative.first >> 8);
  // Equal low bytes are what runs (0) and rising numbers (the stride, or a multiple of it) give.
  filter.secondByte = filter.first == filter.second;
  return filter;
}

void searchPointersWith(const PointerImplementation& implementation, const PointerQuery& query,
                        const std::uint8_t* data, std::size_t size, std::size_t from,
                        std::size_t to, std::uint64_t base, std::vector<PointerHit>& out) {
  // The filters read around each position: those too near the data's ends go through the
  // plain loop, which checks each read.
  const std::size_t safeFrom = std::max(from, kPointerReachBefore);
  const std::size_t safeTo =
      size >= kPointerReachAfter ? std::min(to, size - kPointerReachAfter) : 0;
  Verifier verifier{query, data, size, base, out};
  auto edges = [&](std::size_t a, std::size_t b, auto&& each) {
    for (std::size_t q = a; q < b; ++q) each(q);
  };
  const bool middle = safeFrom < safeTo;
  const std::size_t edgeTo = middle ? safeFrom : to;
  if (query.relative != nullptr) {
    const RelativeFilter filter = relativeFilter(*query.relative);
    edges(from, edgeTo, [&](std::size_t q) { Verifier::relative(&verifier, q); });
    if (middle) implementation.relative(filter, data, safeFrom, safeTo, Verifier::relative, &verifier);
    if (middle) edges(safeTo, to, [&](std::size_t q) { Verifier::relative(&verifier, q); });
  }
  if (query.targets != nullptr && !query.targets->empty()) {
    const PointerTargets& targets = *query.targets;
    auto each = [&](std::size_t q) { Verifier::exact(&verifier, q); };
    edges(from, edgeTo, each);
    if (middle) {
      if (targets.manyKeys()) {
        // Too many values for the vector filter: a bitmap of their low 16 bits, one look-up for
        // each byte order.
        for (std::size_t q = safeFrom; q < safeTo; ++q) {
          const std::uint16_t lowFirst = static_cast<std::uint16_t>(data[q] | data[q + 1] << 8);
          const std::uint16_t highFirst = static_cast<std::uint16_t>(data[q] | data[q - 1] << 8);
          if (targets.mayHold(lowFirst) || targets.mayHold(highFirst)) each(q);
        }
      } else {
        implementation.exact(targets.keys(), data, safeFrom, safeTo, Verifier::exact, &verifier);
      }
      edges(safeTo, to, each);
    }
  }
}

void searchPointers(const PointerQuery& query, const std::uint8_t* data, std::size_t size,
                    std::size_t from, std::size_t to, std::uint64_t base,
                    std::vector<PointerHit>& out) {
  static const PointerImplementation chosen = chosenOf(pointerImplementations());
  searchPointersWith(chosen, query, data, size, from, to, base, out);
}

void searchPointersReference(const PointerQuery& query, const std::uint8_t* data,
                             std::size_t size, std::size_t from, std::size_t to,
                             std::uint64_t base, std::vector<PointerHit>& out) {
  // Every match at every start, then of those with one lowest byte, byte order and stride, the
  // widest.
  std::vector<PointerHit> all;
  for (std::size_t s = 0; s < size; ++s) {
    for (const PointerFormat format : kPointerFormats) {
      const std::size_t bytes = formatBytes(format);
      const std::size_t q = s + lowByteIndex(format);
      if (q < from || q >= to || s + bytes > size) continue;
      const std::uint32_t value = readPointer(data + s, format);
      if (query.targets != nullptr) {
        if (const PointerTargets::Target* target = query.targets->find(value, bytes)) {
          all.push_back({base + s, format, 0, value, target->id,
                         besideNeighbour(*target, data, size, s, format)});
        }
      }
      if (query.relative == nullptr) continue;
      for (std::size_t n = bytes; n <= kMaxPointerStride; ++n) {
        if (s + 2 * n + bytes > size) break;
        const std::int64_t v0 = value;
        const std::int64_t v1 = readPointer(data + s + n, format);
        const std::int64_t v2 = readPointer(data + s + 2 * n, format);
        if (v1 - v0 == query.relative->first && v2 - v1 == query.relative->second) {
          all.push_back({base + s, format, static_cast<std::uint8_t>(n), value, 0});
        }
      }
    }
  }
  for (const PointerHit& hit : all) {
    const bool wider = std::any_of(all.begin(), all.end(), [&](const PointerHit& other) {
      return lowByteOffset(other) == lowByteOffset(hit) && other.stride == hit.stride &&
             formatBigEndian(other.format) == formatBigEndian(hit.format) &&
             formatBytes(other.format) > formatBytes(hit.format);
    });
    if (!wider) out.push_back(hit);
  }
}

}  // namespace quorvel
