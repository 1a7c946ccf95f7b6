// The six chart statistics (radar values) measured on the first play of a chart, and the cache
// file (".info") that keeps them with the song texts and the chart level. No SDL here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/song_library.h"
#include "play/chart.h"

// radar0..radar5 of a parsed chart (positions at hiSpeedTenths, lanes as loaded). Charts with
// fewer than two notes give all zeros; a value whose divisor would be 0 stays 0.
RadarValues ComputeRadarValues(const std::vector<int32_t>& positions, const std::vector<NoteRecord>& notes,
                               int32_t hiSpeedTenths);

// Measures the chart of chart.categoryIndex / songIndex / chartCode when its radar0 in the library
// is 0: stores the six values and writes the cache file under root. Returns 1 (nothing done) when
// radar0 is already set or the chart is not in the library, else 0. A cache file that cannot be
// written leaves the old one; the values stay in the library.
int UpdateChartStatistics(SongLibrary& library, const ChartContext& chart, const std::string& root = "");

// The twelve lines of a chart's cache file (Shift_JIS, CR LF line ends).
std::string FormatInfoFile(const SongEntry& song, int chartCode);
// Creates or replaces data/<category>/<song>/<stem>.info under root from the library.
bool WriteInfoFile(const SongLibrary& library, int categoryIndex, int songIndex, int chartCode,
                   const std::string& root = "");
