// The list of "-all".
#include "report/list.h"

#include <cstring>
#include <utility>
#include <variant>

#include "text/textpointers.h"
#include "util/utf8.h"

namespace quorvel {
namespace {

// Writes `value` in decimal, or in upper-case hex, at `out`; returns the end. The base is a
// constant of each instantiation, so no division is left in the loop, and decimal digits go two
// at a time.
template <unsigned kBase>
char* putNumber(char* out, unsigned long long value) {
  char digits[24];
  char* end = digits + sizeof digits;
  char* at = end;
  if constexpr (kBase == 10) {
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    while (value >= 100) {
      const unsigned pair = static_cast<unsigned>(value % 100) * 2;
      value /= 100;
      *--at = kPairs[pair + 1];
      *--at = kPairs[pair];
    }
    if (value >= 10) {
      *--at = kPairs[value * 2 + 1];
      *--at = kPairs[value * 2];
    } else {
      *--at = static_cast<char>('0' + value);
    }
  } else {
    do {
      *--at = "0123456789ABCDEF"[value % kBase];
      value /= kBase;
    } while (value != 0);
  }
  while (at < end) *out++ = *at++;
  return out;
}

char* putText(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// What a preview shows for a unit: its character, or '.' for a code the hit does not reveal and
// for a control character, which would break the line.
char32_t shown(const Glyph& glyph) {
  if (glyph.kind == Glyph::Kind::kUnknown || glyph.ch < 0x20 || glyph.ch == 0x7F) return U'.';
  return glyph.ch;
}

}  // namespace

char* ListLines::putLineNumber(char* out, std::uint64_t number) {
  out = putNumber<10>(out, number);
  return putText(out, ": ");
}

void ListLines::readBytesWith(const HitBasis& basis) {
  if (glyphs_.readWith(basis)) {
    // A new table: its first hit is read through the glyphs, and a byte table is made only for
    // the hits after it, which a run of hits with one table has in numbers.
    byteTableMade_ = false;
    return;
  }
  if (byteTableMade_) return;
  byteTableMade_ = true;
  byteTableAscii_ = true;
  for (std::uint32_t code = 0; code < 256; ++code) {
    Shown& entry = byteTable_[code];
    entry.size = static_cast<std::uint8_t>(
        writeUtf8(entry.bytes, shown(glyphs_[static_cast<std::uint8_t>(code)])) - entry.bytes);
    asciiTable_[code] = entry.bytes[0];
    byteTableAscii_ &= entry.size == 1;
  }
}

char* ListLines::putUnits(char* out, const ByteRun& bytes, std::size_t from,
                          const HitBasis& basis) {
  const std::size_t width = search_->unit.bytes;
  if (width == 1) {
    // Locals: the line is written through char*, which the compiler must take to alias them.
    const std::uint8_t* const end = bytes.end();
    if (!byteTableMade_) {
      for (const std::uint8_t* at = bytes.begin() + from; at < end; ++at) {
        const char32_t c = shown(glyphs_[*at]);
        if (c < 0x80) {
          *out++ = static_cast<char>(c);
        } else {
          out = writeUtf8(out, c);
        }
      }
      return out;
    }
    if (byteTableAscii_) {
      const char* const ascii = asciiTable_.data();
      for (const std::uint8_t* at = bytes.begin() + from; at < end; ++at) *out++ = ascii[*at];
      return out;
    }
    const Shown* const table = byteTable_.data();
    for (const std::uint8_t* at = bytes.begin() + from; at < end; ++at) {
      const Shown& entry = table[*at];
      std::memcpy(out, entry.bytes, sizeof entry.bytes);  // the line has room for 4 more bytes
      out += entry.size;
    }
    return out;
  }
  for (std::size_t i = from; i + width <= bytes.size(); i += width) {
    const std::uint32_t code = unitAt(bytes.begin() + i, search_->unit);
    out = writeUtf8(out, shown(readCode(*search_, basis, code)));
  }
  return out;
}

void ListLines::previewThroughTable(const Occurrence& occurrence, const HitBasis& basis) {
  const std::size_t width = search_->unit.bytes;
  const std::size_t skip = occurrence.before.size() % width;
  std::uint8_t window[3 * ByteRun::kCapacity];
  std::size_t size = 0;
  for (const ByteRun* part : {&occurrence.before, &occurrence.bytes, &occurrence.after}) {
    const std::size_t from = part == &occurrence.before ? skip : 0;
    std::copy(part->begin() + from, part->end(), window + size);
    size += part->size() - from;
  }
  preview_.clear();
  // Keys are matched at the hit's own alignment: one that would break it is not used.
  for (std::size_t at = 0; at + width <= size;) {
    if (const TableDecoder::Entry* entry = table_->match(window + at, size - at, width)) {
      preview_ += entry->shown;
      at += entry->key.size();
    } else {
      appendUtf8(preview_, shown(readCode(*search_, basis, unitAt(window + at, search_->unit))));
      at += width;
    }
  }
}

std::string_view ListLines::line(std::uint64_t number, const Occurrence& occurrence,
                                 std::optional<std::int32_t> score,
                                 std::optional<std::uint64_t> pointers, std::size_t spelling,
                                 std::string_view place, std::string_view after) {
  return compose(number, occurrence, score, pointers, spelling, place, after);
}

std::string_view ListLines::lineAfterNumber(const Occurrence& occurrence,
                                            std::optional<std::int32_t> score,
                                            std::optional<std::uint64_t> pointers,
                                            std::size_t spelling, std::string_view place,
                                            std::string_view after) {
  return compose(std::nullopt, occurrence, score, pointers, spelling, place, after);
}

std::string_view ListLines::compose(std::optional<std::uint64_t> number,
                                    const Occurrence& occurrence,
                                    std::optional<std::int32_t> score,
                                    std::optional<std::uint64_t> pointers, std::size_t spelling,
                                    std::string_view place, std::string_view after) {
  if (const Search* search = &spellings_[spelling]; search != search_) {
    // Another spelling reads its bases another way: the glyphs made for the last are no use.
    search_ = search;
    glyphs_ = ByteGlyphs(*search);
    byteTableMade_ = false;
  }
  const HitBasis basis = hitBasis(*search_, occurrence.bytes.begin());
  if (search_->unit.bytes == 1) readBytesWith(basis);
  if (table_ != nullptr) previewThroughTable(occurrence, basis);
  // The longest line: the numbers, and every byte of the window shown as the longest thing it
  // can be, 4 bytes of UTF-8, with 4 bytes to spare; or the preview made through the table.
  const std::size_t bytes =
      occurrence.before.size() + occurrence.bytes.size() + occurrence.after.size();
  const std::size_t most =
      160 + place.size() + after.size() + (table_ != nullptr ? preview_.size() : bytes * 4);
  if (line_.size() < most) line_.resize(most);
  char* const start = line_.data();
  char* out = start;
  if (number) {
    out = putNumber<10>(out, *number);
    out = putText(out, ": ");
  }
  if (!place.empty()) {
    out = putText(out, place);
    *out++ = ' ';
  }
  out = putText(out, "0x");
  out = putNumber<16>(out, occurrence.offset);
  out = putText(out, " (");
  out = putNumber<10>(out, occurrence.offset);
  *out++ = ')';
  if (!after.empty()) {
    *out++ = ' ';
    out = putText(out, after);
  }
  out = putText(out, "  ");
  if (score) {
    out = putText(out, "score ");
    if (*score < 0) *out++ = '-';
    out = putNumber<10>(
        out, static_cast<unsigned long long>(*score < 0 ? -std::int64_t{*score} : *score));
    out = putText(out, "  ");
  }
  if (pointers) {
    out = putText(out, "pointers ");
    out = putNumber<10>(out, *pointers);
    out = putText(out, "  ");
  }
  *out++ = '"';
  if (table_ != nullptr) {
    out = putText(out, preview_);
  } else {
    // The units in front of the hit at its own alignment: a part of a unit at the start is left
    // out.
    out = putUnits(out, occurrence.before, occurrence.before.size() % search_->unit.bytes, basis);
    out = putUnits(out, occurrence.bytes, 0, basis);
    out = putUnits(out, occurrence.after, 0, basis);
  }
  *out++ = '"';
  *out++ = '\n';
  return {start, static_cast<std::size_t>(out - start)};
}

Result<std::uint64_t> listOccurrences(const Search& search, const TableDecoder* table,
                                      RomScan& scan, Output& out, const PointerCounts* pointers) {
  return listOccurrences(std::span<const Search>(&search, 1), table, scan, out, pointers);
}

Result<std::uint64_t> listOccurrences(std::span<const Search> spellings, const TableDecoder* table,
                                      RomScan& scan, Output& out, const PointerCounts* pointers) {
  std::uint64_t count = 0;
  ListLines lines(spellings, table);
  while (!out.failed()) {
    std::uint64_t remaining = 1;
    ScanStep step = scan.next(remaining);
    if (auto* error = std::get_if<SystemError>(&step)) return std::move(*error);
    if (std::holds_alternative<NotFound>(step)) break;
    const Occurrence& occurrence = std::get<Occurrence>(step);
    std::optional<std::uint64_t> pointed;
    if (pointers != nullptr) pointed = pointers->of(occurrence.offset);
    out.write(lines.line(++count, occurrence, std::nullopt, pointed, scan.spelling()));
  }
  return count;
}

}  // namespace quorvel
