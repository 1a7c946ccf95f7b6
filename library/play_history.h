// The play history: every finished five-button play (not practice), one line a play in
// conf/history.txt. The file only grows: each play is added to its text, which the atomic writer
// puts in place whole, so a crash leaves the history with or without that play, never cut short.
// Lines and the summaries the screens show are plain functions; no SDL here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

constexpr const char* kPlayHistoryPath = "conf/history.txt";

struct PlayRecord {
    int64_t stamp = 0;             // local date and time as the number YYYYMMDDhhmmss
    std::string songPath;          // "category/song" as the folders are named (raw bytes)
    int32_t chartCode = 0;         // 9..16
    int32_t score = 0;
    int32_t rateHundredths = 0;    // achievement rate as shown, in hundredths of a per cent
    int32_t perfect = 0, great = 0, good = 0, poor = 0, miss = 0, maxCombo = 0;
    int32_t clear = 0;             // 1 reached the result screen, 0 the stage failed
    int32_t autoValue = 0;         // the AUTO setting of the play
};

// One line of the file, CR LF at its end. Tab-separated numbers, then the song's path with every
// byte outside printable ASCII (and "%") written as %XX, so the line is plain ASCII whatever the
// folder names hold.
std::string FormatPlayRecord(const PlayRecord& play);
// False for a line that is not one FormatPlayRecord writes (such lines are skipped).
bool ParsePlayRecord(std::string_view line, PlayRecord& out);
std::vector<PlayRecord> ParsePlayHistory(std::string_view text);

struct PlayHistory {
    std::string text;              // the file as it stands; a play is added to it
    std::vector<PlayRecord> plays; // in the order played
    // False when a file exists that could not be read whole: nothing is written over it then.
    bool writable = true;
};

// The history in the file (empty when there is none).
PlayHistory LoadPlayHistory(const std::string& path);
// Adds the play to the history and writes the file; false (the play kept in memory only) when the
// file cannot be written or was not readable.
bool AddPlay(PlayHistory& history, const PlayRecord& play, const std::string& path);

// What the result screen shows of a chart: how often it was played and the latest plays, newest first.
struct ChartPlays {
    int32_t playCount = 0;
    std::vector<PlayRecord> latest;
};
ChartPlays PlaysOfChart(const std::vector<PlayRecord>& plays, std::string_view songPath, int32_t chartCode,
                        size_t latestCount = 5);
// The stamp of each song's latest play, by song path.
std::unordered_map<std::string, int64_t> LastPlayedBySong(const std::vector<PlayRecord>& plays);

// The song path of the history: category and song folder.
std::string HistorySongPath(std::string_view categoryFolder, std::string_view songFolder);
