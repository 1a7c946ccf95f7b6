// Loading a five-button chart for play: the data part. Builds the paths from the ChartCode, reads
// the chart file with the kit's line reader, parses it, builds the bar-line table, shuffles the
// lanes and computes the lane masks, and finds the music, movie and offset files. It opens no
// sound or image: the play screen loads the returned paths with the kit (LoadSoundMemBase,
// KitLoadImage, the effect sounds) and shows `message` with ShowLoadError when `ok` is false.
// No SDL here.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "play/chart.h"
#include "play/chart_parse.h"
#include "play/lane_shuffle.h"

// The exact texts the player sees when a load fails (Shift_JIS on screen, UTF-8 here).
extern const char* const kMessageNoFileSuffix;        // after the path, then "\n"
extern const char* const kMessageTooLargeSuffix;      // after the path, then "\n"
extern const char* const kMessageNoBpm;
extern const char* const kMessageNoChartText;
// Parser error 1, 2, 3 for the player's chart and for the second player's chart.
std::string ChartParseErrorMessage(int32_t error, int32_t player);

// A chart file larger than this is refused with its own message before anything is read: real
// charts are a few kilobytes, and the tables take about 120 bytes per chart byte.
constexpr uint64_t kChartFileMaxBytes = uint64_t{1} << 20;
// A community chart file larger than this is refused the same way (a long MIDI chart with every
// part and difficulty is a few megabytes), and so is a song.ini larger than kSongIniMaxBytes (not
// read: the chart plays by the format's defaults).
constexpr uint64_t kCommunityChartFileMaxBytes = uint64_t{32} << 20;
constexpr uint64_t kSongIniMaxBytes = uint64_t{1} << 20;

// The tables a load allocates, each with its own failure text.
enum class ChartTable : int32_t {
    kChartText,          // the chart-text buffer
    kChartTextGrowth,    // the chart-text buffer growing line by line
    kNotePositions,
    kNoteTable,
    kBarLinePositions,   // the exact bar-line positions the parser fills
    kTimingRecords,      // the player's only
    kBarLineTable,
    kLaneMasks,
};
// The text shown when the table cannot be allocated for player 1 or 2.
std::string ChartTableFailureText(ChartTable table, int32_t player);
// Test hook: makes the allocation of one table fail as if memory had run out.
struct ChartTableFault {
    bool active = false;
    ChartTable table = ChartTable::kChartText;
};

// "data/" + category folder + "/" + song folder + "/" (raw bytes). A song folder that holds a
// community chart (any ".chart", or "notes.mid") is played from that chart by the community rules
// (import/community_play.h), also when an earlier conversion left ".dat" charts beside it:
// ReadChartForPlay reads the chart file and song.ini, the parse lays the stem out.
std::string SongFolderPath(const std::string& categoryFolder, const std::string& songFolder);

struct ChartLoadRequest {
    std::string songFolder;        // SongFolderPath(...): raw bytes
    int32_t chartCode = 9;         // 9..16; the second player always loads 13 (ExpG5)
    int32_t player = 1;            // 1 the player (timing records, shuffle), 2 the automatic field
    int32_t categoryIndex = 0;
    int32_t songIndex = 0;
    int32_t hiSpeedTenths = 10;    // SPEED
    int32_t reverse = 0;           // REVERSE
    int32_t random = 0;            // RANDOM (the second player always uses 0)
};

struct ChartLoadResult {
    bool ok = false;
    std::string message;           // UTF-8, exactly as shown; empty when ok
    int32_t parseError = 0;        // 1, 2, 3 when the chart text failed to parse
    // Song files, resolved case-insensitively; empty when absent. The movie falls back to the
    // shared "img/default.avi" when the song has none (empty if that is missing too).
    std::string musicPath;
    std::string moviePath;
    int32_t musicOffsetMs = 0;     // music/AdjustTimer.txt, 0 when missing
    int32_t movieOffsetMs = 0;     // movie/AdjustTimer.txt, 0 when missing
};

std::string ChartFilePath(const std::string& songFolder, int32_t chartCode);

// Called right after a successful parse of the player's chart, before the shuffle (the chart
// statistics run here). Not called for the second player.
using ChartParsedHook = std::function<void(const ChartContext&)>;

// The first half of a load: opens the chart file at path and reads its tempo and chart text
// (a missing, too large, tempo-less or empty file fails here). player 2 uses its own texts, which
// name the file. A file above maxBytes is refused before anything is read.
ChartLoadResult ReadChartTextFile(const std::string& path, int32_t player, ChartFileText& file,
                                  const ChartTableFault& fault = {}, uint64_t maxBytes = kChartFileMaxBytes);
// The second half: allocates the tables, parses the text, runs onParsed (player 1) and builds the
// bar-line table (+2, or -2 with reverse). player 2 makes no timing records.
ChartLoadResult ParseChartFileText(const ChartFileText& file, int32_t player, int32_t hiSpeedTenths, int32_t reverse,
                                   ChartContext& chart, const ChartParsedHook& onParsed = {},
                                   const ChartTableFault& fault = {});
// Both halves over one file (no song files, no shuffle, no lane masks).
ChartLoadResult LoadChartFile(const std::string& path, int32_t player, int32_t hiSpeedTenths, int32_t reverse,
                              ChartContext& chart, const ChartParsedHook& onParsed = {});

// A play's load in the order its messages reach the player: ReadChartForPlay reads the chart file
// of the request; the play screen then loads its effect sounds; FinishChartLoad parses the text,
// finds the song's music, movie and offsets, shuffles the lanes and makes the lane masks. On
// failure the result carries the message and the chart holds what was read so far (callers
// release it by clearing the context).
ChartLoadResult ReadChartForPlay(const ChartLoadRequest& request, ChartFileText& file,
                                 const ChartTableFault& fault = {});
ChartLoadResult FinishChartLoad(const ChartLoadRequest& request, const ChartFileText& file, ChartContext& chart,
                                ShuffleRandom& rng, const ChartParsedHook& onParsed = {},
                                const ChartTableFault& fault = {});
// ReadChartForPlay then FinishChartLoad.
ChartLoadResult LoadChart(const ChartLoadRequest& request, ChartContext& chart, ShuffleRandom& rng,
                          const ChartParsedHook& onParsed = {}, const ChartTableFault& fault = {});

// The offset file rule: an optional leading "-", every other character taken as a digit.
int32_t ParseAdjustTimerLine(const std::string& line);
// The first line of an offset file (music/AdjustTimer.txt, movie/AdjustTimer.txt) by that rule;
// 0 when the file is missing or empty.
int32_t ReadAdjustTimerFile(const std::string& path);
// The first of the candidate files under folder that exists, as it exists on disk (names are
// resolved case-insensitively); empty when none does.
std::string FirstExistingFile(const std::string& folder, std::initializer_list<const char*> names);
