// The list of "-all".
#include "list.h"

#include <variant>

#include "utf8.h"

namespace quorvel {
namespace {

// Writes `value` in decimal, or in upper-case hex, at `out`; returns the end. The base is a
// constant of each instantiation, so no division is left in the loop.
template <unsigned kBase>
char* putNumber(char* out, unsigned long long value) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = "0123456789ABCDEF"[value % kBase];
    value /= kBase;
  } while (value != 0);
  while (n > 0) *out++ = digits[--n];
  return out;
}

char* putUtf8(char* out, char32_t c) {
  if (c < 0x80) {
    *out++ = static_cast<char>(c);
  } else {
    std::string bytes;
    appendUtf8(bytes, c);
    for (char b : bytes) *out++ = b;
  }
  return out;
}

// What a preview shows for a unit: its character, or '.' for a code the hit does not reveal and
// for a control character, which would break the line.
char32_t shown(const Glyph& glyph) {
  if (glyph.kind == Glyph::Kind::kUnknown || glyph.ch < 0x20 || glyph.ch == 0x7F) return U'.';
  return glyph.ch;
}

}  // namespace

void ListLines::appendGlyph(const Glyph& glyph) { out_ = putUtf8(out_, shown(glyph)); }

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
    for (std::size_t i = from; i < bytes.size(); ++i) out_ = putUtf8(out_, byteTable_[bytes[i]]);
    return;
  }
  for (std::size_t i = from; i + width <= bytes.size(); i += width) {
    appendGlyph(readCode(search_, basis, unitAt(bytes.begin() + i, search_.unit)));
  }
}

std::string_view ListLines::line(std::uint64_t number, const Occurrence& occurrence) {
  out_ = putNumber<10>(line_, number);
  for (char c : {':', ' ', '0', 'x'}) *out_++ = c;
  out_ = putNumber<16>(out_, occurrence.offset);
  *out_++ = ' ';
  *out_++ = '(';
  out_ = putNumber<10>(out_, occurrence.offset);
  for (char c : {')', ' ', ' ', '"'}) *out_++ = c;
  const HitBasis basis = hitBasis(search_, occurrence.bytes.begin());
  // The units in front of the hit at its own alignment: a part of a unit at the start is left out.
  appendUnits(occurrence.before, occurrence.before.size() % search_.unit.bytes, basis);
  appendUnits(occurrence.bytes, 0, basis);
  appendUnits(occurrence.after, 0, basis);
  *out_++ = '"';
  *out_++ = '\n';
  return {line_, static_cast<std::size_t>(out_ - line_)};
}

int listOccurrences(const Search& search, RomScan& scan, Output& out) {
  std::uint64_t count = 0;
  ListLines lines(search);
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
