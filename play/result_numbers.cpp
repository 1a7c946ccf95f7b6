// Result panel arithmetic.
#include "play/result_numbers.h"

#include <cmath>

// Each share is the difference of two truncated cumulative percentages, so the five always add up
// to 100. Example: 1 PERFECT, 1 GREAT, 1 GOOD of 3 gives cumulatives 33, 66 and 100, so the shares
// are {33, 33, 34, 0, 0}.
ResultNumbers ComputeResultNumbers(const ResultCounts& c, int32_t autoValue, int32_t mspeed) {
    ResultNumbers r;
    r.total = c.total();
    if (r.total <= 0) return r;
    const int64_t total = r.total;
    const int32_t p = static_cast<int32_t>(100LL * c.perfect / total);
    const int32_t c2 = static_cast<int32_t>(100LL * (c.perfect + c.great) / total);
    const int32_t c3 = static_cast<int32_t>(100LL * (c.perfect + c.great + c.good) / total);
    const int32_t c4 = static_cast<int32_t>(100LL * (c.perfect + c.great + c.good + c.poor) / total);
    r.percent = {p, c2 - p, c3 - c2, c4 - c3, 100 - c4};
    r.comboPercent = static_cast<int32_t>(100LL * c.maxCombo / total);
    r.score = c.score;
    // An all-PERFECT play and a full combo each add 15000 on their own.
    if (c.perfect == r.total) r.score += 15000;
    r.fullCombo = r.total == c.maxCombo;
    if (r.fullCombo) {
        r.score += 15000;
        r.storeFullCombo = autoValue == 0 || autoValue == 4;
    }
    const double t = static_cast<double>(r.total);
    // Only PERFECT, GREAT and the longest combo count. An all-PERFECT full combo gives 85 + 15 =
    // 100.
    r.rawRate = (c.perfect / t * 0.85 + c.great / t * 0.25 + c.maxCombo / t * 0.15) * 100;
    // AUTO 3 or MSPEED below 100 stores 0, and AUTO 1 or 2 halves the rate. The rank picture is
    // still taken from the unreduced rate.
    if (autoValue == 3 || mspeed < 100) {
        r.rate = 0.0;
    } else if (autoValue == 1 || autoValue == 2) {
        r.rate = r.rawRate / 2;
    } else {
        r.rate = r.rawRate;
    }
    r.rankPicture = RankPictureFor(r.rawRate);
    return r;
}

int32_t RankPictureFor(double rawRate) {
    if (rawRate >= 95) return 0;
    if (rawRate >= 80) return 1;
    if (rawRate >= 73) return 2;
    if (rawRate >= 63) return 3;
    if (rawRate >= 53) return 4;
    if (rawRate >= 45) return 5;
    return 6;
}

// digits counts the digits after the first. Example: zeroWidth 6 and value 1234 give 3 digits and
// 3 spaces. A value of 0 or below takes the full zeroWidth.
int32_t LeadingSpaces(int64_t value, int32_t zeroWidth) {
    if (value <= 0) return zeroWidth;
    int32_t digits = 0;
    for (int64_t v = value; v >= 10; v /= 10) ++digits;
    const int32_t spaces = zeroWidth - digits;
    return spaces < 0 ? 0 : spaces;
}

int32_t RateLeadingSpaces(double rate) {
    if (rate <= 0) return 2;
    // Truncation goes toward zero: rate 12.5 gives 1 space, and 0.5 gives 2. The result is kept
    // within 0..10.
    const int32_t spaces = 2 - static_cast<int32_t>(std::log10(rate));
    return spaces < 0 ? 0 : (spaces > 10 ? 10 : spaces);
}

int32_t ResultBarWidth(int32_t counter, double rate) {
    // Example: rate 62.7. At counter 40 the width is 80. At counter 62 the rate is above the
    // counter, so the width is floor(124.5) = 124.
    const double s = rate > counter ? counter : rate;
    return s <= 0 ? 0 : static_cast<int32_t>(std::floor(2 * s + 0.5));
}

int32_t NewRateBarWidth(int32_t counter, double rate) {
    // For the same rate 62.7 at counter 62, trunc(62.7) is not above 62, so the real rate is used:
    // floor(125.9) = 125.
    const double s = static_cast<int32_t>(rate) > counter ? counter : rate;
    return s <= 0 ? 0 : static_cast<int32_t>(std::floor(2 * s + 0.5));
}
