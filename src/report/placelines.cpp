// The words for a hit's place.
#include "report/placelines.h"

#include <cstdio>

namespace quorvel {
namespace {

std::string offsetText(std::uint64_t offset) {
  char text[64];
  std::snprintf(text, sizeof text, "0x%llX (%llu)", static_cast<unsigned long long>(offset),
                static_cast<unsigned long long>(offset));
  return text;
}

}  // namespace

std::string shownName(const std::string& name) {
  std::string shown = name;
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return shown;
}

std::string linesBeforeOffset(const Input& input, const HitPlace& place) {
  if (!input.namesParts()) return "";
  const std::string name = shownName(input.parts[place.part].shown);
  return (input.kind == InputKind::kFolder ? "File: " : "Image: ") + name + "\n";
}

std::string linesAfterOffset(const HitPlace& place) {
  std::string lines;
  if (place.sector) {
    lines += "Sector: " + std::to_string(place.sector->sector) + ", byte " +
             offsetText(place.sector->byte) + "\n";
  }
  if (place.file) {
    lines += "File: " + shownName(*place.file->path) + " at " + offsetText(place.file->offset) +
             "\n";
  }
  if (place.stream) {
    const StreamPlace& stream = *place.stream;
    lines += "Stream: " + std::string(streamTypeName(stream.type)) + ", " +
             std::to_string(stream.packedBytes) + " bytes to " + std::to_string(stream.size) +
             "; the hit at " + offsetText(stream.at) + "\n";
  }
  return lines;
}

std::string listedAfterOffset(const HitPlace& place) {
  std::string named;
  if (place.file) named = shownName(*place.file->path) + " " + offsetText(place.file->offset);
  if (place.stream) {
    if (!named.empty()) named += ' ';
    named += std::string(streamTypeName(place.stream->type)) + "+" + offsetText(place.stream->at);
  }
  return named;
}

std::string listedPlace(const Input& input, const HitPlace& place) {
  if (!input.namesParts()) return "";
  return shownName(input.parts[place.part].shown);
}

}  // namespace quorvel
