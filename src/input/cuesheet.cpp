// Cue sheets read line by line.
#include "input/cuesheet.h"

#include <algorithm>
#include <optional>

#include "util/utf8.h"

namespace quorvel {
namespace {

constexpr std::size_t kMaxTracks = 99;

// Changes only ASCII letters, whatever the locale, so the other bytes of a UTF-8 word pass through
// untouched.
std::string upper(std::string_view word) {
  std::string out(word);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// The words of a line; a word in double quotes keeps its blanks. False for a quote left open.
bool splitWords(std::string_view line, std::vector<std::string>& words) {
  // The caller reuses one vector for all lines, so the words of the line before must go first.
  words.clear();
  for (std::size_t at = 0; at < line.size();) {
    if (line[at] == ' ' || line[at] == '\t') {
      ++at;
      continue;
    }
    if (line[at] == '"') {
      const std::size_t close = line.find('"', at + 1);
      if (close == std::string_view::npos) return false;
      // An empty pair of quotes gives an empty word, which is why parseCueSheet tests the file
      // name for emptiness. The closing quote ends the word even with no blank after it.
      words.emplace_back(line.substr(at + 1, close - at - 1));
      at = close + 1;
      continue;
    }
    std::size_t end = at;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    // A quote inside an unquoted word is an ordinary character: ab"c d splits into ab"c and d.
    words.emplace_back(line.substr(at, end - at));
    at = end;
  }
  return true;
}

// "mm:ss:ff" in sectors (75 frames a second).
std::optional<std::uint64_t> readTime(std::string_view text) {
  std::uint64_t parts[3] = {};
  int part = 0;
  std::size_t digits = 0;
  for (const char c : text) {
    if (c == ':') {
      // Each colon must follow at least one digit. `part` is tested as it grows, so it never
      // indexes past parts[2]; a third colon fails here.
      if (digits == 0 || ++part > 2) return std::nullopt;
      digits = 0;
    } else if (c >= '0' && c <= '9' && digits < 6) {
      // Six digits at most keep each part at or below 999,999, so the sum at the end stays far
      // within 64 bits.
      parts[part] = parts[part] * 10 + static_cast<std::uint64_t>(c - '0');
      ++digits;
    } else {
      return std::nullopt;
    }
  }
  if (part != 2 || digits == 0 || parts[1] >= 60 || parts[2] >= 75) return std::nullopt;
  // For example, 02:10:05 gives (2 * 60 + 10) * 75 + 5 = 9755 sectors.
  return (parts[0] * 60 + parts[1]) * 75 + parts[2];
}

std::optional<int> readNumber(std::string_view text) {
  // One or two digits bound the value to 0 to 99, so the int cannot overflow.
  if (text.empty() || text.size() > 2) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::optional<TrackMode> readMode(std::string_view text) {
  // Case is ignored, but the rest must match exactly; a mode outside the list gives none, which
  // parseCueSheet turns into an error.
  const std::string mode = upper(text);
  if (mode == "AUDIO") return TrackMode::kAudio;
  if (mode == "MODE1/2352") return TrackMode::kMode1Raw;
  if (mode == "MODE2/2352") return TrackMode::kMode2Raw;
  if (mode == "MODE1/2048") return TrackMode::kMode1Plain;
  return std::nullopt;
}

// The most of a word of the sheet that an error shows.
constexpr std::size_t kShownWordBytes = 40;

std::string shown(std::string_view word) { return shownCueText(word, kShownWordBytes); }

// Compares exactly, so `keyword` must already be in upper case, as parseCueSheet passes it.
bool describesDisc(const std::string& keyword) {
  static constexpr std::string_view kWords[] = {"REM",     "TITLE",      "PERFORMER", "SONGWRITER",
                                                "CATALOG", "CDTEXTFILE", "FLAGS",     "ISRC",
                                                "PREGAP",  "POSTGAP"};
  return std::find(std::begin(kWords), std::end(kWords), keyword) != std::end(kWords);
}

}  // namespace

std::string shownCueText(std::string_view text, std::size_t most) {
  std::string out;
  if (text.size() > most) {
    std::size_t cut = most;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    out = std::string(text.substr(0, cut)) + "...";
  } else {
    out = text;
  }
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return out;
}

// Audio sectors have a size here too, because dataTrackRanges must step over them to reach the
// data tracks behind.
std::uint64_t sectorBytes(TrackMode mode) { return mode == TrackMode::kMode1Plain ? 2048 : 2352; }

Result<CueSheet, UserError> parseCueSheet(std::string_view text, std::string_view sheetName) {
  text = withoutByteOrderMark(text);
  CueSheet sheet;
  std::vector<std::string> words;
  bool trackHasIndex = false;
  std::size_t tracks = 0;
  std::size_t lineNumber = 0;
  auto failure = [&](const std::string& what) {
    return UserError{std::string(sheetName) + ", line " + std::to_string(lineNumber) + ": " +
                     what};
  };
  auto trackEnds = [&]() -> Result<void, UserError> {
    if (sheet.files.empty() || sheet.files.back().tracks.empty() || trackHasIndex) return {};
    return failure("track " + std::to_string(sheet.files.back().tracks.back().number) +
                   " has no INDEX.");
  };
  // Lines end at CR, LF or CR LF; after the last line end there is no line.
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    ++lineNumber;
    at = end + (end < text.size() && text[end] == '\r' && end + 1 < text.size() &&
                        text[end + 1] == '\n'
                    ? 2
                    : 1);
    if (!splitWords(line, words)) return failure("a quote is not closed.");
    if (words.empty()) continue;
    const std::string keyword = upper(words[0]);
    if (keyword == "FILE") {
      QUORVEL_TRY(trackEnds());
      if (words.size() != 3 || words[1].empty()) {
        return failure("FILE needs a file name and a type, as in FILE \"game.bin\" BINARY.");
      }
      if (!sheet.files.empty() && sheet.files.back().tracks.empty()) {
        return failure("the file before names no track.");
      }
      sheet.files.push_back(CueFile{words[1], {}});
      trackHasIndex = false;
    } else if (keyword == "TRACK") {
      QUORVEL_TRY(trackEnds());
      if (sheet.files.empty()) return failure("TRACK comes before any FILE.");
      const auto number = words.size() == 3 ? readNumber(words[1]) : std::nullopt;
      if (!number) return failure("TRACK needs a number and a mode, as in TRACK 01 MODE1/2352.");
      const auto mode = readMode(words[2]);
      if (!mode) {
        return failure("track mode \"" + shown(words[2]) +
                       "\" is not searched (MODE1/2352, MODE2/2352, MODE1/2048 and AUDIO are).");
      }
      // A disc holds 99 tracks at most; many more would each be a range read on its own.
      if (++tracks > kMaxTracks) return failure("more than 99 tracks: a disc holds 99 at most.");
      sheet.files.back().tracks.push_back(CueTrack{*number, *mode, 0});
      trackHasIndex = false;
    } else if (keyword == "INDEX") {
      if (sheet.files.empty() || sheet.files.back().tracks.empty()) {
        return failure("INDEX comes before any TRACK.");
      }
      const auto number = words.size() == 3 ? readNumber(words[1]) : std::nullopt;
      const auto time = words.size() == 3 ? readTime(words[2]) : std::nullopt;
      if (!number || !time) {
        return failure("INDEX needs a number and a time, as in INDEX 01 00:00:00.");
      }
      CueFile& file = sheet.files.back();
      CueTrack& track = file.tracks.back();
      if (!trackHasIndex) {
        // The track starts at its first index; tracks follow each other in the file.
        if (file.tracks.size() > 1 && *time < file.tracks[file.tracks.size() - 2].start) {
          return failure("INDEX goes back in time from the track before.");
        }
        track.start = *time;
        trackHasIndex = true;
      } else if (*time < track.start) {
        return failure("INDEX goes back in time.");
      }
    } else if (!describesDisc(keyword)) {
      return failure("\"" + shown(words[0]) + "\" is not a line of a cue sheet.");
    }
  }
  QUORVEL_TRY(trackEnds());
  if (!sheet.files.empty() && sheet.files.back().tracks.empty()) {
    return UserError{std::string(sheetName) + ": the last file names no track."};
  }
  const bool data = std::any_of(sheet.files.begin(), sheet.files.end(), [](const CueFile& file) {
    return std::any_of(file.tracks.begin(), file.tracks.end(),
                       [](const CueTrack& track) { return track.mode != TrackMode::kAudio; });
  });
  if (!data) return UserError{std::string(sheetName) + " names no data track."};
  return sheet;
}

std::vector<TrackRange> dataTrackRanges(const CueFile& file, std::uint64_t size) {
  std::vector<TrackRange> ranges;
  // Each track's bytes follow those of the one before, in the sectors of its own mode.
  std::uint64_t byte = 0;
  for (std::size_t i = 0; i < file.tracks.size(); ++i) {
    const CueTrack& track = file.tracks[i];
    if (i == 0) {
      // The sectors before the first track's index are counted in that track's own mode.
      byte = track.start * sectorBytes(track.mode);
    } else {
      const CueTrack& before = file.tracks[i - 1];
      // With a MODE1/2048 track at sector 0, audio at 100 and data at 150, the audio starts at 100
      // * 2048 = 204800 and the data at 204800 + 50 * 2352 = 322400.
      byte += (track.start - before.start) * sectorBytes(before.mode);
    }
    std::uint64_t end = size;
    if (i + 1 < file.tracks.size()) {
      const std::uint64_t sectors = file.tracks[i + 1].start - track.start;
      // The file may be shorter than the sheet says, so the end is held to its size.
      end = std::min(size, byte + sectors * sectorBytes(track.mode));
    }
    // Skipped only after `byte` has moved on, because the next track is placed from this one even
    // when it gets no range.
    if (track.mode == TrackMode::kAudio || byte >= end) continue;
    ranges.push_back(TrackRange{track.mode, track.number, byte, end, track.start});
  }
  return ranges;
}

}  // namespace quorvel
