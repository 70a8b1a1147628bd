// The encoders of the BIOS's compressed streams for the tests and benchmarks.
#include "support/streamencode.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <queue>
#include <random>
#include <stdexcept>
#include <string_view>

namespace quorvel::testing {

Bytes streamHeader(std::uint8_t type, std::uint32_t size) {
  return {type, static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8),
          static_cast<std::uint8_t>(size >> 16)};
}

Bytes writeLz(std::span<const LzStep> steps, bool lz11, std::optional<std::uint32_t> size) {
  std::uint32_t yielded = 0;
  for (const LzStep& step : steps) yielded += step.reference ? step.length : 1;
  Bytes out = streamHeader(lz11 ? 0x11 : 0x10, size.value_or(yielded));
  std::size_t flagAt = 0;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (i % 8 == 0) {
      flagAt = out.size();
      out.push_back(0);
    }
    const LzStep& step = steps[i];
    if (!step.reference) {
      out.push_back(step.literal);
      continue;
    }
    out[flagAt] = static_cast<std::uint8_t>(out[flagAt] | (0x80 >> (i % 8)));
    const std::uint32_t d = step.distance - 1;
    if (step.distance < 1 || step.distance > 4096) throw std::invalid_argument("distance");
    if (!lz11) {
      if (step.length < 3 || step.length > 18) throw std::invalid_argument("LZ10 length");
      out.push_back(static_cast<std::uint8_t>(((step.length - 3) << 4) | (d >> 8)));
      out.push_back(static_cast<std::uint8_t>(d));
    } else if (step.length >= 3 && step.length <= 16) {
      out.push_back(static_cast<std::uint8_t>(((step.length - 1) << 4) | (d >> 8)));
      out.push_back(static_cast<std::uint8_t>(d));
    } else if (step.length >= 0x11 && step.length <= 0x110) {
      const std::uint32_t l = step.length - 0x11;
      out.push_back(static_cast<std::uint8_t>(l >> 4));
      out.push_back(static_cast<std::uint8_t>(((l & 0x0F) << 4) | (d >> 8)));
      out.push_back(static_cast<std::uint8_t>(d));
    } else if (step.length >= 0x111 && step.length <= 0x10110) {
      const std::uint32_t l = step.length - 0x111;
      out.push_back(static_cast<std::uint8_t>(0x10 | (l >> 12)));
      out.push_back(static_cast<std::uint8_t>(l >> 4));
      out.push_back(static_cast<std::uint8_t>(((l & 0x0F) << 4) | (d >> 8)));
      out.push_back(static_cast<std::uint8_t>(d));
    } else {
      throw std::invalid_argument("LZ11 length");
    }
  }
  return out;
}

std::vector<LzStep> lzSteps(std::span<const std::uint8_t> data, bool lz11) {
  const std::size_t longest = lz11 ? 0x10110 : 18;
  std::vector<LzStep> steps;
  // The places of each pair of bytes seen, latest last: the candidates of a match.
  std::vector<std::vector<std::uint32_t>> seen(65536);
  auto remember = [&](std::size_t at) {
    if (at + 1 < data.size())
      seen[data[at] << 8 | data[at + 1]].push_back(static_cast<std::uint32_t>(at));
  };
  std::size_t at = 0;
  while (at < data.size()) {
    std::size_t bestLength = 0;
    std::size_t bestDistance = 0;
    if (at + 2 < data.size()) {
      const auto& places = seen[data[at] << 8 | data[at + 1]];
      // The latest 256 places at most: enough for text and tiles, and quick on megabytes.
      std::size_t tried = 0;
      for (auto it = places.rbegin(); it != places.rend() && at - *it <= 4096 && tried < 256;
           ++it, ++tried) {
        std::size_t length = 0;
        while (length < longest && at + length < data.size() &&
               data[*it + length] == data[at + length]) {
          ++length;
        }
        if (length > bestLength) {
          bestLength = length;
          bestDistance = at - *it;
          if (length == longest) break;
        }
      }
    }
    if (bestLength >= 3) {
      steps.push_back(lzReference(static_cast<std::uint32_t>(bestLength),
                                  static_cast<std::uint32_t>(bestDistance)));
    } else {
      bestLength = 1;
      steps.push_back(lzLiteral(data[at]));
    }
    for (std::size_t i = 0; i < bestLength; ++i) remember(at + i);
    at += bestLength;
  }
  return steps;
}

Bytes compressLz(std::span<const std::uint8_t> data, bool lz11) {
  return writeLz(lzSteps(data, lz11), lz11, static_cast<std::uint32_t>(data.size()));
}

Bytes writeRle(std::span<const RleStep> steps, std::optional<std::uint32_t> size) {
  std::uint32_t yielded = 0;
  for (const RleStep& step : steps)
    yielded += step.run ? step.length : static_cast<std::uint32_t>(step.literals.size());
  Bytes out = streamHeader(0x30, size.value_or(yielded));
  for (const RleStep& step : steps) {
    if (step.run) {
      if (step.length < 3 || step.length > 130) throw std::invalid_argument("run length");
      out.push_back(static_cast<std::uint8_t>(0x80 | (step.length - 3)));
      out.push_back(step.byte);
    } else {
      if (step.literals.empty() || step.literals.size() > 128)
        throw std::invalid_argument("literals");
      out.push_back(static_cast<std::uint8_t>(step.literals.size() - 1));
      out.insert(out.end(), step.literals.begin(), step.literals.end());
    }
  }
  return out;
}

Bytes compressRle(std::span<const std::uint8_t> data) {
  std::vector<RleStep> steps;
  Bytes pending;
  auto flush = [&] {
    if (!pending.empty()) steps.push_back({false, 0, 0, std::move(pending)});
    pending.clear();
  };
  std::size_t at = 0;
  while (at < data.size()) {
    std::size_t run = 1;
    while (run < 130 && at + run < data.size() && data[at + run] == data[at]) ++run;
    if (run >= 3) {
      flush();
      steps.push_back({true, static_cast<std::uint32_t>(run), data[at], {}});
      at += run;
      continue;
    }
    pending.push_back(data[at++]);
    if (pending.size() == 128) flush();
  }
  flush();
  return writeRle(steps, static_cast<std::uint32_t>(data.size()));
}

namespace {

struct Node {
  std::uint64_t weight = 0;
  int unit = -1;  // a leaf's unit
  int child[2] = {-1, -1};
};

}  // namespace

std::optional<Bytes> compressHuffman(std::span<const std::uint8_t> data, bool fourBit) {
  std::vector<std::uint8_t> units;
  for (std::uint8_t byte : data) {
    if (fourBit) {
      units.push_back(byte & 0x0F);
      units.push_back(byte >> 4);
    } else {
      units.push_back(byte);
    }
  }
  std::vector<std::uint64_t> counts(256);
  for (std::uint8_t unit : units) ++counts[unit];
  std::vector<Node> nodes;
  for (int unit = 0; unit < 256; ++unit) {
    if (counts[unit] > 0) nodes.push_back({counts[unit], unit, {-1, -1}});
  }
  // A tree needs two leaves: a unit the data never uses as the second.
  if (nodes.size() == 1) nodes.push_back({0, nodes[0].unit ^ 1, {-1, -1}});
  using Entry = std::pair<std::uint64_t, int>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
  for (std::size_t i = 0; i < nodes.size(); ++i) queue.push({nodes[i].weight, static_cast<int>(i)});
  while (queue.size() > 1) {
    const auto [w0, a] = queue.top();
    queue.pop();
    const auto [w1, b] = queue.top();
    queue.pop();
    nodes.push_back({w0 + w1, -1, {a, b}});
    queue.push({w0 + w1, static_cast<int>(nodes.size() - 1)});
  }
  const int root = queue.top().second;

  // Laid out breadth first: the root at 1, each node's children in the next free pair.
  const std::size_t leaves = (nodes.size() + 1) / 2;
  const std::size_t tValue = leaves % 2 == 0 ? leaves - 1 : leaves;
  Bytes table((tValue + 1) * 2, 0);
  table[0] = static_cast<std::uint8_t>(tValue);
  std::vector<std::vector<bool>> codes(256);
  std::deque<std::pair<int, std::size_t>> order{{root, 1}};
  std::vector<std::vector<bool>> path(nodes.size());
  std::size_t freePair = 2;
  while (!order.empty()) {
    const auto [node, place] = order.front();
    order.pop_front();
    const std::size_t offset = (freePair - (place & ~std::size_t{1}) - 2) / 2;
    if (offset > 63) return std::nullopt;
    std::uint8_t value = static_cast<std::uint8_t>(offset);
    for (int side = 0; side < 2; ++side) {
      const int child = nodes[node].child[side];
      path[child] = path[node];
      path[child].push_back(side == 1);
      if (nodes[child].unit >= 0) {
        value = static_cast<std::uint8_t>(value | (0x80 >> side));
        table[freePair + side] = static_cast<std::uint8_t>(nodes[child].unit);
        codes[nodes[child].unit] = path[child];
      } else {
        order.push_back({child, freePair + side});
      }
    }
    table[place] = value;
    freePair += 2;
  }

  Bytes out = streamHeader(fourBit ? 0x24 : 0x28, static_cast<std::uint32_t>(data.size()));
  out.insert(out.end(), table.begin(), table.end());
  std::uint32_t word = 0;
  int filled = 0;
  auto flushWord = [&] {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
    word = 0;
    filled = 0;
  };
  for (std::uint8_t unit : units) {
    for (bool bit : codes[unit]) {
      if (bit) word |= std::uint32_t{1} << (31 - filled);
      if (++filled == 32) flushWord();
    }
  }
  if (filled > 0) flushWord();
  return out;
}

Bytes englishText(std::size_t size) {
  static constexpr std::string_view kSentences[] = {
      "The Princess is in another castle. ",
      "Thank you for playing! ",
      "You found the old key under the stone. ",
      "Welcome to the village of Mistwood, traveler. ",
      "The king has not been seen since the storm. ",
      "Would you like to save your progress? ",
      "A strange light glows beyond the northern bridge. ",
  };
  Bytes out;
  for (std::size_t i = 0; out.size() < size; ++i) {
    const std::string_view sentence = kSentences[(i * 5 + i / 7) % std::size(kSentences)];
    out.insert(out.end(), sentence.begin(), sentence.end());
  }
  out.resize(size);
  return out;
}

Bytes englishWords(std::size_t size, std::uint32_t seed) {
  static constexpr std::string_view kWords[] = {
      "the",     "princess", "king",   "castle", "sword",   "you",     "have",    "found", "a",
      "key",     "door",     "north",  "south",  "village", "old",     "man",     "says",  "to",
      "of",      "and",      "is",     "in",     "not",     "here",    "will",    "we",    "must",
      "go",      "save",     "world",  "dark",   "light",   "tower",   "gold",    "coins", "shop",
      "buy",     "sell",     "potion", "magic",  "spell",   "enemy",   "appears", "fled",  "level",
      "up",      "brave",    "knight", "thank",  "for",     "playing", "rest",    "inn",   "night",
      "morning", "forest",   "river",  "bridge", "stone",   "crown",   "queen",   "lost",  "long"};
  std::mt19937 random(seed);
  Bytes out;
  bool start = true;
  while (out.size() < size) {
    std::string_view word = kWords[random() % std::size(kWords)];
    out.push_back(static_cast<std::uint8_t>(start ? word[0] - 'a' + 'A' : word[0]));
    out.insert(out.end(), word.begin() + 1, word.end());
    start = random() % 8 == 0;
    out.push_back(start ? '.' : ' ');
    if (start) out.push_back(' ');
  }
  out.resize(size);
  return out;
}

Bytes tileBytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes out;
  Bytes row(4);
  while (out.size() < size) {
    if (random() % 3 != 0) {
      for (auto& byte : row) {
        const unsigned left = random() % 4;
        const unsigned right = random() % 2 == 0 ? left : random() % 4;
        byte = static_cast<std::uint8_t>(left | right << 4);
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  out.resize(size);
  return out;
}

}  // namespace quorvel::testing
