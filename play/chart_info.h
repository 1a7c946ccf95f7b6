// The chart tool for chart authors: PlektoraVX --chart-info FILE [--speed TENTHS] parses one
// five-button chart without a window and prints what the game would load, as JSON;
// --chart-info SONGFOLDER --stem STEM does the same for a song folder's chart, community ones too.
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
// --chart-info SONGFOLDER --stem STEM: the chart of a song folder loaded exactly as play loads it
// (a community folder's chart by the community rules, else STEM.dat), without the lane shuffle.
int RunSongChartInfo(const std::string& songFolder, int chartCode, int speedTenths);
