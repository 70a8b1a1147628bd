// ROMs of every shape of text and pointers, from a seed. Each is built the way its game would
// be: banks of code-like bytes (opcodes with operands that hold addresses in the processor's own
// windows, so that values point at a text by chance as they do in a real ROM), small tables of
// numbers, padding of 00 or FF at the end of banks, a script in a bank of its own, its table in
// the same bank or in a bank of code.
#include "support/pointershapes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <random>
#include <string_view>
#include <utility>

#include "support/romheaders.h"

namespace quorvel::testing {
namespace {

using Random = std::mt19937_64;

std::uint64_t below(Random& random, std::uint64_t n) { return n == 0 ? 0 : random() % n; }
bool chance(Random& random, unsigned percent) { return random() % 100 < percent; }

constexpr std::string_view kWords[] = {
    "the", "you", "and", "have", "will", "that", "this", "with", "from", "your", "there",
    "castle", "village", "forest", "dungeon", "monster", "treasure", "princess", "knight",
    "sword", "shield", "potion", "magic", "dragon", "tower", "bridge", "river", "mountain",
    "journey", "ancient", "hidden", "strange", "power", "crystal", "temple", "shadow", "light",
    "darkness", "warrior", "wizard", "merchant", "travel", "return", "before", "after", "never",
    "always", "please", "thank", "welcome", "another", "friend", "enemy", "battle", "victory",
    "defeat", "secret", "key", "door", "open", "closed", "north", "south", "east", "west",
    "gold", "silver", "water", "fire", "earth", "wind", "heart", "soul", "spirit", "legend",
    "hero", "king", "queen", "sleep", "dream", "remember", "forget", "believe", "promise",
    "danger", "careful", "looking", "searching", "waiting", "brother", "sister", "mother",
    "father", "people", "stranger", "harbor", "island", "desert", "garden", "market", "church",
    "library", "stones", "letters", "message", "nothing", "something", "everyone", "here"};
constexpr std::string_view kItems[] = {
    "Sword", "Shield", "Potion", "Elixir", "Dagger", "Helmet", "Armor", "Boots", "Ring",
    "Amulet", "Herb", "Antidote", "Lantern", "Rope", "Torch", "Bow", "Arrows", "Staff",
    "Wand", "Scroll", "Crystal", "Feather", "Hammer", "Lance", "Mirror", "Flute", "Compass",
    "Bread", "Cheese", "Apple", "Candle", "Bell", "Map", "Orb", "Gem", "Crown", "Cloak"};
constexpr std::string_view kAdjectives[] = {
    "Iron", "Steel", "Silver", "Golden", "Magic", "Holy", "Dark", "Great", "Small", "Old",
    "Rusty", "Mighty", "Fire", "Ice", "Thunder", "Healing", "Ancient", "Royal", "Elven"};

// Codes of the characters, and of a line break inside a text (none: the text box breaks its
// lines itself).
struct Encoding {
  std::uint8_t upper = 0, lower = 0, blank = 0, period = 0, comma = 0, exclamation = 0,
               question = 0, apostrophe = 0, end = 0;
  std::optional<std::uint8_t> newline;
};

// An encoding of its own for each ROM: ASCII, an NES font (digits first, then capitals,
// then small letters), or codes anywhere, and an end code that suits it.
Encoding makeEncoding(Random& random, bool fullStopEnd) {
  Encoding e;
  switch (below(random, 3)) {
    case 0:
      e = {0x41, 0x61, 0x20, 0x2E, 0x2C, 0x21, 0x3F, 0x27, 0x00, std::nullopt};
      break;
    case 1:
      e = {0x0A, 0x24, 0x60, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0xFF, std::nullopt};
      break;
    default: {
      // Capitals and small letters in two runs of 26 apart, signs after them.
      const std::uint8_t upper = static_cast<std::uint8_t>(0x10 + below(random, 0x30));
      const std::uint8_t lower = static_cast<std::uint8_t>(upper + 26 + below(random, 0x20));
      const std::uint8_t signs = static_cast<std::uint8_t>(lower + 26);
      e = {upper, lower, static_cast<std::uint8_t>(signs + 5), signs,
           static_cast<std::uint8_t>(signs + 1), static_cast<std::uint8_t>(signs + 2),
           static_cast<std::uint8_t>(signs + 3), static_cast<std::uint8_t>(signs + 4),
           chance(random, 50) ? std::uint8_t{0x00} : std::uint8_t{0xFE}, std::nullopt};
      break;
    }
  }
  // A full stop right before an end code that is no zero: the code after it ends the text.
  if (fullStopEnd) e.end = e.end == 0x00 ? 0x01 : static_cast<std::uint8_t>(e.end - 1);
  // A line break code beside the end code in a third of the games.
  if (chance(random, 33)) e.newline = e.end == 0x00 ? std::uint8_t{0x02} : static_cast<std::uint8_t>(e.end - 2);
  return e;
}

std::string encode(const Encoding& e, std::string_view text) {
  std::string bytes;
  for (const char c : text) {
    std::uint8_t code;
    if (c >= 'A' && c <= 'Z') code = static_cast<std::uint8_t>(e.upper + (c - 'A'));
    else if (c >= 'a' && c <= 'z') code = static_cast<std::uint8_t>(e.lower + (c - 'a'));
    else if (c == ' ') code = e.blank;
    else if (c == '.') code = e.period;
    else if (c == ',') code = e.comma;
    else if (c == '!') code = e.exclamation;
    else if (c == '?') code = e.question;
    else if (c == '\n') code = e.newline.value_or(e.blank);
    else code = e.apostrophe;
    bytes += static_cast<char>(code);
  }
  return bytes;
}

std::string sentence(Random& random, bool fullStop) {
  std::string text;
  const std::size_t words = 3 + below(random, 9);
  for (std::size_t i = 0; i < words; ++i) {
    std::string word(kWords[below(random, std::size(kWords))]);
    if (i == 0) word[0] = static_cast<char>(word[0] - 'a' + 'A');
    if (i > 0) text += i % 5 == 3 && chance(random, 30) ? ", " : " ";
    text += word;
  }
  if (fullStop) return text + ".";
  const char* ends[] = {".", "!", "?", "...", "."};
  return text + ends[below(random, std::size(ends))];
}

// A line of dialog: one to three sentences, broken where a text box of 24 characters would
// break them ('\n') when `breaks`.
std::string dialog(Random& random, bool fullStop, bool breaks) {
  std::string text;
  const std::size_t sentences = 1 + below(random, 3);
  for (std::size_t i = 0; i < sentences; ++i) {
    if (i > 0) text += ' ';
    text += sentence(random, fullStop);
  }
  if (!breaks) return text;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ' && i - lineStart >= 16 + below(random, 9)) {
      text[i] = '\n';
      lineStart = i + 1;
    }
  }
  return text;
}

std::string itemName(Random& random, std::size_t width) {
  for (;;) {
    std::string name = std::string(kItems[below(random, std::size(kItems))]);
    if (chance(random, 70)) name = std::string(kAdjectives[below(random, std::size(kAdjectives))]) + " " + name;
    if (name.size() <= width) return name;
  }
}

// The processor of a layout: where its code's addresses point, for bytes that look like code.
struct Machine {
  std::uint8_t romHighFrom, romHighTo;  // high bytes of ROM addresses
  bool wide;                            // 32-bit words
  std::uint32_t wideBase;               // their addresses' base
};

Machine machineOf(RomLayout layout) {
  switch (layout) {
    case RomLayout::kGameBoy: return {0x40, 0x7F, false, 0};
    case RomLayout::kGba: return {0, 0, true, 0x08000000};
    case RomLayout::kPsxExe: return {0, 0, true, 0x80010000};
    default: return {0x80, 0xFF, false, 0};
  }
}

// Bytes that look like a processor's code, its literals and small tables.
void fillCode(Random& random, std::string& rom, std::size_t from, std::size_t to,
              const Machine& machine) {
  std::size_t at = from;
  auto put = [&](std::uint32_t byte) {
    if (at < to) rom[at++] = static_cast<char>(byte);
  };
  while (at < to) {
    if (machine.wide) {
      // Words of code, now and then an address into the ROM or a table of small numbers.
      const std::uint64_t kind = below(random, 10);
      std::uint32_t word = static_cast<std::uint32_t>(random());
      if (kind == 0) word = machine.wideBase + static_cast<std::uint32_t>(below(random, 0x100000));
      if (kind == 1) word = static_cast<std::uint32_t>(below(random, 64));
      for (int b = 0; b < 4; ++b) put(word >> (8 * b) & 0xFF);
      continue;
    }
    switch (below(random, 12)) {
      case 0:
      case 1:
      case 2: {  // an absolute address: ROM, RAM or a register
        static constexpr std::uint8_t kOps[] = {0xAD, 0x8D, 0xBD, 0x9D, 0xB9, 0x99, 0x20, 0x4C, 0xEE};
        put(kOps[below(random, std::size(kOps))]);
        put(static_cast<std::uint32_t>(random()));
        const std::uint64_t where = below(random, 10);
        if (where < 5) {
          put(static_cast<std::uint32_t>(machine.romHighFrom + below(random, machine.romHighTo - machine.romHighFrom + 1)));
        } else if (where < 8) {
          put(static_cast<std::uint32_t>(below(random, 8)));
        } else {
          put(where == 8 ? 0x20 : 0x40);
        }
        break;
      }
      case 3:
      case 4: {  // an immediate or a zero-page operand
        static constexpr std::uint8_t kOps[] = {0xA9, 0xA2, 0xA0, 0xC9, 0x29, 0x09, 0xA5, 0x85, 0xE6};
        put(kOps[below(random, std::size(kOps))]);
        put(static_cast<std::uint32_t>(below(random, chance(random, 50) ? 0x40 : 0x100)));
        break;
      }
      case 5: {  // a branch
        static constexpr std::uint8_t kOps[] = {0xD0, 0xF0, 0x10, 0x30, 0x90, 0xB0};
        put(kOps[below(random, std::size(kOps))]);
        put(static_cast<std::uint32_t>(random()));
        break;
      }
      case 6: {  // a small table of numbers
        const std::size_t size = 4 + below(random, 28);
        const std::uint64_t style = below(random, 3);
        std::uint32_t v = static_cast<std::uint32_t>(below(random, 0x40));
        for (std::size_t i = 0; i < size; ++i) {
          put(style == 0 ? v++ : style == 1 ? v : static_cast<std::uint32_t>(below(random, 0x40)));
        }
        break;
      }
      default: {  // implied
        static constexpr std::uint8_t kOps[] = {0x60, 0xE8, 0xC8, 0xCA, 0x88, 0x18, 0x38,
                                                0x0A, 0x4A, 0xAA, 0xA8, 0x48, 0x68};
        put(kOps[below(random, std::size(kOps))]);
        break;
      }
    }
  }
}

void putValue(std::string& rom, std::size_t at, std::uint64_t value, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i) rom[at + i] = static_cast<char>(value >> (8 * i));
}

// The header of each layout, and its sizes.
struct Plan {
  std::size_t header = 0;    // bytes before the ROM proper
  std::size_t romSize = 0;   // bytes of ROM after it
  std::size_t bank = 0;      // the size of the banks text is put in
  std::size_t pointerBytes = 2;
};

Plan planOf(RomLayout layout) {
  switch (layout) {
    case RomLayout::kNrom: return {16, 0x8000, 0x8000, 2};
    case RomLayout::kMmc1:
    case RomLayout::kUxrom: return {16, 0x20000, 0x4000, 2};
    case RomLayout::kMmc3: return {16, 0x20000, 0x2000, 2};
    case RomLayout::kMapperOther: return {16, 0x40000, 0x2000, 2};
    case RomLayout::kPrgOffset: return {16, 0x10000, 0x4000, 2};
    case RomLayout::kGameBoy: return {0, 0x40000, 0x4000, 2};
    case RomLayout::kGba: return {0, 0x40000, 0x10000, 4};
    case RomLayout::kPsxExe: return {0x800, 0x40000, 0x10000, 4};
    case RomLayout::kRaw: return {0, 0x20000, 0x4000, 2};
  }
  return {};
}

void writeHeader(std::string& rom, RomLayout layout, const Plan& plan) {
  auto nes = [&](std::uint8_t mapper) {
    const std::string header = std::string("NES\x1A", 4) + static_cast<char>(plan.romSize / 0x4000) +
                               '\x01' + static_cast<char>((mapper & 0x0F) << 4) +
                               static_cast<char>(mapper & 0xF0) + std::string(8, '\0');
    rom.replace(0, 16, header);
  };
  switch (layout) {
    case RomLayout::kNrom: nes(0); break;
    case RomLayout::kMmc1:
    case RomLayout::kPrgOffset: nes(1); break;
    case RomLayout::kUxrom: nes(2); break;
    case RomLayout::kMmc3: nes(4); break;
    case RomLayout::kMapperOther: nes(69); break;
    case RomLayout::kGameBoy:
      rom.replace(0x134, 11, "QUEST      ");
      rom[0x147] = '\x01';  // MBC1
      rom[0x148] = '\x03';  // 256 KiB
      rom = withGameBoyHeader(std::move(rom));
      break;
    case RomLayout::kGba:
      rom.replace(0xA0, 12, "QUEST       ");
      rom = withGbaHeader(std::move(rom));
      break;
    case RomLayout::kPsxExe:
      rom.replace(0, 0x800, std::string(0x800, '\0'));
      rom.replace(0, 8, "PS-X EXE");
      putValue(rom, 0x10, 0x80010000, 4);  // the entry point
      putValue(rom, 0x18, 0x80010000, 4);  // the load address
      putValue(rom, 0x1C, plan.romSize, 4);
      break;
    case RomLayout::kRaw: break;
  }
}

// How a pointer of the layout reads the place at `target` (file offset): its value, and its
// bank where a bank byte names one.
struct Reading {
  std::uint64_t value;
  std::uint32_t bank;
};

Reading readingOf(RomLayout layout, const Plan& plan, std::uint64_t target, std::uint32_t window,
                  std::int64_t rawBase) {
  const std::uint64_t r = target - plan.header;
  switch (layout) {
    case RomLayout::kNrom: return {0x8000 + r, 0};
    case RomLayout::kMmc1:
    case RomLayout::kUxrom:
    case RomLayout::kMmc3:
    case RomLayout::kMapperOther:
      return {window + r % plan.bank, static_cast<std::uint32_t>(r / plan.bank)};
    case RomLayout::kPrgOffset: return {r, static_cast<std::uint32_t>(r / plan.bank)};
    case RomLayout::kGameBoy:
      return {0x4000 + target % 0x4000, static_cast<std::uint32_t>(target / 0x4000)};
    case RomLayout::kGba: return {0x08000000 + target, 0};
    case RomLayout::kPsxExe: return {0x80010000 + r, 0};
    case RomLayout::kRaw:
      return {static_cast<std::uint64_t>(static_cast<std::int64_t>(target) + rawBase), 0};
  }
  return {0, 0};
}

// A text as it lies in the ROM.
struct Placed {
  std::uint64_t target = 0;  // what its pointer names
  std::uint64_t letter = 0;  // its first letter
  std::uint64_t end = 0;     // past its end code or padding
  std::string text;          // as written
};

// The first offset where `bytes` hold the differences of `word` (a '*' first stands for any
// unit), modulo 256: a superset of the tool's hits.
std::optional<std::uint64_t> firstHit(const std::string& bytes, const std::string& word) {
  const std::size_t n = word.size();
  for (std::size_t s = 0; s + n <= bytes.size(); ++s) {
    bool all = true;
    for (std::size_t k = 1; k < n && all; ++k) {
      if (word[k - 1] == '*') continue;
      const auto expected = static_cast<std::uint8_t>(word[k] - word[k - 1]);
      all = static_cast<std::uint8_t>(bytes[s + k] - bytes[s + k - 1]) == expected;
    }
    if (all) return s;
  }
  return std::nullopt;
}

}  // namespace

const char* shapeName(TextShape shape) {
  switch (shape) {
    case TextShape::kLines: return "lines";
    case TextShape::kShuffled: return "table out of order";
    case TextShape::kRecords: return "records";
    case TextShape::kSpeaker: return "speaker byte";
    case TextShape::kStruct: return "struct fields";
    case TextShape::kFullStop: return "full stop before end";
    case TextShape::kWideStride: return "wide stride";
    case TextShape::kSplitNear: return "split near";
    case TextShape::kSplitFar: return "split far";
    case TextShape::kFarBefore: return "far, bank before";
    case TextShape::kFarAfter: return "far, bank after";
  }
  return "";
}

const char* layoutName(RomLayout layout) {
  switch (layout) {
    case RomLayout::kNrom: return "NROM";
    case RomLayout::kMmc1: return "MMC1";
    case RomLayout::kUxrom: return "UxROM";
    case RomLayout::kMmc3: return "MMC3";
    case RomLayout::kMapperOther: return "mapper 69";
    case RomLayout::kPrgOffset: return "PRG offsets";
    case RomLayout::kGameBoy: return "Game Boy";
    case RomLayout::kGba: return "GBA";
    case RomLayout::kPsxExe: return "PS-X EXE";
    case RomLayout::kRaw: return "no header";
  }
  return "";
}

bool layoutHolds(RomLayout layout, TextShape shape) {
  const bool wide = layout == RomLayout::kGba || layout == RomLayout::kPsxExe;
  const bool eightBit = !wide && layout != RomLayout::kRaw;
  switch (shape) {
    case TextShape::kSplitNear:
    case TextShape::kSplitFar: return eightBit && layout != RomLayout::kPrgOffset;
    case TextShape::kFarBefore:
    case TextShape::kFarAfter:
      return layout == RomLayout::kMmc1 || layout == RomLayout::kMmc3 ||
             layout == RomLayout::kGameBoy || layout == RomLayout::kUxrom;
    // Without a header the relative way alone: it follows the end codes of texts listed in
    // their order.
    case TextShape::kRecords:
    case TextShape::kShuffled: return layout != RomLayout::kRaw;
    default: return true;
  }
}

std::optional<ShapeRom> makeShapeRom(TextShape shape, RomLayout layout, std::uint64_t seed) {
  if (!layoutHolds(layout, shape)) return std::nullopt;
  Random random(seed * 1000003 + static_cast<std::uint64_t>(shape) * 131 + static_cast<std::uint64_t>(layout));
  const Plan plan = planOf(layout);
  const Machine machine = machineOf(layout);
  std::string rom(plan.header + plan.romSize + (plan.header == 16 ? 0x2000 : 0), '\0');
  fillCode(random, rom, plan.header, rom.size(), machine);
  writeHeader(rom, layout, plan);
  const bool far = shape == TextShape::kFarBefore || shape == TextShape::kFarAfter;
  const bool split = shape == TextShape::kSplitNear || shape == TextShape::kSplitFar;
  const Encoding e = makeEncoding(random, shape == TextShape::kFullStop);

  // The banks: the script in one (two for far pointers, which reach across banks), the table
  // in the script's bank or in another, padding after each.
  const std::size_t banks = plan.romSize / plan.bank;
  const std::size_t firstTextBank = layout == RomLayout::kNrom ? 0 : 1 + below(random, banks > 3 ? banks - 3 : 1);
  const std::size_t textBanks = far ? 2 : 1;
  std::uint32_t window = 0x8000;
  if (layout == RomLayout::kMmc3) window = chance(random, 50) ? 0x8000 : 0xA000;
  if (layout == RomLayout::kMapperOther) window = chance(random, 50) ? 0xA000 : 0xC000;
  const std::int64_t rawBase = 0x8000 - static_cast<std::int64_t>(firstTextBank * plan.bank) +
                               static_cast<std::int64_t>(below(random, 4)) * 0x1000;
  const char pad = chance(random, 50) ? '\xFF' : '\0';

  // The texts.
  const std::size_t count = 8 + below(random, 40);
  const std::size_t recordWidth = chance(random, 50) ? 12 : 19;
  const std::size_t fields = 2 + below(random, 3);  // a struct's bytes before its text
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < count; ++i) {
    texts.push_back(shape == TextShape::kRecords
                        ? itemName(random, recordWidth)
                        : dialog(random, shape == TextShape::kFullStop, e.newline.has_value()));
  }
  std::vector<Placed> placed(count);
  std::vector<std::size_t> bankOf(count);
  for (std::size_t b = 0; b < textBanks; ++b) {
    const std::size_t bankStart = plan.header + (firstTextBank + b) * plan.bank;
    std::size_t at = bankStart + 16 + below(random, plan.bank / 8);
    // Code or data ends with an end code, or the text follows code.
    if (chance(random, 50)) rom[at - 1] = static_cast<char>(e.end);
    for (std::size_t i = b; i < count; i += textBanks) {
      bankOf[i] = firstTextBank + b;
      Placed& p = placed[i];
      p.text = texts[i];
      std::string bytes;
      p.target = at;
      if (shape == TextShape::kSpeaker) {
        bytes += static_cast<char>(0x80 + below(random, 12));
      } else if (shape == TextShape::kStruct) {
        for (std::size_t f = 0; f < fields; ++f) bytes += static_cast<char>(random());
      }
      p.letter = at + bytes.size();
      bytes += encode(e, p.text);
      if (shape == TextShape::kRecords) {
        bytes += std::string(recordWidth - p.text.size(), static_cast<char>(e.blank));
      } else {
        bytes += static_cast<char>(e.end);
      }
      if (at + bytes.size() + 64 > bankStart + plan.bank) return std::nullopt;
      rom.replace(at, bytes.size(), bytes);
      p.end = at + bytes.size();
      at += bytes.size();
    }
    // Padding up to the next thing in the bank.
    const std::size_t padTo = std::min(bankStart + plan.bank, at + 16 + below(random, 256));
    for (std::size_t k = at; k < padTo; ++k) rom[k] = pad;
  }

  // The table.
  std::vector<std::size_t> order(count);
  for (std::size_t i = 0; i < count; ++i) order[i] = i;
  if (shape == TextShape::kShuffled) std::shuffle(order.begin(), order.end(), random);
  const std::size_t entryBytes = far ? 3 : plan.pointerBytes;
  std::size_t stride = split ? 1 : entryBytes;
  if (shape == TextShape::kWideStride) stride = entryBytes + 1 + below(random, 6);
  const std::size_t tableBytes = split ? 2 * count : count * stride;
  // In a bank of code before the script's, or in the script's bank after its texts.
  std::size_t tableAt;
  const std::size_t codeBank = firstTextBank > 0 ? firstTextBank - 1 : banks - 1;
  if (chance(random, 50) || layout == RomLayout::kNrom) {
    const std::size_t bankStart = plan.header + codeBank * plan.bank;
    tableAt = bankStart + 0x100 + below(random, plan.bank / 2);
    if (layout == RomLayout::kNrom) tableAt = plan.header + 0x6000 + below(random, 0x1000);
  } else {
    const Placed& lastText = placed[count - 1];
    tableAt = lastText.letter + lastText.text.size() + 64 + below(random, 64);
  }
  if (plan.pointerBytes == 4) tableAt &= ~std::size_t{3};
  if (tableAt + tableBytes + 8 > rom.size()) return std::nullopt;
  std::size_t highAt = tableAt + count;
  if (shape == TextShape::kSplitFar) {
    // In the last bank, with the code that reads it; in NROM's one bank, past the script.
    const std::size_t bankStart = plan.header + (banks - 1) * plan.bank;
    highAt = layout == RomLayout::kNrom ? plan.header + 0x7400 + below(random, 0x200)
                                        : bankStart + 0x200 + below(random, plan.bank / 4);
    if (highAt < tableAt + count + 16 && tableAt < highAt + count + 16) return std::nullopt;
  }
  // Fields beside each pointer, as a record holds them.
  for (std::size_t k = 0; k < tableBytes && !split; ++k) rom[tableAt + k] = static_cast<char>(below(random, 0x20));
  std::vector<std::uint64_t> entryAt(count);
  std::vector<std::uint64_t> valueBytes;  // of every entry
  for (std::size_t k = 0; k < count; ++k) {
    const Placed& p = placed[order[k]];
    const Reading reading = readingOf(layout, plan, p.target, window, rawBase);
    if (split) {
      rom[tableAt + k] = static_cast<char>(reading.value);
      rom[highAt + k] = static_cast<char>(reading.value >> 8);
      entryAt[order[k]] = tableAt + k;
      valueBytes.insert(valueBytes.end(), {tableAt + k, highAt + k});
      continue;
    }
    const std::size_t at = tableAt + k * stride;
    for (std::size_t b = 0; b < entryBytes; ++b) valueBytes.push_back(at + b);
    if (shape == TextShape::kFarBefore) {
      rom[at] = static_cast<char>(reading.bank);
      putValue(rom, at + 1, reading.value, 2);
      entryAt[order[k]] = at + 1;
    } else if (shape == TextShape::kFarAfter) {
      putValue(rom, at, reading.value, 2);
      rom[at + 2] = static_cast<char>(reading.bank);
      entryAt[order[k]] = at;
    } else {
      putValue(rom, at, reading.value, plan.pointerBytes);
      entryAt[order[k]] = at;
    }
  }

  // The line searched: not the first or last (the relative way needs two after it), and a word
  // of it, as a user would type it, whose first hit is there.
  ShapeRom out;
  for (int attempt = 0; attempt < 40; ++attempt) {
    const std::size_t line = 1 + below(random, count - 3);
    const Placed& p = placed[line];
    // Its words of five letters or more, not the first (a capital starts it).
    std::vector<std::pair<std::size_t, std::string>> words;
    for (std::size_t i = 0; i < p.text.size();) {
      std::size_t j = i;
      while (j < p.text.size() && std::isalpha(static_cast<unsigned char>(p.text[j]))) ++j;
      if (j - i >= 5) words.emplace_back(i, p.text.substr(i, j - i));
      i = j + 1;
    }
    if (words.empty()) continue;
    const auto& [where, chosen] = words[below(random, words.size())];
    std::string word = chosen;
    out.caps = 0;
    if (std::isupper(static_cast<unsigned char>(word[0]))) {
      out.caps = word[0];
      word[0] = '*';
    } else if (where == 0) {
      continue;
    }
    out.word = word;
    const auto hit = firstHit(rom, word);
    const std::uint64_t at = p.letter + where;
    if (!hit || *hit != at) continue;
    out.bytes = rom;
    out.wordAt = at;
    out.textStart = p.letter;
    out.pointerAt = entryAt[line];
    out.target = p.target;
    const Reading reading = readingOf(layout, plan, p.target, window, rawBase);
    out.base = static_cast<std::int64_t>(reading.value) - static_cast<std::int64_t>(p.target);
    out.format = split ? "split" : plan.pointerBytes == 4 ? "32le" : "16le";
    out.tableFirst = far && shape == TextShape::kFarBefore ? tableAt + 1 : tableAt;
    out.entries = count;
    out.stride = stride;
    if (split) out.highAt = highAt + (entryAt[line] - tableAt);
    if (far) {
      out.bankAt = shape == TextShape::kFarBefore ? entryAt[line] - 1 : entryAt[line] + 2;
      out.bank = reading.bank;
    }
    for (const Placed& text : placed) out.texts.emplace_back(text.target, text.end);
    out.entryBytes = valueBytes;
    return out;
  }
  return std::nullopt;
}

}  // namespace quorvel::testing
