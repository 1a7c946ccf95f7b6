// The data part of loading a classic chart: file, parse, RANDOM, music and offset. No SDL here.
#include "classic/classic_load.h"

#include <new>

#include "kit/files.h"
#include "kit/text_encoding.h"
#include "play/chart_load.h"
#include "play/chart_parse.h"

namespace {

constexpr int kLineBufferBytes = 256;
// Running out of memory while the chart text grows, or while its tables are laid out.
constexpr const char* kMessageTextNotGrown = "譜面データ読み込み時にメモリが確保できません。";

ClassicLoadResult Fail(std::string message) {
    ClassicLoadResult result;
    result.message = std::move(message);
    return result;
}

std::string ExistingFile(const std::string& path) {
    const std::string resolved = ResolvePath(path);
    return PathExists(resolved) && !IsFolder(resolved) ? resolved : std::string();
}

int32_t ReadOffsetFile(const std::string& path) {
    const int handle = FileRead_open(path.c_str());
    if (handle == 0) return 0;
    char buffer[kLineBufferBytes];
    const int length = KitFileGets(buffer, kLineBufferBytes, handle);
    KitFileClose(handle);
    return length < 0 ? 0 : ParseAdjustTimerLine(std::string(buffer, static_cast<size_t>(length)));
}

}  // namespace

ClassicLoadResult LoadClassicChartFile(const std::string& path, int32_t hiSpeedTenths, int32_t random,
                                       bool openPart, const ClassicRandom& draw, ClassicChart& chart) {
    chart = ClassicChart{};
    const std::string shownPath = FileNameToUtf8(path);
    const int handle = FileRead_open(path.c_str());
    if (handle == 0) return Fail(shownPath + kMessageNoFileSuffix + "\n");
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
        return Fail(kMessageTextNotGrown);
    }
    KitFileClose(handle);
    chart.startBpm = file.bpm;
    if (file.bpm == 0) return Fail(shownPath + kMessageNoBpm + "\n");
    if (file.chartText.empty()) return Fail(shownPath + kMessageNoChartText + "\n");
    try {
        const ClassicParseResult parsed =
            ParseClassicChartText(file.chartText, file.bpm, hiSpeedTenths, random == 1, draw, chart);
        if (parsed.error != kClassicParseOk) return Fail(ChartParseErrorMessage(parsed.error, 1));
        if (random == 2) RedrawClassicKindsSran(chart.kinds, draw);
        if (random == 3) RedrawClassicKindsHran(chart.kinds, openPart, draw);
    } catch (const std::bad_alloc&) {
        chart = ClassicChart{};
        return Fail(kMessageTextNotGrown);
    }
    ClassicLoadResult result;
    result.ok = true;
    return result;
}

ClassicLoadResult LoadClassicChart(const ClassicLoadRequest& request, const ClassicRandom& draw, ClassicChart& chart) {
    const bool openPart = ClassicPart(request.chartCode) == 2;
    ClassicLoadResult result = LoadClassicChartFile(ChartFilePath(request.songFolder, request.chartCode),
                                                    request.hiSpeedTenths, request.random, openPart, draw, chart);
    if (!result.ok) return result;
    // The classic screen reads only these two music files.
    result.musicPath = ExistingFile(request.songFolder + "music/main.wav");
    if (result.musicPath.empty()) result.musicPath = ExistingFile(request.songFolder + "music/main.mp3");
    result.musicOffsetMs = ReadOffsetFile(request.songFolder + "music/AdjustTimer.txt");
    return result;
}
