// libFuzzer target of the relative scan. Invariant: for any data, search string (2 to 30
// characters, wildcards and characters above 0x7F included), unit (bytes, 16-bit little- or
// big-endian) and occurrence number, every scan implementation this processor runs, and
// scanBlock, give the reference scan's answer: the same offset or none, and the same count left.
//
// Input: byte 0 picks the occurrence number, byte 1 the string's length (low 6 bits) and the unit
// (top 2 bits), the next bytes are the string (a 00 byte stands for the wildcard, as no string
// holds one) and the rest is the data.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "prepare.h"
#include "scan.h"

namespace {

void check(bool agrees) {
  if (!agrees) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
  using namespace quorvel;
  if (size < 2) return 0;
  // Mostly small numbers, which land on an occurrence; sometimes more than any block holds.
  const std::uint64_t number =
      input[0] < 0xF0 ? 1 + input[0] % 40 : std::uint64_t{1} << (input[0] - 0xC0);
  const std::size_t length = 2 + (input[1] & 0x3F) % (kMaxSearchLength - 1);
  const UnitLayout units[] = {{1, false}, {2, false}, {2, true}};
  const UnitLayout unit = units[(input[1] >> 6) % 3];
  if (size < 2 + length) return 0;
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    const char c = static_cast<char>(input[2 + i]);
    text += c == '\0' ? kWildcard : c;
  }
  // A copy of the exact size, so that a read past the data is caught by AddressSanitizer.
  const std::vector<std::uint8_t> data(input + 2 + length, input + size);

  std::uint64_t expectedLeft = number;
  const Search search = wordSearch(text, unit);
  const auto expected = scanReference(search, data.data(), data.size(), expectedLeft);
  const ScanPattern pattern = makeScanPattern(search);
  for (const ScanImplementation& implementation : scanImplementations()) {
    std::uint64_t left = number;
    const auto found = scanBlockWith(implementation, pattern, data.data(), data.size(), left);
    check(found == expected && left == expectedLeft);
  }
  std::uint64_t left = number;
  const auto found = scanBlock(pattern, data.data(), data.size(), left);
  check(found == expected && left == expectedLeft);
  return 0;
}
