// Classic result numbers.
#include "classic/classic_result.h"

#include <algorithm>
#include <cmath>

namespace {

// Divided in double precision first, unlike the five-button panel's integer shares: 29 of 100
// gives 28 here.
int32_t CumulativeShare(int64_t part, int64_t total) {
    return static_cast<int32_t>(static_cast<double>(part) / static_cast<double>(total) * 100.0);
}

}  // namespace

std::string ClassicChartLabel(int32_t chartCode) {
    static const char* const kDifficulties[3] = {"BASIC", "ADVANCED", "EXTREME"};
    static const char* const kParts[3] = {"GUITAR", "BASS", "OPEN"};
    if (chartCode < 0 || chartCode > 8) return "";
    return std::string(kDifficulties[chartCode / 3]) + " / " + kParts[chartCode % 3];
}

ClassicResultNumbers ComputeClassicResult(const ClassicCounts& c) {
    ClassicResultNumbers r;
    const int64_t t = c.total();
    // A total of zero or less returns the default numbers and avoids dividing by zero below.
    if (t <= 0) return r;
    // The shares are cumulative percentages taken one from the next, so the five always sum to 100
    // despite truncation. For counts of 1 PERFECT, 1 GREAT and 1 GOOD: c1 33, c2 66, c3 100,
    // giving shares 33, 33, 34, 0, 0.
    const int32_t c1 = CumulativeShare(c.perfect, t);
    const int32_t c2 = CumulativeShare(int64_t{c.perfect} + c.great, t);
    const int32_t c3 = CumulativeShare(int64_t{c.perfect} + c.great + c.good, t);
    const int32_t c4 = CumulativeShare(int64_t{c.perfect} + c.great + c.good + c.poor, t);
    r.shares[0] = c1;
    r.shares[1] = c2 - c1;
    r.shares[2] = c3 - c2;
    r.shares[3] = c4 - c3;
    r.shares[4] = 100 - c4;
    r.comboShare = static_cast<int32_t>(int64_t{c.maxCombo} * 100 / t);
    const double td = static_cast<double>(t);
    r.skillRate = (0.8 * c.perfect / td + 0.2 * c.great / td + 0.2 * c.maxCombo / td) * 100.0;
    r.finalScore = c.score;
    // When every note is PERFECT (c1 is 100), the bonus is added once. It is added again when the
    // max combo equals the total, so a full-PERFECT full combo gets it twice.
    if (c1 == 100 && c2 == 100) r.finalScore += kClassicCompletionBonus;
    if (c.maxCombo == t) r.finalScore += kClassicCompletionBonus;
    const int32_t g = c2;
    // The rank follows the PERFECT plus GREAT share: 100 gives cell 0, 95..99 cell 1, and so on
    // down to cell 6 below 71.
    r.rankCell = g == 100 ? 0 : g >= 95 ? 1 : g >= 91 ? 2 : g >= 85 ? 3 : g >= 81 ? 4 : g >= 71 ? 5 : 6;
    return r;
}

std::string ClassicLeadSpaces(int64_t n, int w) {
    int spaces = w;
    // One space fewer per extra digit: with w 7, n 12345 has log10 4.09, which leaves 3 spaces. An
    // n of 0 or less keeps w, and the count is clamped to 0..10.
    if (n >= 1) spaces = w - static_cast<int>(std::log10(static_cast<double>(n)));
    return std::string(static_cast<size_t>(std::clamp(spaces, 0, 10)), ' ');
}
