// The data part of loading a classic chart: file, parse, RANDOM, music and offset. No SDL here.
#include "classic/classic_load.h"

#include <limits>
#include <new>

#include "lang/tr.h"
#include "play/chart_load.h"
#include "play/chart_parse.h"

namespace {

// The texts of a failed read that name the file, as the second player's field shows them: the
// classic screen shows its own chart's failures the same way.
constexpr int32_t kTextsNamingTheFile = 2;
// A classic chart is read whatever its size: its tables take a few bytes per note letter, and a
// long run of skipped characters costs nothing.
constexpr uint64_t kNoSizeLimit = std::numeric_limits<uint64_t>::max();
// Running out of memory while the chart's tables are laid out.
constexpr const char* kMessageNoMemory = TrMark("譜面データ読み込み時にメモリが確保できません。");

ClassicLoadResult Fail(std::string message) {
    ClassicLoadResult result;
    result.message = std::move(message);
    return result;
}

}  // namespace

ClassicLoadResult LoadClassicChartFile(const std::string& path, int32_t hiSpeedTenths, int32_t random,
                                       bool openPart, const ClassicRandom& draw, ClassicChart& chart) {
    chart = ClassicChart{};
    ChartFileText file;
    const ChartLoadResult read = ReadChartTextFile(path, kTextsNamingTheFile, file, {}, kNoSizeLimit);
    chart.startBpm = file.bpm;
    if (!read.ok) return Fail(read.message);
    try {
        const ClassicParseResult parsed =
            ParseClassicChartText(file.chartText, file.bpm, hiSpeedTenths, random == 1, draw, chart);
        if (parsed.error != kClassicParseOk) return Fail(ChartParseErrorMessage(parsed.error, 1));
        if (random == 2) RedrawClassicKindsSran(chart.kinds, draw);
        if (random == 3) RedrawClassicKindsHran(chart.kinds, openPart, draw);
    } catch (const std::bad_alloc&) {
        chart = ClassicChart{};
        return Fail(Tr(kMessageNoMemory));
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
    result.musicPath = FirstExistingFile(request.songFolder, {"music/main.wav", "music/main.mp3"});
    result.musicOffsetMs = ReadAdjustTimerFile(request.songFolder + "music/AdjustTimer.txt");
    return result;
}
