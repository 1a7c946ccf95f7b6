// Loading a five-button chart for play: the data part. Builds the paths from the ChartCode, reads
// the chart file with the kit's line reader, parses it, builds the bar-line table, shuffles the
// lanes and computes the lane masks, and finds the music, movie and offset files. It opens no
// sound or image: the play screen loads the returned paths with the kit (LoadSoundMemBase,
// KitLoadImage, the effect sounds) and shows `message` with ShowLoadError when `ok` is false.
// No SDL here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "play/chart.h"
#include "play/lane_shuffle.h"

// The exact texts the player sees when a load fails (Shift_JIS on screen, UTF-8 here).
extern const char* const kMessageNoFileSuffix;        // after the path, then "\n"
extern const char* const kMessageNoBpm;
extern const char* const kMessageNoChartText;
extern const char* const kMessageTextBufferNotGrown;
extern const char* const kMessageNoteTableFailed;
extern const char* const kMessageBarLineTableFailed;
extern const char* const kMessageLaneMaskFailed;
// Parser error 1, 2, 3 for the player's chart and for the second player's chart.
std::string ChartParseErrorMessage(int32_t error, int32_t player);

// "data/" + category folder + "/" + song folder + "/" (raw bytes).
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

// Reads and parses one chart file at path (no song files, no shuffle, no lane masks): the chart
// tables and the bar-line table (+2, or -2 with reverse) are filled. player 2 uses its own texts
// and makes no timing records.
ChartLoadResult LoadChartFile(const std::string& path, int32_t player, int32_t hiSpeedTenths, int32_t reverse,
                              ChartContext& chart, const ChartParsedHook& onParsed = {});

// Loads into `chart`; on failure the result carries the message and the chart holds what was
// read so far (callers release it by clearing the context).
ChartLoadResult LoadChart(const ChartLoadRequest& request, ChartContext& chart, ShuffleRandom& rng,
                          const ChartParsedHook& onParsed = {});

// The offset file rule: an optional leading "-", every other character taken as a digit.
int32_t ParseAdjustTimerLine(const std::string& line);
