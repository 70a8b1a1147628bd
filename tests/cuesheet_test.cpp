// Tests of the cue sheet reader: the files and tracks a sheet names, where each data track lies
// in its file, and the lines it refuses, each with a message that says which and why.
#include "input/cuesheet.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace quorvel {
namespace {

CueSheet parsed(std::string_view text) {
  auto sheet = parseCueSheet(text, "game.cue");
  if (!sheet.ok()) ADD_FAILURE() << sheet.error().text;
  return sheet.ok() ? sheet.value() : CueSheet{};
}

// One file of a data track and audio tracks, as most dumps of a mixed disc are, in CR LF lines
// with a byte-order mark, lower-case words, unquoted names and the lines that describe the disc.
TEST(CueSheet, ReadsFilesAndTracks) {
  const CueSheet sheet = parsed(
      "\xEF\xBB\xBFREM GENRE Game\r\n"
      "TITLE \"A Game\"\r\n"
      "FILE \"My Game.bin\" BINARY\r\n"
      "  TRACK 01 MODE2/2352\r\n"
      "    INDEX 01 00:00:00\r\n"
      "  TRACK 02 AUDIO\r\n"
      "    FLAGS DCP\r\n"
      "    INDEX 00 00:10:00\r\n"
      "    INDEX 01 00:12:00\r\n"
      "file other.bin binary\n"
      "  track 3 mode1/2048\n"
      "    pregap 00:02:00\n"
      "    index 1 00:00:00\n");
  ASSERT_EQ(sheet.files.size(), 2u);
  EXPECT_EQ(sheet.files[0].name, "My Game.bin");
  ASSERT_EQ(sheet.files[0].tracks.size(), 2u);
  EXPECT_EQ(sheet.files[0].tracks[0].mode, TrackMode::kMode2Raw);
  EXPECT_EQ(sheet.files[0].tracks[1].mode, TrackMode::kAudio);
  EXPECT_EQ(sheet.files[0].tracks[1].start, 750u);  // its first index: 10 seconds
  EXPECT_EQ(sheet.files[1].name, "other.bin");
  ASSERT_EQ(sheet.files[1].tracks.size(), 1u);
  EXPECT_EQ(sheet.files[1].tracks[0].number, 3);
  EXPECT_EQ(sheet.files[1].tracks[0].mode, TrackMode::kMode1Plain);
}

// Tracks lie one after another in their file, each in the sectors of its own mode; audio is left
// out, and the last data track runs to the end of the file, the last sector cut short included.
TEST(CueSheet, PlacesDataTracksInTheirFile) {
  const CueSheet sheet = parsed(
      "FILE \"game.bin\" BINARY\n"
      "TRACK 01 MODE1/2048\n"
      "INDEX 01 00:00:00\n"
      "TRACK 02 AUDIO\n"
      "INDEX 01 00:00:10\n"
      "TRACK 03 MODE2/2352\n"
      "INDEX 00 00:00:30\n"
      "INDEX 01 00:00:32\n");
  const std::uint64_t size = 10 * 2048 + 20 * 2352 + 5 * 2352 + 100;
  const std::vector<TrackRange> ranges = dataTrackRanges(sheet.files[0], size);
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0].mode, TrackMode::kMode1Plain);
  EXPECT_EQ(ranges[0].start, 0u);
  EXPECT_EQ(ranges[0].end, 10u * 2048);
  EXPECT_EQ(ranges[1].mode, TrackMode::kMode2Raw);
  EXPECT_EQ(ranges[1].number, 3);
  EXPECT_EQ(ranges[1].start, 10u * 2048 + 20 * 2352);
  EXPECT_EQ(ranges[1].end, size);
  EXPECT_EQ(ranges[1].firstSector, 30u);
  // A file shorter than its sheet says: the tracks past its end are left out.
  EXPECT_EQ(dataTrackRanges(sheet.files[0], 5 * 2048).size(), 1u);
  EXPECT_EQ(dataTrackRanges(sheet.files[0], 5 * 2048)[0].end, 5u * 2048);
}

// A sheet of one file and `tracks` one-sector tracks, after its FILE line two lines a track.
std::string manyTracks(int tracks) {
  std::string sheet = "FILE \"game.bin\" BINARY\n";
  for (int i = 0; i < tracks; ++i) {
    char lines[64];
    std::snprintf(lines, sizeof lines, "TRACK %02d MODE1/2352\nINDEX 01 00:%02d:%02d\n",
                  (i % 99) + 1, i / 75, i % 75);
    sheet += lines;
  }
  return sheet;
}

// 99 tracks are what a disc holds.
TEST(CueSheet, ReadsNinetyNineTracks) {
  const CueSheet sheet = parsed(manyTracks(99));
  ASSERT_EQ(sheet.files.size(), 1u);
  EXPECT_EQ(sheet.files[0].tracks.size(), 99u);
  EXPECT_EQ(dataTrackRanges(sheet.files[0], 99 * 2352).size(), 99u);
}

TEST(CueSheet, RefusesWhatItCannotRead) {
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"TRACK 01 MODE1/2352\nINDEX 01 00:00:00\n", "game.cue, line 1: TRACK comes before any FILE."},
      {"FILE \"game.bin\" BINARY\nTRACK 01 MODE2/2336\nINDEX 01 00:00:00\n",
       "game.cue, line 2: track mode \"MODE2/2336\" is not searched (MODE1/2352, MODE2/2352, "
       "MODE1/2048 and AUDIO are)."},
      {"FILE \"game.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00\n",
       "game.cue, line 3: INDEX needs a number and a time, as in INDEX 01 00:00:00."},
      {"FILE \"game.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:60:00\n",
       "game.cue, line 3: INDEX needs a number and a time, as in INDEX 01 00:00:00."},
      {"FILE \"game.bin BINARY\n", "game.cue, line 1: a quote is not closed."},
      {"FILE game.bin\n", "game.cue, line 1: FILE needs a file name and a type, as in FILE "
                          "\"game.bin\" BINARY."},
      {"FILE \"game.bin\" BINARY\nTRACK 01 MODE1/2352\nFILE \"b.bin\" BINARY\n",
       "game.cue, line 3: track 1 has no INDEX."},
      // At the end of the sheet, on its last line, whatever ends the lines.
      {"FILE \"game.bin\" BINARY\nTRACK 01 MODE1/2352\n",
       "game.cue, line 2: track 1 has no INDEX."},
      {"FILE \"game.bin\" BINARY\r\nTRACK 01 MODE1/2352\r\n",
       "game.cue, line 2: track 1 has no INDEX."},
      {"FILE \"game.bin\" BINARY\rTRACK 01 MODE1/2352", "game.cue, line 2: track 1 has no INDEX."},
      {"FILE \"game.bin\" BINARY\nTRACK 01 MODE1/2352\n\n",
       "game.cue, line 3: track 1 has no INDEX."},
      {"FILE \"game.bin\" BINARY\nINDEX 01 00:00:00\n",
       "game.cue, line 2: INDEX comes before any TRACK."},
      {"FILE \"game.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\nTRACK 02 MODE1/2352\n"
       "INDEX 01 00:00:00\nINDEX 02 00:00:00\nTRACK 03 MODE1/2352\nINDEX 01 00:00:00\n"
       "TRACK 04 AUDIO\nINDEX 00 00:02:00\nINDEX 01 00:01:00\n",
       "game.cue, line 11: INDEX goes back in time."},
      {"FILE \"game.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:05:00\nTRACK 02 AUDIO\n"
       "INDEX 01 00:01:00\n",
       "game.cue, line 5: INDEX goes back in time from the track before."},
      {"FILE \"game.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\nGARBAGE here\n",
       "game.cue, line 4: \"GARBAGE\" is not a line of a cue sheet."},
      {"FILE \"a.bin\" BINARY\nFILE \"b.bin\" BINARY\n", "game.cue, line 2: the file before names no track."},
      {"FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", "game.cue names no data track."},
      {"", "game.cue names no data track."},
      // Words shown with control characters as '?' and cut short: no escape sequence nor
      // megabyte of a binary file reaches the terminal.
      {"\x7F" "ELF\x02\x01\x01", "game.cue, line 1: \"?ELF???\" is not a line of a cue sheet."},
      {"\x1B[2J\x1B]0;title\x07",
       "game.cue, line 1: \"?[2J?]0;title?\" is not a line of a cue sheet."},
      {std::string(100000, 'x'),
       "game.cue, line 1: \"" + std::string(40, 'x') + "...\" is not a line of a cue sheet."},
      // Cut where a character starts: the 40th byte is the first of "é".
      {std::string(39, 'x') + "\xC3\xA9" + "yyyy",
       "game.cue, line 1: \"" + std::string(39, 'x') + "...\" is not a line of a cue sheet."},
      {std::string(40, 'x'),
       "game.cue, line 1: \"" + std::string(40, 'x') + "\" is not a line of a cue sheet."},
      {"FILE \"game.bin\" BINARY\nTRACK 01 MODE1/\x1B[31m\n",
       "game.cue, line 2: track mode \"MODE1/?[31m\" is not searched (MODE1/2352, MODE2/2352, "
       "MODE1/2048 and AUDIO are)."},
      {manyTracks(100), "game.cue, line 200: more than 99 tracks: a disc holds 99 at most."},
  };
  for (const Case& c : cases) {
    const auto sheet = parseCueSheet(c.text, "game.cue");
    ASSERT_FALSE(sheet.ok()) << c.text;
    EXPECT_EQ(sheet.error().text, c.error) << c.text;
  }
}

}  // namespace
}  // namespace quorvel
