// Shared by the play screens' tests: a demo chart parsed as the play screen parses it, and the
// pause line a run prints.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "play/chart.h"
#include "play/chart_parse.h"
#include "tests/screens/screen_harness.h"

// The chart's notes with their lane masks and bar lines, at the given hi-speed.
inline ChartContext ParseChartFile(const std::string& path, int32_t hiSpeedTenths) {
    ChartContext chart;
    const ChartFileText file = ReadChartFileText(screen_harness::ReadText(path));
    const ChartParseResult parsed = ParseChartText(file.chartText, file.bpm, hiSpeedTenths, false, chart);
    EXPECT_EQ(parsed.error, 0) << path;
    chart.laneMasks = MakeLaneMasks(chart.notes);
    chart.barLines = MakeBarLineTable(parsed.barLinePositions, 0);
    return chart;
}

// "pause: at clock C frame F", the first a run printed; -1 for both when none.
struct PauseLine {
    long clockMs = -1;
    long frame = -1;
};
inline PauseLine FirstPause(const std::string& output) {
    PauseLine p;
    const size_t at = output.find("pause: at clock ");
    if (at != std::string::npos) std::sscanf(output.c_str() + at, "pause: at clock %ld frame %ld", &p.clockMs, &p.frame);
    return p;
}
