// The chart tool for chart authors: PlektoraVX --chart-info FILE [--speed TENTHS] parses one
// five-button chart without a window and prints what the game would load, as JSON.
#pragma once

#include <string>

#include "play/chart.h"
#include "play/chart_load.h"
#include "library/song_library.h"

// A JSON string literal of text (quotes and control characters escaped).
std::string JsonString(const std::string& text);

// The JSON text (UTF-8, one line, ending in a line feed) for a chart as LoadChartFile left it.
std::string FormatChartInfo(const ChartContext& chart, const ChartLoadResult& load, const RadarValues& radar);

// Parses file at speedTenths, prints the JSON on standard output; returns 0 when the chart parsed,
// 1 when it did not.
int RunChartInfo(const std::string& file, int speedTenths);
