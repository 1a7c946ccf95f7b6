// The practice set-up over the song select: speed, passage, loop and count-in for one chart, with
// the choices kept per chart for the run. Its frame loop draws over the song select's last frame.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>

#include "practice/practice_rules.h"

// The last set-up of every chart practised in this run, and the one chosen to play now.
struct PracticeChoices {
    std::map<std::tuple<int, int, int>, PracticeSetup> byChart;   // category, song, ChartCode
    PracticeSetup chosen;
};

// What the set-up shows of the chart: its bar lines and their times.
struct PracticeChartView {
    bool ok = false;
    ChartContext chart;
    ScrollGeometry geometry;
};
PracticeChartView LoadPracticeChartView(const std::string& songFolder, int32_t chartCode);

// The rows of the set-up, in order.
enum PracticeRow { kRowSpeed, kRowFirstBar, kRowLastBar, kRowLoop, kRowCountIn, kRowStart, kPracticeRowCount };

// One row's value moved by one step left (-1) or right (+1), bars kept in the chart and in order.
void StepPracticeRow(PracticeSetup& setup, PracticeRow row, int32_t direction, int32_t barCount);

// Runs the set-up over `backdrop` (a 640 x 480 image of the song select). True: play with
// choices.chosen; false: the player went back (Esc). The choice is stored for the chart either way.
bool RunPracticeSetup(PracticeChoices& choices, int categoryIndex, int songIndex, int chartCode,
                      const std::string& songFolder, const std::string& titleUtf8, int backdrop);
