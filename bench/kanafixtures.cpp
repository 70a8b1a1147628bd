// The kana fixtures of the ranking: the kana script as three 8-bit fonts store it, written into
// ROM-like filler as runs of dialogue and as a table of item names between codes.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>

#include "rankfixtures.h"
#include "util/utf8.h"

namespace quorvel {
namespace {

// The order of the characters is data: from() numbers them in sequence, so inserting or moving one
// shifts the code of each that follows. There are 46 here, which is why a row starting at 0x00
// ends at 0x2D and the next can start at 0x2E.
constexpr std::u32string_view kHiraganaGojuon =
    U"あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん";
constexpr std::u32string_view kKatakanaGojuon =
    U"アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲン";
// ヲ is left out because jisX0201() gives it 0xA6, apart from the row that starts at 0xB1.
constexpr std::u32string_view kKatakana0201 =
    U"アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン";
constexpr std::u32string_view kSmallHiragana = U"ぁぃぅぇぉっゃゅょ";
constexpr std::u32string_view kSmallKatakana = U"ァィゥェォッャュョ";
constexpr std::u32string_view kDigits = U"０１２３４５６７８９";
constexpr std::u32string_view kLetters = U"ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺ";

// Parallel to kVoicedBases, as kSemiVoiced is to kSemiVoicedBases: storedKana() uses the index
// found in one to read the other, so both strings must keep the same length and order.
constexpr std::u32string_view kVoiced = U"がぎぐげござじずぜぞだぢづでどばびぶべぼ";
constexpr std::u32string_view kVoicedBases = U"かきくけこさしすせそたちつてとはひふへほ";
constexpr std::u32string_view kSemiVoiced = U"ぱぴぷぺぽ";
constexpr std::u32string_view kSemiVoicedBases = U"はひふへほ";
// Distance from a hiragana to its katakana in Unicode, for example か U+304B to カ U+30AB.
constexpr char32_t kKatakanaOffset = 0x60;

using Codes = std::vector<std::pair<char32_t, std::uint8_t>>;

// `characters` at codes from `first` on.
void from(Codes& codes, std::u32string_view characters, unsigned first) {
  for (const char32_t c : characters) codes.emplace_back(c, static_cast<std::uint8_t>(first++));
}

Codes jisX0201() {
  Codes codes;
  from(codes, U"。「」、・ヲ", 0xA1);
  // Only the five small vowels are taken from the shared string; there ッ comes before ャュョ, while
  // this font puts it after them.
  from(codes, kSmallKatakana.substr(0, 5), 0xA7);
  from(codes, U"ャュョッー", 0xAC);
  from(codes, kKatakana0201, 0xB1);
  from(codes, U"゛゜", 0xDE);
  from(codes, U" ！", 0x20);
  from(codes, kDigits, 0x30);
  from(codes, U"：", 0x3A);
  from(codes, U"？", 0x3F);
  from(codes, kLetters, 0x41);
  from(codes, U"…", 0x7F);
  from(codes, U"\n", 0x00);
  return codes;
}

Codes gojuonFrom00() {
  Codes codes;
  from(codes, kHiraganaGojuon, 0x00);
  from(codes, kSmallHiragana, 0x2E);
  from(codes, U"゛゜ー。、！？「」", 0x37);
  from(codes, kKatakanaGojuon, 0x40);
  from(codes, kSmallKatakana, 0x6E);
  from(codes, kDigits, 0x80);
  from(codes, kLetters, 0x8A);
  from(codes, U"：…", 0xA4);
  from(codes, U" \n", 0xFE);
  return codes;
}

Codes gojuonFrom10() {
  Codes codes;
  from(codes, U" \n", 0x00);
  from(codes, kHiraganaGojuon, 0x10);
  from(codes, kSmallHiragana, 0x3E);
  from(codes, kKatakanaGojuon, 0x50);
  from(codes, kSmallKatakana, 0x7E);
  from(codes, U"゛゜ー。、！？「」：…", 0x90);
  from(codes, kDigits, 0xA0);
  from(codes, kLetters, 0xB0);
  return codes;
}

// The last value pads item names: the code of the space in the first font, that of the line end in
// the other two.
const KanaEncoding kKanaEncodings[] = {
    {"0201 katakana", true, jisX0201(), 0x20},
    {"gojuon from 00", false, gojuonFrom00(), 0xFF},
    {"gojuon from 10", false, gojuonFrom10(), 0x01},
};

}  // namespace

// The table is filled during static initialisation, so static initialisers in other source files
// must not rely on it.
std::span<const KanaEncoding> kanaEncodings() { return kKanaEncodings; }

// Splits voiced kana into base and mark, since the fonts have no codes for the combined
// characters: ガ is looked up as が, found at index 0, and becomes カ゛. The result can thus be longer
// than the input, and positions in it count stored units. With katakanaOnly, hiragana turn into
// katakana as well.
std::u32string storedKana(std::u32string_view text, bool katakanaOnly) {
  std::u32string stored;
  for (char32_t c : text) {
    // ー lies outside this range, so it reaches the last branch and is kept unchanged.
    const bool katakana = c >= U'ァ' && c <= U'ヶ';
    char32_t hiragana = katakana ? c - kKatakanaOffset : c;
    const char32_t offset = katakana || katakanaOnly ? kKatakanaOffset : 0;
    if (const std::size_t at = kVoiced.find(hiragana); at != std::u32string_view::npos) {
      stored += kVoicedBases[at] + offset;
      stored += U'゛';
    } else if (const std::size_t at = kSemiVoiced.find(hiragana); at != std::u32string_view::npos) {
      stored += kSemiVoicedBases[at] + offset;
      stored += U'゜';
    } else if (c == U'ヴ') {
      // Has to come before the range test below, which would keep ヴ whole, a character without a
      // code in any of the fonts.
      stored += U"ウ゛";
    } else if (hiragana >= U'ぁ' && hiragana <= U'ゖ') {
      stored += hiragana + offset;
    } else {
      stored += c;
    }
  }
  return stored;
}

KanaFixture makeKanaFixture(const KanaEncoding& encoding, std::uint64_t seed, std::size_t size,
                            std::size_t regionCount) {
  const std::map<char32_t, std::uint8_t> codes(encoding.codes.begin(), encoding.codes.end());
  auto encode = [&](char32_t c) {
    const auto found = codes.find(c);
    if (found == codes.end()) std::abort();  // the script holds nothing else
    return found->second;
  };
  const std::u32string script = storedKana(*decodeUtf8(rankKanaScript()), encoding.katakanaOnly);

  // The script cut at line ends into runs of about equal length, and the item names.
  std::vector<std::u32string> runs;
  for (std::size_t begin = 0, k = 1; k <= regionCount; ++k) {
    // With 1000 characters and 4 runs, the first cut is sought from 250 on; a line end at 262
    // makes the run 0 to 262, its line end included, and the next begins at 263.
    std::size_t end =
        k == regionCount ? script.size() : script.find(U'\n', script.size() * k / regionCount);
    end = end == std::u32string::npos ? script.size() : end + 1;
    runs.push_back(script.substr(begin, end - begin));
    begin = end;
  }
  const std::u32string firstItem = storedKana(U"\nやくそう\n", encoding.katakanaOnly);
  const std::u32string lastItem = storedKana(U"\nたいまつ\n", encoding.katakanaOnly);
  // Both names must stand in the script on lines of their own, the first before the last. The
  // range runs from the first letter of the first name to the line end that closes the last.
  const std::size_t itemsBegin = script.find(firstItem) + 1;
  const std::size_t itemsEnd = script.find(lastItem) + lastItem.size() - 1;
  std::vector<std::u32string> items;
  for (std::size_t at = itemsBegin; at < itemsEnd;) {
    const std::size_t end = script.find(U'\n', at);
    items.push_back(script.substr(at, end - at));
    at = end + 1;
  }

  KanaFixture fixture;
  fixture.bytes = romLikeFiller(seed, size);
  std::mt19937_64 random(seed ^ 0x4B414E41);
  // One slice for each run and one more for the item table. As place() keeps a block within its
  // slice, blocks cannot overlap.
  const std::size_t slice = size / (regionCount + 1);
  auto place = [&](std::size_t k, std::size_t length) {
    if (length >= slice) std::abort();  // the fixture is too small for its script
    // The length check above also keeps this divisor from being zero.
    return k * slice + random() % (slice - length);
  };
  for (std::size_t k = 0; k < regionCount; ++k) {
    const std::size_t begin = place(k, runs[k].size());
    for (std::size_t i = 0; i < runs[k].size(); ++i) fixture.bytes[begin + i] = encode(runs[k][i]);
    // The region keeps characters, not codes, so that hits can be compared with words in stored
    // form. The run is moved from only after its bytes are written.
    fixture.regions.push_back({begin, std::move(runs[k])});
  }
  // Each item name in a record of 12 bytes: the name, the pad code, a price of two bytes.
  constexpr std::size_t kRecord = 12;
  std::size_t at = place(regionCount, items.size() * kRecord);
  for (const std::u32string& item : items) {
    if (item.size() > kRecord - 2) std::abort();
    for (std::size_t i = 0; i < kRecord - 2; ++i) {
      fixture.bytes[at + i] = i < item.size() ? encode(item[i]) : encoding.pad;
    }
    fixture.bytes[at + kRecord - 2] = static_cast<std::uint8_t>(random());
    fixture.bytes[at + kRecord - 1] = static_cast<std::uint8_t>(random() % 8);
    // Only the name counts as text; the pad codes and the price stay outside the region.
    fixture.regions.push_back({at, item});
    at += kRecord;
  }
  std::sort(fixture.regions.begin(), fixture.regions.end(),
            [](const KanaRegion& x, const KanaRegion& y) { return x.begin < y.begin; });
  return fixture;
}

}  // namespace quorvel
