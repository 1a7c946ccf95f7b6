// The numbers of the classic result: shares built from truncated cumulative shares, the combo
// share, the skill rate, the two completion bonuses, the rank cell and the lead spaces that align
// the counts. Plain functions. No SDL here.
#pragma once

#include <cstdint>
#include <string>

#include "play/result_numbers.h"

using ClassicCounts = PlayCounts<int64_t>;

constexpr int64_t kClassicCompletionBonus = 886000;

struct ClassicResultNumbers {
    int32_t shares[5] = {0, 0, 0, 0, 0};   // per cent: PERFECT GREAT GOOD POOR MISS, adding up to 100
    int32_t comboShare = 0;
    double skillRate = 0.0;
    int64_t finalScore = 0;                 // the score with its bonuses
    int32_t rankCell = 6;                   // 0 best .. 6
};
// counts.total() must be above 0.
ClassicResultNumbers ComputeClassicResult(const ClassicCounts& counts);

// The chart as the result names it: difficulty and part, "EXTREME / OPEN" for code 8.
std::string ClassicChartLabel(int32_t chartCode);

// Spaces before n in a field of w + 1 digits: w - trunc(log10 n), w for 0, never below 0.
std::string ClassicLeadSpaces(int64_t n, int w);
