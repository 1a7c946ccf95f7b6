// The data part of loading a five-button chart: paths, chart file, parse, bar lines, shuffle, lane
// masks, and the song's music, movie and offset files. No SDL here.
#include "play/chart_load.h"

#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>
#include <optional>
#include <vector>

#include "import/community_play.h"
#include "import/community_text.h"
#include "kit/files.h"
#include "kit/text_encoding.h"
#include "lang/tr.h"
#include "play/chart_parse.h"
#include "play/folder_charts.h"

// Indexed by ChartCode, so the order must follow the codes 0..16.
const std::array<const char*, kChartCodeCount> kChartStems = {
    "BscG3", "BscB3", "BscO3", "AdvG3", "AdvB3", "AdvO3", "ExtG3", "ExtB3", "ExtO3",
    "NovG5", "NovB5", "RegG5", "RegB5", "ExpG5", "ExpB5", "MstG5", "MstB5",
};

// Marked for translation here and translated with Tr where the message is built.
const char* const kMessageNoFileSuffix = TrMark("が存在しないか開けません。");
const char* const kMessageTooLargeSuffix = TrMark("は大きすぎて読み込めません。(譜面ファイルは1MBまでです)");
const char* const kMessageNoBpm = TrMark("ファイル内にBPMの表記がありません。");
const char* const kMessageNoChartText = TrMark("ファイル内に譜面データがありません");
const char* const kMessageCommunityTooLargeSuffix = TrMark("は大きすぎて読み込めません。(譜面ファイルは32MBまでです)");
const char* const kMessageCommunityUnreadableSuffix = TrMark("の譜面を読み込めません。");

namespace {

constexpr int kLineBufferBytes = 256;
// The automatic second field always reads this chart, whatever the player chose.
constexpr int kSecondPlayerChartCode = 13;   // ExpG5

// Rows are player 1 and player 2; columns are parse errors 1 to 3.
const char* const kParseErrorTexts[2][3] = {
    {TrMark("Error:データファイルの記述が正常に読み込めませんでした。(z○/○の形になっていません)"),
     TrMark("Error:データファイルの記述が正常に読み込めませんでした。(q○の形になっていません)"),
     TrMark("Error:データファイルの記述が正常に読み込めませんでした。([]の形が正しくありません)")},
    {TrMark("Error:2Pデータファイルの記述が正常に読み込めませんでした。(z○/○の形になっていません)"),
     TrMark("Error:2Pデータファイルの記述が正常に読み込めませんでした。(q○の形になっていません)"),
     TrMark("Error:2Pデータファイルの記述が正常に読み込めませんでした。([]の形が正しくありません)")},
};

// Failure texts per table, for player 1 and player 2, in the order of ChartTable. The second
// player has no timing records; both players share the bar-line table's text.
const char* const kTableTexts[][2] = {
    {TrMark("hDATAのメモリ領域確保に失敗"), TrMark("譜面データ読み込み時にメモリが確保できません。")},
    {TrMark("譜面データ読み込み時にメモリが確保できません。"), TrMark("譜面データ読み込み時にメモリが確保できません。")},
    {TrMark("yDataのメモリ領域確保に失敗"), TrMark("yData2Pのメモリ領域確保に失敗")},
    {TrMark("NoteDataのメモリ領域確保に失敗"), TrMark("NoteData2Pのメモリ領域確保に失敗")},
    {TrMark("yBarLineDmyのメモリ領域確保に失敗"), TrMark("yBarLineDmy2Pのメモリ領域確保に失敗")},
    {TrMark("Wdataのメモリ領域確保に失敗"), TrMark("Wdataのメモリ領域確保に失敗")},
    {TrMark("yBarLineのメモリ領域確保に失敗"), TrMark("yBarLineのメモリ領域確保に失敗")},
    {TrMark("NoteData2bitのメモリ領域確保に失敗"), TrMark("NoteData2bit2Pのメモリ領域確保に失敗")},
};

// Runs allocate(); false when the memory is not there (or the test hook fails this table).
template <typename Allocate>
bool TryAllocate(ChartTable which, const ChartTableFault& fault, Allocate&& allocate) {
    // The test hook is checked before any allocation, so a forced failure leaves the table
    // untouched.
    if (fault.active && fault.table == which) return false;
    try {
        allocate();
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

// Takes the result by value, so fields already set, such as the media paths, survive into the
// failure.
ChartLoadResult Fail(ChartLoadResult result, std::string message) {
    result.ok = false;
    result.message = std::move(message);
    return result;
}

// A community chart is laid out whole by the community rules; its only failure is the chart itself.
ChartLoadResult LayOutCommunityChart(const CommunityChartFile& file, int32_t player, int32_t hiSpeedTenths,
                                     int32_t reverse, ChartContext& chart, const ChartParsedHook& onParsed) {
    ChartLoadResult result;
    const CommunityChartSource source{file.chartBytes, static_cast<CommunityChartFormat>(file.format),
                                      file.songIniBytes};
    // Out-of-range chart codes are clamped into 9..16, both for the load and for the stem named in
    // the error: 3 becomes 9 and names "NovG5".
    const int32_t code = std::clamp(chart.chartCode, kFirstFiveButtonChart, kLastFiveButtonChart);
    CommunityChartLoad load;
    // Running out of memory becomes an ordinary load error instead of an exception reaching the
    // caller.
    try {
        load = LoadCommunityChart(source, code, hiSpeedTenths, reverse, player != 2, chart);
    } catch (const std::bad_alloc&) {
        load.ok = false;
        load.error = "out of memory";
    }
    if (!load.ok)
        return Fail(result, FileNameToUtf8(file.path) + Tr(kMessageCommunityUnreadableSuffix) + "(" + kChartStems[code] + ": " +
                                load.error + ")\n");
    result.musicOffsetMs = load.musicOffsetMs;
    // The parsed hook runs only for the first player, as on the native path.
    if (player != 2 && onParsed) onParsed(chart);
    result.ok = true;
    return result;
}

// A song folder that holds a community chart is played from that chart, also when an earlier
// conversion wrote charts of ours beside it: the community chart is the source, with its HOPOs.
bool IsCommunitySongFolder(const std::string& songFolder) {
    // Only files count; subfolders are skipped, and each file name goes to NoteChartFileName,
    // which marks the kinds of chart present.
    FolderCharts charts;
    for (const FolderEntry& entry : ListFolder(songFolder))
        if (!entry.isFolder) NoteChartFileName(entry.name, charts);
    return charts.community;
}

ChartLoadResult ReadCommunityChartFile(const std::string& songFolder, ChartFileText& file) {
    ChartLoadResult result;
    std::vector<std::string> names;
    for (const FolderEntry& entry : ListFolder(songFolder))
        if (!entry.isFolder) names.push_back(entry.name);
    CommunityChartFile& community = file.community;
    community.present = true;
    // ChooseCommunityChartFile picks one name from the listing; the path joins it to the folder,
    // which must end in a slash.
    community.path = songFolder + ChooseCommunityChartFile(names);
    community.format = static_cast<int32_t>(CommunityChartFormatOf(community.path));
    const std::string shownPath = FileNameToUtf8(community.path);
    const std::optional<uint64_t> size = FileSizeBytes(community.path);
    // A known size over the limit fails before any read; when the size is unknown, ReadWholeFile
    // still gets the same cap.
    if (size && *size > kCommunityChartFileMaxBytes) return Fail(result, shownPath + Tr(kMessageCommunityTooLargeSuffix) + "\n");
    std::optional<std::string> bytes = ReadWholeFile(community.path, kCommunityChartFileMaxBytes);
    if (!bytes) return Fail(result, shownPath + kMessageNoFileSuffix + "\n");
    community.chartBytes = std::move(*bytes);
    // song.ini is found case-insensitively among the files. Only the first match is read, and a
    // missing or unreadable one leaves its bytes empty without failing the load.
    for (const std::string& name : names) {
        if (LowerAsciiText(name) != "song.ini") continue;
        if (std::optional<std::string> ini = ReadWholeFile(songFolder + name, kSongIniMaxBytes)) community.songIniBytes = std::move(*ini);
        break;
    }
    result.ok = true;
    return result;
}

}  // namespace

std::string FirstExistingFile(const std::string& folder, std::initializer_list<const char*> names) {
    // Names are tried in order, so earlier ones win. A folder with a matching name is skipped, and
    // an empty string means none exists.
    for (const char* name : names) {
        const std::string resolved = ResolvePath(folder + name);
        if (PathExists(resolved) && !IsFolder(resolved)) return resolved;
    }
    return {};
}

int32_t ReadAdjustTimerFile(const std::string& path) {
    const int handle = FileRead_open(path.c_str());
    // A missing file, shown by handle 0, means no offset.
    if (handle == 0) return 0;
    char buffer[kLineBufferBytes];
    // Only the first line of the file is read.
    const int length = KitFileGets(buffer, kLineBufferBytes, handle);
    KitFileClose(handle);
    return length < 0 ? 0 : ParseAdjustTimerLine(std::string(buffer, static_cast<size_t>(length)));
}

std::string ChartTableFailureText(ChartTable table, int32_t player) {
    // The ChartTable value is the row, so the rows of kTableTexts must stay in the enum's order.
    return Tr(kTableTexts[static_cast<int>(table)][player == 2 ? 1 : 0]);
}

std::string ChartParseErrorMessage(int32_t error, int32_t player) {
    // Codes outside 1..3 give an empty message.
    if (error < 1 || error > 3) return {};
    return Tr(kParseErrorTexts[player == 2 ? 1 : 0][error - 1]);
}

std::string SongFolderPath(const std::string& categoryFolder, const std::string& songFolder) {
    return "data/" + categoryFolder + "/" + songFolder + "/";
}

std::string ChartFilePath(const std::string& songFolder, int32_t chartCode) {
    // Out-of-range codes are clamped: 20 gives "MstB5.dat" and -1 gives "BscG3.dat".
    const int code = std::clamp(chartCode, 0, kChartCodeCount - 1);
    return songFolder + kChartStems[code] + ".dat";
}

int32_t ParseAdjustTimerLine(const std::string& line) {
    // Only a leading minus makes the value negative. Minus signs anywhere are skipped while the
    // digits accumulate, so "-120" reads as 120 and ends as -120.
    const bool negative = !line.empty() && line[0] == '-';
    int64_t value = 0;
    for (const char c : line) {
        if (c == '-') continue;
        value = value * 10 + (static_cast<unsigned char>(c) - '0');
        // Clamping at every step keeps value * 10 inside int64 for any line length.
        value = std::clamp<int64_t>(value, -(int64_t{1} << 40), int64_t{1} << 40);   // stays finite on junk
    }
    if (negative) value = -value;
    // The result range is symmetric, -2147483647 to 2147483647.
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min() + 1, std::numeric_limits<int32_t>::max()));
}

ChartLoadResult ReadChartTextFile(const std::string& path, int32_t player, ChartFileText& file,
                                  const ChartTableFault& fault, uint64_t maxBytes) {
    ChartLoadResult result;
    const bool second = player == 2;
    const std::string shownPath = FileNameToUtf8(path);
    // The output is reset first, so a failure returns a ChartFileText holding only what was read
    // before it, such as the bpm.
    file = ChartFileText{};
    const std::optional<uint64_t> size = FileSizeBytes(path);
    // Only a known size is checked; if FileSizeBytes gives nothing, reading goes on.
    if (size && *size > maxBytes) return Fail(result, shownPath + Tr(kMessageTooLargeSuffix) + "\n");
    const int handle = FileRead_open(path.c_str());
    if (handle == 0) return Fail(result, shownPath + Tr(kMessageNoFileSuffix) + "\n");

    // The chart-text buffer is allocated once, for the whole file, when the "note" line is found;
    // it never needs more (the text keeps at most every byte of the file).
    bool textAllocated = false;
    bool grown = true;
    try {
        char buffer[kLineBufferBytes];
        while (!KitFileEof(handle)) {
            const int length = KitFileGets(buffer, kLineBufferBytes, handle);
            if (length < 0) break;
            // Test hook: once the text buffer exists, the growth fault throws here as a real
            // allocation failure would.
            if (textAllocated && fault.active && fault.table == ChartTable::kChartTextGrowth) throw std::bad_alloc();
            AddChartFileLine(file, std::string_view(buffer, static_cast<size_t>(length)));
            if (file.noteFound && !textAllocated) {
                textAllocated = true;
                // When the size is unknown, nothing is reserved and the text grows as lines are
                // added.
                if (!TryAllocate(ChartTable::kChartText, fault, [&] { file.chartText.reserve(size.value_or(0)); })) {
                    // The handle is closed here because this return bypasses the close after the
                    // loop.
                    KitFileClose(handle);
                    return Fail(result, ChartTableFailureText(ChartTable::kChartText, player));
                }
            }
        }
    } catch (const std::bad_alloc&) {
        // Any allocation failure while adding lines is reported as the growth failure, after the
        // file is closed.
        grown = false;
    }
    KitFileClose(handle);
    if (!grown) return Fail(result, ChartTableFailureText(ChartTable::kChartTextGrowth, player));
    // The second player's messages carry the file's name and a line feed; the first player's are
    // the bare text.
    if (file.bpm == 0) return Fail(result, second ? shownPath + Tr(kMessageNoBpm) + "\n" : Tr(kMessageNoBpm));
    if (file.chartText.empty())
        return Fail(result, second ? shownPath + Tr(kMessageNoChartText) + "\n" : Tr(kMessageNoChartText));
    result.ok = true;
    return result;
}

ChartLoadResult ParseChartFileText(const ChartFileText& file, int32_t player, int32_t hiSpeedTenths, int32_t reverse,
                                   ChartContext& chart, const ChartParsedHook& onParsed, const ChartTableFault& fault) {
    // Community charts skip the native tables and the bar-line step; the community layout fills
    // the chart itself.
    if (file.community.present) return LayOutCommunityChart(file.community, player, hiSpeedTenths, reverse, chart, onParsed);
    ChartLoadResult result;
    const bool second = player == 2;
    // The bpm is stored before any table can fail, so a failed load still reports it.
    chart.startBpm = file.bpm;
    auto tableFailed = [&](ChartTable table) { return Fail(result, ChartTableFailureText(table, player)); };

    // The tables in the order the player's messages name them; the note tables never grow.
    const size_t capacity = ChartNoteBound(file.chartText);
    std::vector<double> barLinePositions;
    if (!TryAllocate(ChartTable::kNotePositions, fault, [&] { chart.notePositions.reserve(capacity); }))
        return tableFailed(ChartTable::kNotePositions);
    if (!TryAllocate(ChartTable::kNoteTable, fault, [&] { chart.notes.reserve(capacity); }))
        return tableFailed(ChartTable::kNoteTable);
    if (!TryAllocate(ChartTable::kBarLinePositions, fault, [&] { barLinePositions.reserve(capacity + 2); }))
        return tableFailed(ChartTable::kBarLinePositions);
    // Only the first player gets timing records; the second player's record table stays empty.
    if (!second && !TryAllocate(ChartTable::kTimingRecords, fault, [&] { chart.wailingRecords.reserve(capacity); }))
        return tableFailed(ChartTable::kTimingRecords);

    ChartParseResult parsed;
    try {
        parsed = ParseChartText(file.chartText, file.bpm, hiSpeedTenths, !second, chart, std::move(barLinePositions));
    } catch (const std::bad_alloc&) {
        return tableFailed(ChartTable::kBarLinePositions);   // the only table that grows while parsing
    }
    if (parsed.error != kChartParseOk) {
        // The error code travels with the message in parseError.
        result.parseError = parsed.error;
        return Fail(result, ChartParseErrorMessage(parsed.error, player));
    }

    // The hook sees the parsed chart before the bar-line table is built, and only for the first
    // player.
    if (!second && onParsed) onParsed(chart);

    if (!TryAllocate(ChartTable::kBarLineTable, fault,
                     [&] { chart.barLines = MakeBarLineTable(parsed.barLinePositions, reverse); }))
        return tableFailed(ChartTable::kBarLineTable);
    result.ok = true;
    return result;
}

ChartLoadResult LoadChartFile(const std::string& path, int32_t player, int32_t hiSpeedTenths, int32_t reverse,
                              ChartContext& chart, const ChartParsedHook& onParsed) {
    ChartFileText file;
    const ChartLoadResult read = ReadChartTextFile(path, player, file);
    if (!read.ok) {
        // The bpm read so far is copied into the chart, so a report such as --chart-info shows it
        // even though the load failed.
        chart.startBpm = file.bpm;
        return read;
    }
    return ParseChartFileText(file, player, hiSpeedTenths, reverse, chart, onParsed);
}

ChartLoadResult ReadChartForPlay(const ChartLoadRequest& request, ChartFileText& file, const ChartTableFault& fault) {
    // The community check comes first and ignores the player, so both fields of a community folder
    // read its community chart.
    if (IsCommunitySongFolder(request.songFolder)) {
        file = ChartFileText{};
        return ReadCommunityChartFile(request.songFolder, file);
    }
    // Any player value other than 2 counts as player 1, and player 2 always reads the
    // second-player chart file.
    const int32_t player = request.player == 2 ? 2 : 1;
    const int32_t chartCode = player == 2 ? kSecondPlayerChartCode : request.chartCode;
    return ReadChartTextFile(ChartFilePath(request.songFolder, chartCode), player, file, fault);
}

ChartLoadResult FinishChartLoad(const ChartLoadRequest& request, const ChartFileText& file, ChartContext& chart,
                                ShuffleRandom& rng, const ChartParsedHook& onParsed, const ChartTableFault& fault) {
    const bool second = request.player == 2;
    // The chart is reset, so nothing from an earlier song remains; the identity fields are set
    // before parsing.
    chart = ChartContext{};
    chart.player = second ? 2 : 1;
    chart.categoryIndex = request.categoryIndex;
    chart.songIndex = request.songIndex;
    chart.chartCode = second ? kSecondPlayerChartCode : request.chartCode;
    chart.hiSpeedTenths = request.hiSpeedTenths;

    ChartLoadResult result;
    // Music, movie and their offsets are looked up only for the first player.
    if (!second) {
        result.musicPath = FirstExistingFile(request.songFolder, {"music/main.wav", "music/main.mp3", "music/main.ogg"});
        // A missing AdjustTimer.txt reads as 0 here. For a community song, the later PathExists
        // check tells a missing file apart from a saved 0.
        result.musicOffsetMs = ReadAdjustTimerFile(request.songFolder + "music/AdjustTimer.txt");
        result.moviePath = FirstExistingFile(request.songFolder, {"movie/main.mpg", "movie/main.avi"});
        // When the song has no movie, a default one is looked up relative to the working folder.
        if (result.moviePath.empty()) result.moviePath = FirstExistingFile("", {"img/default.avi"});
        result.movieOffsetMs = ReadAdjustTimerFile(request.songFolder + "movie/AdjustTimer.txt");
    }
    const ChartLoadResult parsed =
        ParseChartFileText(file, chart.player, request.hiSpeedTenths, request.reverse, chart, onParsed, fault);
    if (!parsed.ok) {
        result.parseError = parsed.parseError;
        return Fail(result, parsed.message);
    }
    // A community song's music offset comes from its song.ini or chart, unless the ADJUST mode
    // saved one for it.
    if (!second && file.community.present && !PathExists(ResolvePath(request.songFolder + "music/AdjustTimer.txt")))
        result.musicOffsetMs = parsed.musicOffsetMs;

    // The second field is never shuffled, because its RANDOM setting is forced to 0.
    ShuffleLanes(chart, second ? 0 : request.random, request.reverse, rng);
    // A failure here still returns the media paths already found.
    if (!TryAllocate(ChartTable::kLaneMasks, fault, [&] { chart.laneMasks = MakeLaneMasks(chart.notes); }))
        return Fail(result, ChartTableFailureText(ChartTable::kLaneMasks, chart.player));
    result.ok = true;
    return result;
}

ChartLoadResult LoadChart(const ChartLoadRequest& request, ChartContext& chart, ShuffleRandom& rng,
                          const ChartParsedHook& onParsed, const ChartTableFault& fault) {
    ChartFileText file;
    const ChartLoadResult read = ReadChartForPlay(request, file, fault);
    if (!read.ok) {
        // A failed read leaves a fresh chart holding only the bpm read so far, and FinishChartLoad
        // is not reached.
        chart = ChartContext{};
        chart.startBpm = file.bpm;
        return read;
    }
    return FinishChartLoad(request, file, chart, rng, onParsed, fault);
}
