// The two chart exports that PLAYMODE 3 and 4 run after the play screen's fade-in instead of play:
// the chart sheet, and the delay report with its sheet. Each shows where it wrote its files, then
// waits for a key.
#pragma once

#include <cstdint>
#include <string>

#include "play/chart.h"
#include "tools/analysis_rules.h"

struct ExportTarget {
    std::string categoryFolder;  // folder names as the file system holds them
    std::string songFolder;
    int32_t chartCode = 9;
    int32_t hiSpeedTenths = 10;
};

// "output_img/<category>/<song>_<stem>.png"
std::string ChartSheetPath(const ExportTarget& target);
// "delay_output_img/<song>/<song>_delay_<stem>.txt" and "delay_output_img/<song>/<song>_<stem>.png"
std::string DelayReportPath(const ExportTarget& target);
std::string DelaySheetPath(const ExportTarget& target);

// OUTPUT_MSCORE.
void RunChartSheetExport(const ChartContext& chart, const ExportTarget& target);
// OUTPUT_DELAY_SCORE: the analysis (with its progress screen), then the sheet unless stopped.
void RunDelaySheetExport(ChartContext& chart, const ExportTarget& target, const AnalysisSettings& settings);
