// libFuzzer target: a chart file of any bytes through the header reader, the parser, the bar-line
// table, each lane shuffle and the statistics. Nothing may crash, hang or grow without bound.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "library/chart_statistics.h"
#include "play/chart_parse.h"
#include "play/lane_shuffle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int32_t hiSpeed = 1 + data[0] % 100;    // SPEED 0.1 ... 10.0
    const int32_t random = data[1] % 6;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);
    const ChartFileText file = ReadChartFileText(bytes);
    ChartContext chart;
    const ChartParseResult parsed = ParseChartText(file.chartText, file.bpm > 0 ? file.bpm : 120, hiSpeed, true, chart);
    if (parsed.error != kChartParseOk) return 0;
    chart.barLines = MakeBarLineTable(parsed.barLinePositions, random & 1);
    ComputeRadarValues(chart.notePositions, chart.notes, hiSpeed);
    ShuffleRandom rng(size);
    ShuffleLanes(chart, random, random & 1, rng);
    MakeLaneMasks(chart.notes);
    return 0;
}
