// The song library found under data/ at start-up: categories, songs, levels, chart statistics,
// records and skill. Plain records; the scan (library/song_scan.h) fills them, the screens read
// them, the statistics and the record writer change single fields. Texts are UTF-8 here (the
// files hold Shift_JIS); folder names are kept as raw bytes for building paths. No SDL here.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr int kLibraryChartCodes = 17;      // ChartCode 0..16
constexpr int kFiveButtonChartCount = 8;    // ChartCode 9..16
constexpr int kRadarValueCount = 6;

// radar0..radar5: "平均密度", "危険", "オルタ", "スライド", "技術", "最密".
struct RadarValues {
    std::array<int32_t, kRadarValueCount> values{};
};

// Achievement rate in hundredths of a per cent and the full-combo flag; both -1 when the chart has
// no record file.
struct ChartRecord {
    int32_t rate = 0;
    int32_t fullCombo = 0;
    // A community chart's record names the chart it was made on (a hash of the chart file); true
    // when that is not the chart the folder holds now (the author has updated it). The record stays.
    bool olderChart = false;
};

struct SkillEntry {
    int32_t best = 0;        // hundredths of a skill point; 0 when no chart gives a positive value
    int32_t bestChart = 0;   // ChartCode 9..16 of best, 0 when best is 0
    int32_t rank = 0;        // position from 0 in its list (new or old)
    int32_t old = 0;         // 1 when the category is not the NewVer category
};

struct SongEntry {
    // Raw bytes as the file system holds them (for paths). For a community song folder kept in a
    // tree (Artist/Album/Song) the path below the category, with "/" between the folders.
    std::string folderName;
    // A community song folder (notes.chart or notes.mid, song.ini, stems), read as it is: its charts
    // are read from the community chart, its levels and texts from song.ini, kept in .info caches.
    bool community = false;
    // Where the song's records, caches and AdjustTimer.txt are kept, below data/ and ending in "/".
    // Empty: in the song folder itself. A community folder the game must not write into (a link on
    // the way, or a folder it cannot write) keeps them in data/.records/CATEGORY/SONG/ instead.
    std::string recordFolder;
    std::string chartFile;       // community: the chart file's name in the folder
    std::string chartHash;       // community: hash of the chart file's bytes (16 hex digits)
    std::string title;           // UTF-8 (display); defaults to the folder name
    std::string reading;         // UTF-8; defaults to the folder name
    std::string artist;
    std::string designer;
    std::string comment;
    std::string bpmText;         // free form
    std::array<RadarValues, kFiveButtonChartCount> radar{};   // ChartCode 9..16
    // Indexed by ChartCode. Five-button levels in hundredths; 0 = no chart. Slot 0 is -1 when the
    // song has no classic chart, slot 9 is -1 when it has no five-button chart.
    std::array<int32_t, kLibraryChartCodes> levels{};
    std::array<ChartRecord, kLibraryChartCodes> records{};         // player 1
    std::array<ChartRecord, kLibraryChartCodes> recordsSecond{};   // player 2 (read, never written)
    SkillEntry skill;
};

struct SongCategory {
    std::string folderName;      // raw bytes
    std::string name;            // UTF-8 display name of the folder
    std::vector<SongEntry> songs;
};

struct SongLibrary {
    std::vector<SongCategory> categories;
    int32_t TotalSkill = 0;      // hundredths of a skill point
};

inline RadarValues& RadarOf(SongEntry& song, int chartCode) { return song.radar[chartCode - 9]; }
inline const RadarValues& RadarOf(const SongEntry& song, int chartCode) { return song.radar[chartCode - 9]; }
// Five-button songs have slot 9 != -1; classic songs slot 0 != -1.
inline bool HasFiveButtonCharts(const SongEntry& song) { return song.levels[9] != -1; }
inline bool HasClassicCharts(const SongEntry& song) { return song.levels[0] != -1; }
// The song's folder and the folder of its records and caches, below data/, ending in "/".
inline std::string SongPathBelowData(const SongCategory& category, const SongEntry& song) {
    return category.folderName + "/" + song.folderName + "/";
}
inline std::string RecordPathBelowData(const SongCategory& category, const SongEntry& song) {
    return song.recordFolder.empty() ? SongPathBelowData(category, song) : song.recordFolder;
}
