// The delay analysis as the play screen runs it: the progress screen while the groups of wailings
// are searched, Esc to stop, and the report file.
#pragma once

#include <string>
#include <vector>

#include "play/chart.h"
#include "tools/analysis_rules.h"

enum class DelayReportEnd { kFinished, kStopped, kNotWritten };

// Analyses the chart's timing records (values, boost flags and option lists are left in them for
// the delay sheet) and writes the report to path (Shift_JIS, CR LF). kStopped when the player held
// Esc at a progress redraw (the report then ends with the stop line); kNotWritten when the report
// file could not be written.
DelayReportEnd WriteDelayReport(const std::string& path, std::vector<WailingRecord>& records,
                                const AnalysisSettings& settings);
