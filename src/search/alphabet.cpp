// Character orders: the built-in kana orders, and the readers of order files, which check what a
// relative search needs of an order (no character twice, no wildcard, codes of the unit's width).
#include "search/alphabet.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "platform/platform.h"
#include "platform/textfile.h"
#include "table/tableparse.h"
#include "util/filename.h"
#include "util/hex.h"
#include "util/utf8.h"

namespace quorvel {
namespace {

// The names builtinOrder compares against, in the order loadOrder lists them when a name is
// unknown. The two must change together: a name added only here would be offered in that message
// and still be refused.
constexpr std::string_view kBuiltinNames[] = {"hiragana",      "katakana",     "hiragana-0201",
                                              "katakana-0201", "hiragana-jis", "katakana-jis"};

// A character's position here is its index, so the sequence itself is the data: あ is 0, か is 5, を
// is 44 and ん is 45. Moving or inserting one character shifts the index of every one after it.
constexpr std::u32string_view kGojuonHiragana =
    U"あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん";
constexpr std::u32string_view kGojuonKatakana =
    U"アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲン";

using Members = std::vector<std::pair<std::uint32_t, char32_t>>;

// Numbers the characters by position: the size is read before the append, so the first gets 0.
Members inTurn(std::u32string_view characters) {
  Members members;
  members.reserve(characters.size());
  for (const char32_t c : characters) {
    members.emplace_back(static_cast<std::uint32_t>(members.size()), c);
  }
  return members;
}

// Both ends are included, and the indices follow the code points: from ぁ (U+3041) to ん (U+3093)
// there are 83 members, with ぁ at 0 and あ at 1, since the small kana take indices too.
Members codeRange(char32_t first, char32_t last) {
  std::u32string characters;
  for (char32_t c = first; c <= last; ++c) characters += c;
  return inTurn(characters);
}

// The characters are numbered after the removal, so no gap stays: without を, ん moves from index 45
// to 44.
Members without(std::u32string_view characters, char32_t left) {
  std::u32string kept(characters);
  std::erase(kept, left);
  return inTurn(kept);
}

// `what` continues the sentence after the name and carries no full stop, which is added here.
UserError alphabetError(std::string_view name, const std::string& what) {
  return UserError{"Alphabet \"" + std::string(name) + "\" " + what + "."};
}

// Starts with a space so that callers can append it straight to their text.
std::string onLine(std::size_t line) { return " (line " + std::to_string(line) + ")"; }

std::string byteCount(std::size_t bytes) {
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

// The character quoted, and its code point, so that one that does not show is still named; a
// control character by its code point only.
std::string quoted(char32_t c) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  // C0 controls, DEL and C1 controls would not show, or would disturb the output, between the
  // quotes.
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return code;
  std::string text = "\"";
  appendUtf8(text, c);
  return text.append("\" (").append(code).append(")");
}

// Whether text[i] (bytes or code points) ends a line of a text order: LF, CR LF (at its LF) and
// a lone CR each end one.
template <typename Text>
bool endsLine(const Text& text, std::size_t i) {
  // The CR of a CR LF is passed over and its LF counted, so the pair makes one line. Bytes serve
  // as well as code points, because in UTF-8 no byte of a longer sequence equals CR or LF.
  return text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
}

// Ignores ASCII case, so "x.TBL" is a table too.
bool isTableName(const std::string& value) {
  std::optional<std::string> ext = fileExt(value);
  if (!ext) return false;
  for (char& c : *ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return *ext == "tbl";
}

}  // namespace

CharOrder::CharOrder(std::string name, std::vector<std::pair<std::uint32_t, char32_t>> members)
    : name(std::move(name)), members(std::move(members)) {
  // The parameter has the member's name and has been moved from by now, hence `this->`. The copy
  // is keyed by character for indexOf, while `members` keeps the order it was given.
  byCharacter_.reserve(this->members.size());
  for (const auto& [index, c] : this->members) byCharacter_.emplace_back(c, index);
  std::sort(byCharacter_.begin(), byCharacter_.end());
}

std::optional<std::uint32_t> CharOrder::indexOf(char32_t c) const {
  const auto found =
      std::lower_bound(byCharacter_.begin(), byCharacter_.end(), c,
                       [](const auto& member, char32_t value) { return member.first < value; });
  // lower_bound stops at the first character not below c, which may be a larger one or the end, so
  // equality still has to be checked.
  if (found == byCharacter_.end() || found->first != c) return std::nullopt;
  return found->second;
}

std::optional<CharOrder> builtinOrder(std::string_view name) {
  Members members;
  if (name == "hiragana") {
    members = inTurn(kGojuonHiragana);
  } else if (name == "katakana") {
    members = inTurn(kGojuonKatakana);
  } else if (name == "hiragana-0201") {
    members = without(kGojuonHiragana, U'を');
  } else if (name == "katakana-0201") {
    members = without(kGojuonKatakana, U'ヲ');
  } else if (name == "hiragana-jis") {
    members = codeRange(U'ぁ', U'ん');
  } else if (name == "katakana-jis") {
    members = codeRange(U'ァ', U'ヶ');
  } else {
    // Not an error here: loadOrder then takes the value for a file.
    return std::nullopt;
  }
  return CharOrder(std::string(name), std::move(members));
}

Result<CharOrder, UserError> orderFromText(std::string_view name, std::string_view bytes) {
  const std::string_view text = withoutByteOrderMark(bytes);
  std::size_t badOffset = 0;
  const std::optional<std::u32string> characters = decodeUtf8(text, &badOffset);
  if (!characters) {
    std::size_t line = 1;
    for (std::size_t i = 0; i < badOffset; ++i) line += endsLine(text, i);
    return alphabetError(name, "is not valid UTF-8" + onLine(line));
  }

  Members members;
  std::unordered_set<char32_t> seen;
  std::size_t line = 1;
  for (std::size_t i = 0; i < characters->size(); ++i) {
    const char32_t c = (*characters)[i];
    if (c == U'\n' || c == U'\r') {
      line += endsLine(*characters, i);
      continue;
    }
    if (c == U'*') return alphabetError(name, "holds the wildcard \"*\"" + onLine(line));
    if (!seen.insert(c).second) {
      return alphabetError(name, "holds " + quoted(c) + " twice" + onLine(line));
    }
    members.emplace_back(static_cast<std::uint32_t>(members.size()), c);
  }
  if (members.empty()) return alphabetError(name, "is empty");
  return CharOrder(std::string(name), std::move(members));
}

Result<CharOrder, UserError> orderFromTable(std::string_view name, std::string_view bytes,
                                            UnitLayout unit) {
  const Result<ParsedTable, NotUtf8> parsed = parseTable(bytes);
  if (!parsed.ok()) {
    return alphabetError(name, "is not valid UTF-8" + onLine(parsed.error().lineNumber));
  }

  Members members;
  std::unordered_set<char32_t> seen;
  std::unordered_set<std::uint32_t> indices;
  for (const TableLine& line : parsed.value().lines) {
    if (line.kind != TableLineKind::kEntry) continue;
    // The reader has checked the whole file, so the text decodes.
    const std::u32string text = decodeUtf8(line.text).value_or(std::u32string());
    if (text.size() != 1) continue;
    const char32_t c = text[0];
    if (line.key.size() != unit.bytes) {
      return alphabetError(name, "has a " + std::to_string(line.key.size()) +
                                     "-byte key where units are " + byteCount(unit.bytes) +
                                     onLine(line.lineNumber));
    }
    if (c == U'*') return alphabetError(name, "holds the wildcard \"*\"" + onLine(line.lineNumber));
    if (!seen.insert(c).second) {
      return alphabetError(name, "holds " + quoted(c) + " twice" + onLine(line.lineNumber));
    }
    const std::uint32_t index = unitAt(line.key.data(), unit);
    if (!indices.insert(index).second) {
      return alphabetError(name,
                           "gives code " + hexBytes(line.key) + " twice" + onLine(line.lineNumber));
    }
    members.emplace_back(index, c);
  }
  if (members.empty()) return alphabetError(name, "has no entry of one character (HEX=c)");
  std::sort(members.begin(), members.end());
  return CharOrder(std::string(name), std::move(members));
}

Result<CharOrder, Failure> loadOrder(const std::string& value, UnitLayout unit) {
  if (std::optional<CharOrder> builtin = builtinOrder(value)) return std::move(*builtin);
  // A name that is no file and could only have been meant as a built-in one, mistyped.
  const bool nameLike = !value.empty() && value.find_first_of("/\\.:") == std::string::npos;
  if (nameLike && !platform::entryExists(value)) {
    std::string names;
    for (const std::string_view name : kBuiltinNames) {
      if (!names.empty()) names += ", ";
      names += name;
    }
    return alphabetError(value, "is neither a file nor a built-in name: " + names);
  }
  std::variant<std::string, TooLarge, SystemError> read =
      readWholeFile(value, kMaxAlphabetFileBytes);
  if (auto* error = std::get_if<SystemError>(&read)) return std::move(*error);
  if (std::holds_alternative<TooLarge>(read)) return alphabetError(value, "is over 1 MiB");
  const std::string& bytes = std::get<std::string>(read);
  QUORVEL_TRY_TAKE(order, isTableName(value) ? orderFromTable(value, bytes, unit)
                                             : orderFromText(value, bytes));
  return order;
}

}  // namespace quorvel
