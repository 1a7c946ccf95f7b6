// The printable sheets drawn with OpenCV: the chart sheet of OUTPUT_MSCORE and the delay sheet of
// OUTPUT_DELAY_SCORE, each saved as one PNG file.
#pragma once

#include <string>
#include <vector>

#include "play/chart.h"

// The chart as loaded for this play (shuffled, before the reverse negation). Returns "" when the
// sheet was written, else the message to show instead.
std::string ExportChartImage(const ChartContext& chart, const std::string& outputPath);

// The chart sheet with the analysis drawn in (wailing windows, boosted heads, MaxScore). Releases
// the option list of every wailing note afterwards, written or not.
std::string ExportDelaySheet(const ChartContext& chart, std::vector<WailingRecord>& records,
                             const std::string& outputPath, double pixelsPerSecond, double overSec);
