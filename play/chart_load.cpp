// The data part of loading a five-button chart: paths, chart file, parse, bar lines, shuffle, lane
// masks, and the song's music, movie and offset files. No SDL here.
#include "play/chart_load.h"

#include <algorithm>
#include <limits>
#include <new>

#include "kit/files.h"
#include "kit/text_encoding.h"
#include "play/chart_parse.h"

const std::array<const char*, kChartCodeCount> kChartStems = {
    "BscG3", "BscB3", "BscO3", "AdvG3", "AdvB3", "AdvO3", "ExtG3", "ExtB3", "ExtO3",
    "NovG5", "NovB5", "RegG5", "RegB5", "ExpG5", "ExpB5", "MstG5", "MstB5",
};

const char* const kMessageNoFileSuffix = "が存在しないか開けません。";
const char* const kMessageNoBpm = "ファイル内にBPMの表記がありません。";
const char* const kMessageNoChartText = "ファイル内に譜面データがありません";
const char* const kMessageTextBufferNotGrown = "譜面データ読み込み時にメモリが確保できません。";
const char* const kMessageNoteTableFailed = "NoteDataのメモリ領域確保に失敗";
const char* const kMessageBarLineTableFailed = "yBarLineのメモリ領域確保に失敗";
const char* const kMessageLaneMaskFailed = "NoteData2bitのメモリ領域確保に失敗";

namespace {

constexpr int kLineBufferBytes = 256;
constexpr int kSecondPlayerChartCode = 13;   // ExpG5

const char* const kParseErrorTexts[2][3] = {
    {"Error:データファイルの記述が正常に読み込めませんでした。(z○/○の形になっていません)",
     "Error:データファイルの記述が正常に読み込めませんでした。(q○の形になっていません)",
     "Error:データファイルの記述が正常に読み込めませんでした。([]の形が正しくありません)"},
    {"Error:2Pデータファイルの記述が正常に読み込めませんでした。(z○/○の形になっていません)",
     "Error:2Pデータファイルの記述が正常に読み込めませんでした。(q○の形になっていません)",
     "Error:2Pデータファイルの記述が正常に読み込めませんでした。([]の形が正しくありません)"},
};

// The first of the candidate files that exists, as it exists on disk; empty when none does.
std::string FirstExisting(const std::string& folder, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const std::string resolved = ResolvePath(folder + name);
        if (PathExists(resolved) && !IsFolder(resolved)) return resolved;
    }
    return {};
}

int32_t ReadOffsetFile(const std::string& path) {
    const int handle = FileRead_open(path.c_str());
    if (handle == 0) return 0;
    char buffer[kLineBufferBytes];
    const int length = KitFileGets(buffer, kLineBufferBytes, handle);
    KitFileClose(handle);
    return length < 0 ? 0 : ParseAdjustTimerLine(std::string(buffer, static_cast<size_t>(length)));
}

ChartLoadResult Fail(ChartLoadResult result, std::string message) {
    result.ok = false;
    result.message = std::move(message);
    return result;
}

}  // namespace

std::string ChartParseErrorMessage(int32_t error, int32_t player) {
    if (error < 1 || error > 3) return {};
    return kParseErrorTexts[player == 2 ? 1 : 0][error - 1];
}

std::string SongFolderPath(const std::string& categoryFolder, const std::string& songFolder) {
    return "data/" + categoryFolder + "/" + songFolder + "/";
}

std::string ChartFilePath(const std::string& songFolder, int32_t chartCode) {
    const int code = std::clamp(chartCode, 0, kChartCodeCount - 1);
    return songFolder + kChartStems[code] + ".dat";
}

int32_t ParseAdjustTimerLine(const std::string& line) {
    const bool negative = !line.empty() && line[0] == '-';
    int64_t value = 0;
    for (const char c : line) {
        if (c == '-') continue;
        value = value * 10 + (static_cast<unsigned char>(c) - '0');
        value = std::clamp<int64_t>(value, -(int64_t{1} << 40), int64_t{1} << 40);   // stays finite on junk
    }
    if (negative) value = -value;
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min() + 1, std::numeric_limits<int32_t>::max()));
}

ChartLoadResult LoadChartFile(const std::string& path, int32_t player, int32_t hiSpeedTenths, int32_t reverse,
                              ChartContext& chart, const ChartParsedHook& onParsed) {
    ChartLoadResult result;
    const bool second = player == 2;
    const std::string shownPath = FileNameToUtf8(path);
    const int handle = FileRead_open(path.c_str());
    if (handle == 0) return Fail(result, shownPath + kMessageNoFileSuffix + "\n");

    ChartFileText file;
    try {
        char buffer[kLineBufferBytes];
        while (!KitFileEof(handle)) {
            const int length = KitFileGets(buffer, kLineBufferBytes, handle);
            if (length < 0) break;
            AddChartFileLine(file, std::string_view(buffer, static_cast<size_t>(length)));
        }
    } catch (const std::bad_alloc&) {
        KitFileClose(handle);
        return Fail(result, kMessageTextBufferNotGrown);
    }
    KitFileClose(handle);
    chart.startBpm = file.bpm;
    if (file.bpm == 0) return Fail(result, second ? shownPath + kMessageNoBpm + "\n" : kMessageNoBpm);
    if (file.chartText.empty())
        return Fail(result, second ? shownPath + kMessageNoChartText + "\n" : kMessageNoChartText);

    ChartParseResult parsed;
    try {
        parsed = ParseChartText(file.chartText, file.bpm, hiSpeedTenths, !second, chart);
    } catch (const std::bad_alloc&) {
        return Fail(result, kMessageNoteTableFailed);
    }
    if (parsed.error != kChartParseOk) {
        result.parseError = parsed.error;
        return Fail(result, ChartParseErrorMessage(parsed.error, player));
    }
    file.chartText = std::string();   // the text is not needed once parsed

    if (!second && onParsed) onParsed(chart);

    try {
        chart.barLines = MakeBarLineTable(parsed.barLinePositions, reverse);
    } catch (const std::bad_alloc&) {
        return Fail(result, kMessageBarLineTableFailed);
    }
    result.ok = true;
    return result;
}

ChartLoadResult LoadChart(const ChartLoadRequest& request, ChartContext& chart, ShuffleRandom& rng,
                          const ChartParsedHook& onParsed) {
    const bool second = request.player == 2;
    chart = ChartContext{};
    chart.player = second ? 2 : 1;
    chart.categoryIndex = request.categoryIndex;
    chart.songIndex = request.songIndex;
    chart.chartCode = second ? kSecondPlayerChartCode : request.chartCode;
    chart.hiSpeedTenths = request.hiSpeedTenths;

    ChartLoadResult result = LoadChartFile(ChartFilePath(request.songFolder, chart.chartCode), chart.player,
                                           request.hiSpeedTenths, request.reverse, chart, onParsed);
    if (!result.ok) return result;
    if (!second) {
        result.musicPath = FirstExisting(request.songFolder, {"music/main.wav", "music/main.mp3", "music/main.ogg"});
        result.musicOffsetMs = ReadOffsetFile(request.songFolder + "music/AdjustTimer.txt");
        result.moviePath = FirstExisting(request.songFolder, {"movie/main.mpg", "movie/main.avi"});
        if (result.moviePath.empty()) result.moviePath = FirstExisting("", {"img/default.avi"});
        result.movieOffsetMs = ReadOffsetFile(request.songFolder + "movie/AdjustTimer.txt");
    }

    ShuffleLanes(chart, second ? 0 : request.random, request.reverse, rng);
    try {
        chart.laneMasks = MakeLaneMasks(chart.notes);
    } catch (const std::bad_alloc&) {
        return Fail(result, kMessageLaneMaskFailed);
    }
    return result;
}
