// Runs the built tool from outside with "-alphabet" on hand-made ROMs in the kana orders games
// use, in orders read from files, and with bad alphabets, and compares what it prints and writes.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "support/cli_case.h"
#include "support/cli_rom.h"

namespace quorvel::testing {
namespace {

using namespace std::string_literals;

// Checks how the tool searches by an alphabet's order, comparing its printed output, exit status
// and written tables with expected ones. Each case is a plain record of arguments, input files and
// expected results, and one parameterised test body hands the records of both tables to a shared
// checker. The ROM bytes and the expected table text are built separately, from hand-written codes
// and from the kana orders, so a mistake in one shows up as a mismatch with the other. The strings
// are built at start-up in the order they are defined, so a string must stand above any table that
// uses it.
const std::string kDone = "Creating table... Done!\n";

// One byte per code, between filler bytes that no search here matches.
std::string rom(std::initializer_list<int> codes) {
  // Four filler bytes put the first code at offset 4, which is why the reports of ROMs built here
  // expect "0x4 (4)". Changing the count means changing every one of those addresses.
  std::string bytes(4, '\xEE');
  // Taking the codes as int lets a case write 0x90 or 0xDE without a cast. Only the low eight bits
  // are kept, so a code must lie in 00 to FF.
  for (int code : codes) bytes += static_cast<char>(code);
  // The filler after the codes matters to the listing case as well: it expects four dots on either
  // side of the kana, one for each filler byte.
  return bytes + std::string(4, '\xEE');
}

// Table lines for `chars` (UTF-8 characters given in order) at codes from `first` on, with keys
// of `unitBytes` bytes in file order, high byte first.
std::string orderLines(const std::string& chars, int first, int unitBytes = 1) {
  std::string lines;
  int code = first;
  // Two counters move at different speeds: i steps over the bytes of the text, code goes up by one
  // per character. For "かき" from 10, i is 0 and then 3 while code is 10 and then 11. An empty text
  // gives no lines.
  for (std::size_t i = 0; i < chars.size(); ++code) {
    const unsigned char lead = static_cast<unsigned char>(chars[i]);
    // The first byte of a UTF-8 character tells its length: A is 41 and takes one byte, か starts
    // with E3 and takes three. Nothing checks the text, so it must be valid UTF-8; a stray
    // continuation byte such as 81 would be counted as the start of two bytes.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The longest key the cases need is four digits, the equals sign and the closing zero, six
    // bytes in all.
    char key[16];
    if (unitBytes == 1) {
      // The two digits are a minimum, not a limit: code 100 would print as "100=", so a one-byte
      // order has to end at FF or below. The highest run here is the JIS X 0201 one, which ends at
      // DD.
      std::snprintf(key, sizeof key, "%02X=", code);
    } else {
      // The high byte is printed first whatever the machine's byte order, so 829F gives "829F=".
      // The code is counted as one number and a carry out of the low byte would go into the high
      // one.
      std::snprintf(key, sizeof key, "%02X%02X=", code >> 8, code & 0xFF);
    }
    // The length is in bytes, so the whole character is copied and never cut inside its UTF-8
    // sequence.
    lines += key + chars.substr(i, length) + "\n";
    i += length;
  }
  // Every line ends in a newline, the last one too, so a case can append "90=゛\n" or a second
  // order directly.
  return lines;
}

// 46 kana without small or voiced ones. The place of a kana is its code when the order starts at
// 00: こ is at place 9, る at place 40, which is 28 in hexadecimal. The mark ゛ is not a member, so
// its code 90 comes from the ROM and has a line of its own in the expected tables.
const std::string kGojuon =
    "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん";
// The same 46 places as the hiragana above, in katakana. The two-alphabet case starts it at 40, so
// カ at place 5 is 45 and ナ at place 20 is 54.
const std::string kKatakanaGojuon =
    "アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲン";
// This order leaves out ヲ and so has 45 members. From B1 they end at DD, directly before the mark
// ゛ at DE, while ー at B0 lies just below them; with ヲ added, ン would fall on the code of the mark.
const std::string kKatakana0201 =
    "アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン";
// Small and voiced kana have places of their own here, so が is one code and is not split into か
// and a mark. It is at place 11, and 829F plus 11 is 82AA, the code the 16-bit case expects; the
// last of the 83, ん, is 82F1.
const std::string kHiraganaJis =
    "ぁあぃいぅうぇえぉおかがきぎくぐけげこごさざしじすずせぜそぞただちぢっつづてでとどなにぬねの"
    "はばぱひびぴふぶぷへべぺほぼぽまみむめもゃやゅゆょよらりるれろゎわゐゑをん";

// こえがきこえる in gojūon order from 00, where が is か followed by the mark ゛ at 90; the
// font's small kana would come after ん, from 80 on.
const std::string kGojuonRom = rom({0x09, 0x03, 0x05, 0x90, 0x06, 0x09, 0x03, 0x28});

// ゲームオーバー in JIS X 0201: ア is B1, ー B0, ゛ DE.
const std::string k0201Rom = rom({0xB9, 0xDE, 0xB0, 0xD1, 0xB5, 0xB0, 0xCA, 0xDE, 0xB0});

// An order file that holds the mark ゛ after こ: か 10, き 11, く 12, け 13, こ 14, ゛ 15.
const std::string kMarkOrder = "かきくけこ゛\n";

// A hit alone fixes where an order starts. In R2D2 the 2, at place 2, is read as 82, so the order
// starts at 80 and R, at place 27, must be 9B. An order from a table keeps its gaps: order.tbl has
// B at 11 and the ROM has 51, a shift of 40 that puts E at 61, and the entries /FF and 30=ends
// stay out of the written table. The short warning is expected for patterns of three or four
// units, not for five or more. Fields must be given in the order CliCase declares them, as C++20
// requires.
const CliCase kAlphabetCases[] = {
    // A mark that an alphabet holds is that member, typed on its own, split off a voiced kana or
    // in its combining form; the table holds it once.
    {.name = "a mark the alphabet holds, split off a voiced kana",
     .args = {"mark.smc", "がき", "-alphabet", "marks.txt", "-mktbl"},
     .files = {{"mark.smc", rom({0x10, 0x15, 0x11})}, {"marks.txt", kMarkOrder}},
     .out = kBanner + kShortWarning + report(" か ゛ き", " 10 15 11", "0x4 (4)") + kDone,
     .written = {{"mark.tbl", orderLines("かきくけこ゛", 0x10)}}},
    {.name = "a mark the alphabet holds, typed on its own",
     .args = {"mark.smc", "か゛き", "-alphabet", "marks.txt", "-mktbl"},
     .files = {{"mark.smc", rom({0x10, 0x15, 0x11})}, {"marks.txt", kMarkOrder}},
     .out = kBanner + kShortWarning + report(" か ゛ き", " 10 15 11", "0x4 (4)") + kDone,
     .written = {{"mark.tbl", orderLines("かきくけこ゛", 0x10)}}},
    {.name = "a mark the alphabet holds, in its combining form",
     .args = {"mark.smc", "か\u3099き", "-alphabet", "marks.txt"},
     .files = {{"mark.smc", rom({0x10, 0x15, 0x11})}, {"marks.txt", kMarkOrder}},
     .out = kBanner + kShortWarning + report(" か ゛ き", " 10 15 11", "0x4 (4)")},
    {.name = "kana on a terminal show as kana",
     // A Windows console is written in wide characters: bytes would show in its code page.
     .args = {"kana.smc", "かきくけこ", "-alphabet", "hiragana", "-all"},
     .files = {{"kana.smc", "\x10\x11\x12\x13\x14"}},
     .out = kBanner + "1: 0x0 (0)  \"かきくけこ\"\nOccurrences: 1\n"s,
     .terminal = true},
    {.name = "a mark the alphabet holds is not free to be any code",
     .args = {"mark.smc", "がき", "-alphabet", "marks.txt"},
     .files = {{"mark.smc", rom({0x10, 0x20, 0x11})}, {"marks.txt", kMarkOrder}},
     .out = kBanner + kShortWarning + "String not found!\n"s},
    {.name = "gojuon order, a voiced kana as its base and its mark",
     .args = {"kana.smc", "こえがきこえる", "-alphabet", "hiragana", "-mktbl"},
     .files = {{"kana.smc", kGojuonRom}},
     .out = kBanner +
            report(" こ え か ゛ き こ え る", " 09 03 05 90 06 09 03 28", "0x4 (4)") + kDone,
     .written = {{"kana.tbl", orderLines(kGojuon, 0x00) + "90=゛\n"}}},
    {.name = "the list reads kana through the order the hit implies",
     .args = {"kana.smc", "こえがきこえる", "-alphabet", "hiragana", "-all"},
     .files = {{"kana.smc", kGojuonRom}},
     .out = kBanner + "1: 0x4 (4)  \"....こえか゛きこえる....\"\n"
                      "Occurrences: 1\n"s},
    {.name = "JIS X 0201 katakana in a phrase, the long vowel a symbol",
     .args = {"jis.smc", "ゲームオーバー", "-phrase", "-alphabet", "katakana-0201", "-mktbl"},
     .files = {{"jis.smc", k0201Rom}},
     .out = kBanner +
            report(" ケ ゛ ー ム オ ー ハ ゛ ー", " B9 DE B0 D1 B5 B0 CA DE B0", "0x4 (4)") + kDone,
     .written = {{"jis.tbl", "B0=ー\n" + orderLines(kKatakana0201, 0xB1) + "DE=゛\n"}}},
    {.name = "JIS order in 16-bit big-endian codes, voiced kana in their own places",
     .args = {"sjis.smc", "がっこう", "-16be", "-alphabet", "hiragana-jis", "-mktbl"},
     .files = {{"sjis.smc", "\x81\x82\xAA\x82\xC1\x82\xB1\x82\xA4\x81\x40"s}},
     .out = kBanner + kShortWarning +
            report("   が   っ   こ   う", " 82AA 82C1 82B1 82A4", "0x1 (1)") + kDone,
     .written = {{"sjis.tbl", orderLines(kHiraganaJis, 0x829F, 2)}}},
    {.name = "an order from a table, with holes and in two runs",
     .args = {"tbl.smc", "BEAD", "-alphabet", "order.tbl", "-mktbl"},
     .files = {{"tbl.smc", rom({0x51, 0x61, 0x50, 0x60})},
               {"order.tbl", "10=A\n11=B\n12=C\n20=D\n21=E\n/FF=<end>\n30=ends\n"}},
     .out = kBanner + kShortWarning + report("  B  E  A  D", " 51 61 50 60", "0x4 (4)") + kDone,
     .written = {{"tbl.tbl", "50=A\n51=B\n52=C\n60=D\n61=E\n"}}},
    {.name = "an order from a text file: digits right before the capitals",
     .args = {"txt.smc", "R2D2", "-alphabet", "order.txt", "-mktbl"},
     .files = {{"txt.smc", rom({0x9B, 0x82, 0x8D, 0x82})},
               {"order.txt", "0123456789\nABCDEFGHIJKLMNOPQRSTUVWXYZ\n"}},
     .out = kBanner + kShortWarning + report("  R  2  D  2", " 9B 82 8D 82", "0x4 (4)") + kDone,
     .written = {{"txt.tbl", orderLines("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ", 0x80)}}},
    {.name = "a phrase of two alphabets and a symbol",
     .args = {"two.smc", "ひらがなとカタカナ。", "-phrase", "-alphabet", "hiragana", "-alphabet",
              "katakana", "-mktbl"},
     .files = {{"two.smc", rom({0x1A, 0x26, 0x05, 0x90, 0x14, 0x13, 0x45, 0x4F, 0x45, 0x54, 0xA0})}},
     .out = kBanner +
            report(" ひ ら か ゛ な と カ タ カ ナ 。", " 1A 26 05 90 14 13 45 4F 45 54 A0",
                   "0x4 (4)") +
            kDone,
     .written = {{"two.tbl", orderLines(kGojuon, 0x00) + orderLines(kKatakanaGojuon, 0x40) +
                                 "90=゛\nA0=。\n"}}},
    {.name = "without -phrase every character must be in an alphabet",
     .args = {"kana.smc", "こえA", "-alphabet", "hiragana"},
     .files = {{"kana.smc", kGojuonRom}},
     .out = kBanner + "Error: \"A\" is in none of the alphabets given.\n"s,
     .status = 1},
    {.name = "autocaps without -phrase is ignored",
     .args = {"kana.smc", "こえがきこえる", "-alphabet", "hiragana", "-autocaps", "K"},
     .files = {{"kana.smc", kGojuonRom}},
     .out = kBanner + "Warning: \"-autocaps\" is ignored without \"-phrase\".\n"s +
            report(" こ え か ゛ き こ え る", " 09 03 05 90 06 09 03 28", "0x4 (4)")},
    {.name = "a table's codes pin kana",
     .args = {"kana.smc", "こえがきこえる", "-alphabet", "hiragana", "-tbl", "k.tbl"},
     .files = {{"kana.smc", kGojuonRom}, {"k.tbl", "09=こ\n90=゛\n"}},
     .out = kBanner +
            report(" こ え か ゛ き こ え る", " 09 03 05 90 06 09 03 28", "0x4 (4)")},
    {.name = "kana pinned elsewhere are not found",
     .args = {"kana.smc", "こえがきこえる", "-alphabet", "hiragana", "-tbl", "k.tbl"},
     .files = {{"kana.smc", kGojuonRom}, {"k.tbl", "0A=こ\n"}},
     .out = kBanner + "String not found!\n"s},
    {.name = "a word in an order that is not the file's finds nothing",
     .args = {"kana.smc", "こえがきこえる", "-alphabet", "hiragana-jis"},
     .files = {{"kana.smc", kGojuonRom}},
     .out = kBanner + "String not found!\n"s},
};

// A text of 1 MiB and one character more.
const std::string kHugeOrder = std::string(1 << 20, 'a') + "b";

const CliCase kBadAlphabetCases[] = {
    {.name = "a built-in name mistyped is named among the built-in ones",
     .args = {"kana.smc", "こえ", "-alphabet", "Hiragana"},
     .files = {{"kana.smc", kGojuonRom}},
     .out = kBanner +
            "Error: Alphabet \"Hiragana\" is neither a file nor a built-in name: hiragana, "
            "katakana, hiragana-0201, katakana-0201, hiragana-jis, katakana-jis.\n"s,
     .status = 1},
    {.name = "a file name that is not there is a file that cannot be opened",
     .args = {"kana.smc", "こえ", "-alphabet", "kana.txt"},
     .files = {{"kana.smc", kGojuonRom}},
     .out = kBanner,
     .err = "kana.txt: No such file or directory\n",
     .status = 1},
    {.name = "an order file named like a device of Windows is refused",
     .args = {"kana.smc", "こえ", "-alphabet", "aux.txt"},
     .files = {{"kana.smc", kGojuonRom}},
     .out = kBanner,
     .err = "aux.txt: Names a device, not a file\n",
     .status = 1,
     .needs = {Need::kWindowsNames}},
    {.name = "no alphabet after the word",
     .args = {"kana.smc", "こえ", "-alphabet"},
     .files = {{"kana.smc", kGojuonRom}},
     .out = kBanner + "Error: No alphabet specified.\n"s,
     .status = 1},
    {.name = "five alphabets",
     .args = {"kana.smc", "こえ", "-alphabet", "hiragana", "-alphabet", "katakana", "-alphabet",
              "hiragana-jis", "-alphabet", "katakana-jis", "-alphabet", "hiragana-0201"},
     .files = {{"kana.smc", kGojuonRom}},
     .out = kBanner + "Error: At most four alphabets can be given.\n"s,
     .status = 1},
    {.name = "an empty order",
     .args = {"kana.smc", "こえ", "-alphabet", "empty.txt"},
     .files = {{"kana.smc", kGojuonRom}, {"empty.txt", "\n"}},
     .out = kBanner + "Error: Alphabet \"empty.txt\" is empty.\n"s,
     .status = 1},
    {.name = "a table without one-character entries",
     .args = {"kana.smc", "こえ", "-alphabet", "words.tbl"},
     .files = {{"kana.smc", kGojuonRom}, {"words.tbl", "10=the\n/FF\n"}},
     .out = kBanner + "Error: Alphabet \"words.tbl\" has no entry of one character (HEX=c).\n"s,
     .status = 1},
    {.name = "an order that is not UTF-8",
     .args = {"kana.smc", "こえ", "-alphabet", "bad.txt"},
     .files = {{"kana.smc", kGojuonRom}, {"bad.txt", "abc\nd\xFF\n"}},
     .out = kBanner + "Error: Alphabet \"bad.txt\" is not valid UTF-8 (line 2).\n"s,
     .status = 1},
    {.name = "a character given twice",
     .args = {"kana.smc", "こえ", "-alphabet", "twice.txt"},
     .files = {{"kana.smc", kGojuonRom}, {"twice.txt", "かき\nくか\n"}},
     .out = kBanner + "Error: Alphabet \"twice.txt\" holds \"か\" (U+304B) twice (line 2).\n"s,
     .status = 1},
    {.name = "the wildcard in an order",
     .args = {"kana.smc", "こえ", "-alphabet", "star.txt"},
     .files = {{"kana.smc", kGojuonRom}, {"star.txt", "ab*c"}},
     .out = kBanner + "Error: Alphabet \"star.txt\" holds the wildcard \"*\" (line 1).\n"s,
     .status = 1},
    {.name = "a table key of two bytes for units of one",
     .args = {"kana.smc", "こえ", "-alphabet", "wide.tbl"},
     .files = {{"kana.smc", kGojuonRom}, {"wide.tbl", "82A0=あ\n"}},
     .out = kBanner +
            "Error: Alphabet \"wide.tbl\" has a 2-byte key where units are 1 byte (line 1).\n"s,
     .status = 1},
    {.name = "an order over 1 MiB",
     .args = {"kana.smc", "こえ", "-alphabet", "huge.txt"},
     .files = {{"kana.smc", kGojuonRom}, {"huge.txt", kHugeOrder}},
     .out = kBanner + "Error: Alphabet \"huge.txt\" is over 1 MiB.\n"s,
     .status = 1},
    {.name = "an order file that does not exist",
     .args = {"kana.smc", "こえ", "-alphabet", "missing.txt"},
     .files = {{"kana.smc", kGojuonRom}},
     .out = kBanner,
     .err = "missing.txt: No such file or directory\n",
     .status = 1},
};

// Google Test runs this body once for each record of the tables instantiated below, so a new case
// needs only a new record.
TEST_P(CliCaseTest, Run) { checkCliCase(GetParam()); }

// The last argument makes the test's name from its record. Google Test refuses two equal names
// within one instantiation, so each case needs a name that stays distinct.
INSTANTIATE_TEST_SUITE_P(Alphabet, CliCaseTest, ::testing::ValuesIn(kAlphabetCases), cliCaseName);
INSTANTIATE_TEST_SUITE_P(BadAlphabet, CliCaseTest, ::testing::ValuesIn(kBadAlphabetCases),
                         cliCaseName);

}  // namespace
}  // namespace quorvel::testing
