// The text of the delay report: its header, one section per group of wailings and one per
// wailing without group. UTF-8 with CR LF line ends; the writer turns it into Shift_JIS.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "play/chart.h"
#include "tools/analysis_rules.h"

constexpr const char* kReportStoppedText = "データ出力は強制終了されました。";

// Lines 1 to 5: counts, fund, the last note's value, the tolerance and the group table's legend.
std::string DelayReportHeader(int32_t noteCount, int32_t fund, int32_t lastNoteValue, double overSec);
// The legend of the wailings without group.
std::string DelayReportIsolatedHeader();
// "num= ..." with the group's total, then one line per member (its chosen option).
std::string DelayReportGroupSection(const std::vector<WailingEntry>& entries, const WailingGroup& group,
                                    int64_t total, const std::vector<WailingRecord>& records);
// "num=%d (%d)", then the options that are on time or marked.
std::string DelayReportIsolatedSection(const WailingEntry& entry, const std::vector<WailingRecord>& records);
