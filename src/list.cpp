// The list of "-all".
#include "list.h"

#include <variant>

#include "utf8.h"

namespace quorvel {
namespace {

// Appends `value` in decimal, or in upper-case hex. The base is a constant of each
// instantiation, so no division is left in the loop.
template <unsigned kBase>
void appendNumber(std::string& out, unsigned long long value) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = "0123456789ABCDEF"[value % kBase];
    value /= kBase;
  } while (value != 0);
  while (n > 0) out += digits[--n];
}

void appendCharacter(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else {
    appendUtf8(out, c);
  }
}

// What a preview shows for a unit: its character, or '.' for a code the hit does not reveal and
// for a control character, which would break the line.
char32_t shown(const Glyph& glyph) {
  if (glyph.kind == Glyph::Kind::kUnknown || glyph.ch < 0x20 || glyph.ch == 0x7F) return U'.';
  return glyph.ch;
}

}  // namespace

void ListLines::appendGlyph(const Glyph& glyph) { appendCharacter(line_, shown(glyph)); }

void ListLines::appendUnits(const ByteRun& bytes, std::size_t from, const HitBasis& basis) {
  const std::size_t width = search_.unit.bytes;
  if (width == 1) {
    if (!byteTableMade_ || !(byteTableBasis_ == basis)) {
      for (std::uint32_t code = 0; code < 256; ++code) {
        byteTable_[code] = shown(readCode(search_, basis, code));
      }
      byteTableBasis_ = basis;
      byteTableMade_ = true;
    }
    for (std::size_t i = from; i < bytes.size(); ++i) appendCharacter(line_, byteTable_[bytes[i]]);
    return;
  }
  for (std::size_t i = from; i + width <= bytes.size(); i += width) {
    appendGlyph(readCode(search_, basis, unitAt(bytes.begin() + i, search_.unit)));
  }
}

void ListLines::appendThroughTable(const Occurrence& occurrence, const HitBasis& basis) {
  const std::size_t width = search_.unit.bytes;
  const std::size_t skip = occurrence.before.size() % width;
  std::uint8_t window[3 * ByteRun::kCapacity];
  std::size_t size = 0;
  for (const ByteRun* part : {&occurrence.before, &occurrence.bytes, &occurrence.after}) {
    const std::size_t from = part == &occurrence.before ? skip : 0;
    std::copy(part->begin() + from, part->end(), window + size);
    size += part->size() - from;
  }
  for (std::size_t at = 0; at + width <= size;) {
    if (const TableLine* entry = table_->match(window + at, size - at)) {
      line_ += TableReader::shown(*entry);
      at += entry->key.size();
    } else {
      appendGlyph(readCode(search_, basis, unitAt(window + at, search_.unit)));
      at += width;
    }
  }
}

std::string_view ListLines::line(std::uint64_t number, const Occurrence& occurrence) {
  line_.clear();
  appendNumber<10>(line_, number);
  line_ += ": 0x";
  appendNumber<16>(line_, occurrence.offset);
  line_ += " (";
  appendNumber<10>(line_, occurrence.offset);
  line_ += ")  \"";
  const HitBasis basis = hitBasis(search_, occurrence.bytes.begin());
  if (table_ != nullptr) {
    appendThroughTable(occurrence, basis);
  } else {
    // The units in front of the hit at its own alignment: a part of a unit at the start is left
    // out.
    appendUnits(occurrence.before, occurrence.before.size() % search_.unit.bytes, basis);
    appendUnits(occurrence.bytes, 0, basis);
    appendUnits(occurrence.after, 0, basis);
  }
  line_ += "\"\n";
  return line_;
}

int listOccurrences(const Search& search, const TableReader* table, RomScan& scan, Output& out) {
  std::uint64_t count = 0;
  ListLines lines(search, table);
  while (!out.failed()) {
    std::uint64_t remaining = 1;
    const ScanStep step = scan.next(remaining);
    if (const auto* error = std::get_if<SystemError>(&step)) {
      printSystemError(*error);
      return 1;
    }
    if (std::holds_alternative<NotFound>(step)) break;
    out.write(lines.line(++count, std::get<Occurrence>(step)));
  }
  if (out.failed()) return 1;
  if (count == 0) {
    out.write("String not found!\n");
  } else {
    out.print("Occurrences: %llu\n", static_cast<unsigned long long>(count));
  }
  return 0;
}

}  // namespace quorvel
