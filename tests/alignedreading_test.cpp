// Tests of the reading of a hit's bytes one byte along: 16-bit text whose codes share their high
// byte, found one byte off by "-anyorder", is told from the text itself, in either byte order and
// on either side, with the bytes around the hit known or not; every other hit is left alone.
#include "scan/alignedreading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/compile.h"

namespace quorvel {
namespace {

using Bytes = std::vector<std::uint8_t>;

Search anyOrder(const std::string& text, UnitLayout unit, const Pins& pins = {}) {
  SearchRequest request;
  request.text = text;
  request.unit = unit;
  request.anyOrder = true;
  request.pins = pins;
  Notices notices;
  auto search = compileSearch(request, notices);
  if (!search.ok()) ADD_FAILURE() << search.error().text;
  return search.value();
}

// `text` in a font of codes 0x0140 on, a character's code its place in `font`, as 16-bit units.
Bytes inFont(const std::string& text, const std::string& font, bool bigEndian) {
  Bytes bytes;
  for (const char c : text) {
    const auto low = static_cast<std::uint8_t>(0x40 + font.find(c));
    if (bigEndian) {
      bytes.insert(bytes.end(), {0x01, low});
    } else {
      bytes.insert(bytes.end(), {low, 0x01});
    }
  }
  return bytes;
}

Bytes part(const Bytes& bytes, std::size_t from, std::size_t size) {
  return {bytes.begin() + from, bytes.begin() + from + size};
}

constexpr UnitLayout kLe{2, false};
constexpr UnitLayout kBe{2, true};

TEST(AlignedReading, TellsTheTextFromItsReadingOneByteOff) {
  const std::string name = "KONAMI INDUSTRY";
  const std::string font = "KONAMI DUSTRY";
  const Bytes le = [&] {
    Bytes b = {0xEE};
    const Bytes text = inFont(name, font, false);
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0x00);
    return b;
  }();
  const Bytes be = [&] {
    Bytes b = {0xEE};
    const Bytes text = inFont(name, font, true);
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0x00);
    return b;
  }();
  // "ABCDABCD": D's successors are A and what follows the text, so the reading one byte late
  // (each unit a high byte and the next low one) matches where 0x40, A's low byte, follows. (Read
  // one byte later still, it is the text one unit along, which matches where the text goes on
  // as it began: the byte after the hit is given where that reading must not match.)
  const Bytes repeat = [&] {
    Bytes b = inFont("ABCDABCD", "ABCD", false);
    b.push_back(0x40);
    return b;
  }();
  const std::size_t n = 2 * name.size();
  const Search searchLe = anyOrder(name, kLe);
  const Search searchBe = anyOrder(name, kBe);
  const Search searchRepeat = anyOrder("ABCDABCD", kLe);
  using Side = std::optional<AlignedReading>;
  struct Case {
    const char* name;
    const Search* search;
    Bytes before, hit, after;
    Side want;
  };
  const Bytes none;
  const Case cases[] = {
      {"one byte early, nothing around it known", &searchLe, none, part(le, 0, n), none,
       AlignedReading::kOneLater},
      {"one byte early, the byte after it known", &searchLe, none, part(le, 0, n), {0x01},
       AlignedReading::kOneLater},
      // The byte after the text is not the shared high byte: no reading there shares one.
      {"one byte early, a byte after it that breaks the font", &searchLe, none, part(le, 0, n),
       {0x77}, std::nullopt},
      {"the text itself", &searchLe, {0xEE}, part(le, 1, n), {0x00}, std::nullopt},
      {"the text itself, nothing around it known", &searchLe, none, part(le, 1, n), none,
       std::nullopt},
      {"high byte first, one byte early", &searchBe, none, part(be, 0, n), none,
       AlignedReading::kOneLater},
      {"high byte first, the text itself", &searchBe, none, part(be, 1, n), none, std::nullopt},
      {"one byte late, the byte before it not known", &searchRepeat, none, part(repeat, 1, 16),
       {0x77}, AlignedReading::kOneEarlier},
      {"one byte late, the byte before it known", &searchRepeat, {0x40}, part(repeat, 1, 16),
       {0x77}, AlignedReading::kOneEarlier},
      // A's code would then differ in its two places.
      {"one byte late, a byte before it that breaks the rule", &searchRepeat, {0x77},
       part(repeat, 1, 16), {0x77}, std::nullopt},
      {"one byte late: the text itself", &searchRepeat, none, part(repeat, 0, 16), {0x77},
       std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(alignedReading(*c.search, c.before, c.hit, c.after), c.want) << c.name;
    EXPECT_EQ(misalignedTableWarning(*c.search, c.before, c.hit, c.after).has_value(),
              c.want.has_value())
        << c.name;
  }
}

// A table's codes hold for the other reading too: a pin only the misaligned reading keeps
// leaves the hit alone. So does a search of bytes.
TEST(AlignedReading, KeepsPinsAndBytes) {
  const Bytes le = {0xEE, 0x40, 0x01, 0x41, 0x01, 0x42, 0x01, 0x43, 0x01, 0x41, 0x01};
  const Bytes hit = part(le, 0, 10);  // "ABCDB" one byte early: units 40EE, 4101, 4201, ...
  EXPECT_EQ(alignedReading(anyOrder("ABCDB", kLe), {}, hit, {}), AlignedReading::kOneLater);
  // B pinned where this reading has it: the other reading does not keep the pin.
  EXPECT_EQ(alignedReading(anyOrder("ABCDB", kLe, {{U'B', 0x4101}}), {}, hit, {}), std::nullopt);
  EXPECT_EQ(alignedReading(anyOrder("ABCDB", kLe, {{U'B', 0x0141}}), {}, hit, {}),
            AlignedReading::kOneLater);
  const Bytes bytes = {0x40, 0x41, 0x42, 0x43, 0x41};
  EXPECT_EQ(alignedReading(anyOrder("ABCDB", UnitLayout{}), {}, bytes, {}), std::nullopt);
}

}  // namespace
}  // namespace quorvel
