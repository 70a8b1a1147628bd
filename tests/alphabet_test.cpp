// Tests of the character orders: the built-in kana orders, orders from text files and from .tbl
// tables (gaps, byte orders, lines left out), every bad alphabet with its message, and loading
// from files.
#include "search/alphabet.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include "support/process.h"

namespace quorvel {
namespace {

using Members = std::vector<std::pair<std::uint32_t, char32_t>>;

// The members expected where an index is just the place in the list. The size is read before the
// member is added, so the first character gets 0 and "abc" gives 0, 1 and 2.
Members inTurn(std::u32string_view characters) {
  Members members;
  for (const char32_t c : characters) members.emplace_back(members.size(), c);
  return members;
}

// Each member is found at its index, and characters around the members are not found.
void expectLookupsAgree(const CharOrder& order) {
  for (const auto& [index, c] : order.members) {
    EXPECT_EQ(order.indexOf(c), index) << "U+" << std::hex << static_cast<unsigned>(c);
    // The characters next to a member are where a lookup that is off by one would go wrong. For
    // "abc" that leaves U+0060 and U+0064 to be refused.
    for (const char32_t near : {c - 1, c + 1}) {
      // A neighbour can be a member itself, as 'b' is for 'a', and then its own turn in the outer
      // loop checks it; only neighbours outside the order must give no index.
      const bool member = std::any_of(order.members.begin(), order.members.end(),
                                      [&](const auto& m) { return m.second == near; });
      if (!member) {
        EXPECT_EQ(order.indexOf(near), std::nullopt);
      }
    }
  }
}

TEST(BuiltinOrder, HoldsTheKanaInTheirOrders) {
  // Seven rows of five, then three, five and three: 46 characters, without small or voiced kana.
  // The other five expected orders are built from this one or from code point ranges.
  const std::u32string gojuon =
      U"あいうえお" U"かきくけこ" U"さしすせそ" U"たちつてと" U"なにぬねの" U"はひふへほ"
      U"まみむめも" U"やゆよ" U"らりるれろ" U"わをん";
  std::u32string katakana;
  // Each katakana stands 0x60 above its hiragana in Unicode: U+3042 becomes U+30A2.
  for (const char32_t c : gojuon) katakana += c + 0x60;
  std::u32string gojuon0201 = gojuon;
  // Without this character 45 remain, and the last one moves up from index 45 to 44.
  gojuon0201.erase(gojuon0201.find(U'を'), 1);
  std::u32string katakana0201 = katakana;
  katakana0201.erase(katakana0201.find(U'ヲ'), 1);
  std::u32string hiraganaJis;
  // These two orders follow the code points, small and voiced kana included: 3041 to 3093 is 83
  // characters, and 30A1 to 30F6 below is 86.
  for (char32_t c = 0x3041; c <= 0x3093; ++c) hiraganaJis += c;
  std::u32string katakanaJis;
  for (char32_t c = 0x30A1; c <= 0x30F6; ++c) katakanaJis += c;

  struct Case {
    const char* name;
    // Refers to the strings built above, which must therefore outlive the cases.
    const std::u32string& characters;
    std::size_t size;
  };
  const Case cases[] = {
      {"hiragana", gojuon, 46},           {"katakana", katakana, 46},
      {"hiragana-0201", gojuon0201, 45},  {"katakana-0201", katakana0201, 45},
      {"hiragana-jis", hiraganaJis, 83},  {"katakana-jis", katakanaJis, 86},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<CharOrder> order = builtinOrder(c.name);
    ASSERT_TRUE(order.has_value());
    EXPECT_EQ(order->name, c.name);
    EXPECT_EQ(order->members.size(), c.size);
    EXPECT_EQ(order->members, inTurn(c.characters));
    expectLookupsAgree(*order);
  }
  // A few places counted by hand.
  EXPECT_EQ(builtinOrder("hiragana")->indexOf(U'は'), 25u);
  // Eight rows of five and the three of the row before the last would not be enough to count by:
  // the index is 35 + 3 + 5 = 43.
  EXPECT_EQ(builtinOrder("hiragana")->indexOf(U'わ'), 43u);
  EXPECT_EQ(builtinOrder("katakana-0201")->indexOf(U'ン'), 44u);
  EXPECT_EQ(builtinOrder("katakana-0201")->indexOf(U'ヲ'), std::nullopt);
  // In code point order the index is the distance from the first character: 304C - 3041 is 11, and
  // for the katakana below 30F4 - 30A1 is 83.
  EXPECT_EQ(builtinOrder("hiragana-jis")->indexOf(U'が'), 11u);
  EXPECT_EQ(builtinOrder("katakana-jis")->indexOf(U'ヴ'), 83u);
  EXPECT_EQ(builtinOrder("hiragana")->indexOf(U'が'), std::nullopt);
}

TEST(BuiltinOrder, KnowsOnlyItsOwnNames) {
  // Near misses in case, a trailing space, a shortened name, an unknown suffix and a file-like
  // name: the lookup has to compare whole names exactly.
  for (const char* name : {"", "Hiragana", "hiragana ", "kana", "hiragana-0208", "katakana.tbl"}) {
    EXPECT_EQ(builtinOrder(name), std::nullopt) << name;
  }
}

TEST(OrderFromText, TakesTheCharactersInTurnWithoutLineEnds) {
  struct Case {
    const char* what;
    std::string bytes;
    std::u32string characters;
  };
  const Case cases[] = {
      {"letters", "abc", U"abc"},
      {"LF line ends", "ab\ncd\n", U"abcd"},
      {"CR LF line ends", "ab\r\ncd\r\n", U"abcd"},
      {"lone CR line ends", "a\rb\r", U"ab"},
      {"a byte-order mark", "\xEF\xBB\xBF\xE3\x81\x8B\xE3\x81\x8D", U"かき"},
      {"spaces are characters", "a b", U"a b"},
      {"digits right before A", "0123456789ABC", U"0123456789ABC"},
      {"a combining mark is a character", "a\xCC\x81", U"a\u0301"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto order = orderFromText("order.txt", c.bytes);
    ASSERT_TRUE(order.ok()) << order.error().text;
    EXPECT_EQ(order.value().name, "order.txt");
    EXPECT_EQ(order.value().members, inTurn(c.characters));
    expectLookupsAgree(order.value());
  }
}

TEST(OrderFromTable, PutsEachCharacterAtItsCode) {
  struct Case {
    const char* what;
    std::string bytes;
    std::size_t unitBytes;
    bool bigEndian;
    Members members;
  };
  const Case cases[] = {
      {"gaps", "41=a\n43=c\n50=p\n", 1, false, {{0x41, U'a'}, {0x43, U'c'}, {0x50, U'p'}}},
      {"in any order in the file", "43=c\n41=a\n42=b\n", 1, false,
       {{0x41, U'a'}, {0x42, U'b'}, {0x43, U'c'}}},
      {"an alphabet split in two runs", "00=a\n01=b\n02=c\n80=d\n81=e\n", 1, false,
       {{0x00, U'a'}, {0x01, U'b'}, {0x02, U'c'}, {0x80, U'd'}, {0x81, U'e'}}},
      {"lines that are not one character are left out",
       "41=a\n42=ab\n43=\n/44=d\n*45=e\n/46\n@name\n47=\xE3\x81\x8B\xE3\x82\x9B\n48=h\n", 1, false,
       {{0x41, U'a'}, {0x48, U'h'}}},
      {"keys of other widths are left out when the line is not one character",
       "FC00=[color]\n/FFFF\n*FFFE\n41=a\n", 1, false, {{0x41, U'a'}}},
      {"CR LF and a byte-order mark", "\xEF\xBB\xBF" "41=a\r\n42=b\r\n", 1, false,
       {{0x41, U'a'}, {0x42, U'b'}}},
      {"a space is a character", "20= \n", 1, false, {{0x20, U' '}}},
      {"two bytes, little-endian", "4101=a\n4201=b\n", 2, false, {{0x0141, U'a'}, {0x0142, U'b'}}},
      {"two bytes, big-endian", "82A9=\xE3\x81\x8B\n82aa=\xE3\x81\x8C\n", 2, true,
       {{0x82A9, U'か'}, {0x82AA, U'が'}}},
      {"the byte order sorts the codes", "0102=a\n0201=b\n", 2, false,
       {{0x0102, U'b'}, {0x0201, U'a'}}},
      {"the byte order sorts the codes, big-endian", "0102=a\n0201=b\n", 2, true,
       {{0x0102, U'a'}, {0x0201, U'b'}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto order = orderFromTable("kana.tbl", c.bytes, UnitLayout{c.unitBytes, c.bigEndian});
    ASSERT_TRUE(order.ok()) << order.error().text;
    EXPECT_EQ(order.value().name, "kana.tbl");
    EXPECT_EQ(order.value().members, c.members);
    expectLookupsAgree(order.value());
  }
}

struct BadCase {
  const char* what;
  // Picks the parser and the file name in the message; unitBytes matters only for tables.
  bool table;
  std::string bytes;
  std::size_t unitBytes;
  const char* message;  // after "Alphabet \"<name>\" "
};

// The line named is where the fault shows, which for a repeat is the second occurrence. CR LF
// counts as one line end, a lone CR as one too, and blank lines count. A control character is
// named by its code alone. The string holding NUL bytes gets its length explicitly, since it would
// otherwise end at the first one.
const BadCase kBad[] = {
    {"empty text", false, "", 1, "is empty."},
    {"a byte-order mark only", false, "\xEF\xBB\xBF", 1, "is empty."},
    {"line ends only", false, "\r\n\n\r", 1, "is empty."},
    {"truncated UTF-8", false, "ab\ncd\xE3\x81", 1, "is not valid UTF-8 (line 2)."},
    {"overlong UTF-8", false, "\xC0\xAF", 1, "is not valid UTF-8 (line 1)."},
    {"bad UTF-8 after lone CRs", false, "a\rb\r\xFF", 1, "is not valid UTF-8 (line 3)."},
    {"bad UTF-8 after CR LF", false, "a\r\nb\r\n\xFF", 1, "is not valid UTF-8 (line 3)."},
    {"a character twice", false, "abca", 1, "holds \"a\" (U+0061) twice (line 1)."},
    {"a kana twice, on its second line", false,
     "\xE3\x81\x8B\xE3\x81\x8D\r\n\xE3\x81\x8F\xE3\x81\x8B", 1,
     "holds \"\xE3\x81\x8B\" (U+304B) twice (line 2)."},
    {"a space twice", false, "a b c", 1, "holds \" \" (U+0020) twice (line 1)."},
    {"a control character twice", false, std::string("a\0b\0", 4), 1, "holds U+0000 twice (line 1)."},
    {"the wildcard", false, "ab*c", 1, "holds the wildcard \"*\" (line 1)."},
    {"the wildcard on line 3", false, "ab\n\n*", 1, "holds the wildcard \"*\" (line 3)."},
    {"an empty table", true, "", 1, "has no entry of one character (HEX=c)."},
    {"a table of a byte-order mark", true, "\xEF\xBB\xBF", 1,
     "has no entry of one character (HEX=c)."},
    {"a table without one-character entries", true, "41=ab\n/FF\n*FE=x\n@x\n", 1,
     "has no entry of one character (HEX=c)."},
    {"a table that is not UTF-8", true, "41=a\n42=\xFF\n", 1, "is not valid UTF-8 (line 2)."},
    {"a 2-byte key in 1-byte units", true, "41=a\n8140=b\n", 1,
     "has a 2-byte key where units are 1 byte (line 2)."},
    {"a 1-byte key in 2-byte units", true, "41=a\n", 2,
     "has a 1-byte key where units are 2 bytes (line 1)."},
    {"a 3-byte key in 2-byte units", true, "4101=a\r\n410102=b\r\n", 2,
     "has a 3-byte key where units are 2 bytes (line 2)."},
    {"a character twice in a table", true, "41=a\n\n42=a\n", 1,
     "holds \"a\" (U+0061) twice (line 3)."},
    {"the wildcard in a table", true, "41=a\n2A=*\n", 1, "holds the wildcard \"*\" (line 2)."},
    {"a code twice", true, "41=a\n41=b\n", 1, "gives code 41 twice (line 2)."},
    {"a code twice, in either case", true, "82a0=a\n82A0=b\n", 2,
     "gives code 82A0 twice (line 2)."},
};

TEST(OrderFiles, RefuseBadAlphabetsAndSayWhy) {
  for (const BadCase& c : kBad) {
    SCOPED_TRACE(c.what);
    const char* name = c.table ? "kana.tbl" : "kana.txt";
    const auto order = c.table ? orderFromTable(name, c.bytes, UnitLayout{c.unitBytes, true})
                               : orderFromText(name, c.bytes);
    ASSERT_FALSE(order.ok());
    EXPECT_EQ(order.error().text,
              std::string("Alphabet \"") + name + "\" " + c.message);
  }
}

// Built-in names, files of both kinds (told apart by the name), the size limit and failures.
class LoadOrder : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& bytes) {
    const std::string path = dir_.path() + "/" + name;
    // Binary mode keeps the line ends as given, on which the size limit cases depend. The
    // temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string path(const std::string& name) const { return dir_.path() + "/" + name; }

 private:
  // GoogleTest builds a new fixture for each test, so each has its own directory object.
  quorvel::testing::TempDir dir_;
};

TEST_F(LoadOrder, ReadsBuiltinNamesTextFilesAndTables) {
  struct Case {
    std::string value;
    std::size_t unitBytes;
    bool bigEndian;
    Members members;
  };
  const Case cases[] = {
      {"katakana", 2, true, builtinOrder("katakana")->members},
      {write("order.txt", "abc\n"), 1, false, inTurn(U"abc")},
      {write("order", "41=a"), 1, false, inTurn(U"41=a")},
      {write("order.tbl.txt", "41=a"), 1, false, inTurn(U"41=a")},
      {write("kana.tbl", "41=a\n43=c\n"), 1, false, {{0x41, U'a'}, {0x43, U'c'}}},
      {write("KANA.TBL", "41=a\n43=c\n"), 1, false, {{0x41, U'a'}, {0x43, U'c'}}},
      {write("wide.tbl", "82A0=\xE3\x81\x82\n"), 2, true, {{0x82A0, U'あ'}}},
      {write("wide-le.tbl", "82A0=\xE3\x81\x82\n"), 2, false, {{0xA082, U'あ'}}},
      // The limit counts line ends too: one letter and line ends up to 1 MiB in all.
      {write("full.txt", "a" + std::string(kMaxAlphabetFileBytes - 1, '\n')), 1, false,
       inTurn(U"a")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const auto order = loadOrder(c.value, UnitLayout{c.unitBytes, c.bigEndian});
    ASSERT_TRUE(order.ok());
    EXPECT_EQ(order.value().name, c.value);
    EXPECT_EQ(order.value().members, c.members);
  }
}

TEST_F(LoadOrder, RefusesAFileOverTheLimit) {
  const std::string value = write("big.txt", "a" + std::string(kMaxAlphabetFileBytes, '\n'));
  const auto order = loadOrder(value, UnitLayout{});
  ASSERT_FALSE(order.ok());
  EXPECT_EQ(std::get<UserError>(order.error()).text,
            "Alphabet \"" + value + "\" is over 1 MiB.");
}

TEST_F(LoadOrder, PassesOnErrorsOfTheFileAndOfItsContents) {
  const std::string missing = path("missing.tbl");
  const auto notThere = loadOrder(missing, UnitLayout{});
  ASSERT_FALSE(notThere.ok());
  const auto& system = std::get<SystemError>(notThere.error());
  EXPECT_EQ(system.prefix, missing);
  EXPECT_EQ(system.cause, std::strerror(ENOENT));

  const std::string value = write("bad.tbl", "41=a\n8140=b\n");
  const auto bad = loadOrder(value, UnitLayout{});
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(std::get<UserError>(bad.error()).text,
            "Alphabet \"" + value + "\" has a 2-byte key where units are 1 byte (line 2).");
}

}  // namespace
}  // namespace quorvel
