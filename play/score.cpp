// Score, window and gauge arithmetic; integer divisions truncate as the game always has.
#include "play/score.h"

#include <algorithm>

// From 50 notes: n = 100 gives A = trunc(20000 / 75.5) = 264, finalValue = 1000000 - 264 * 745 * 5
// = 16600, GREAT unit 132 and GOOD unit 52. Below 50, A is 1000000 divided by the triangular
// number n(n+1)/2.
ScoreUnits MakeScoreUnits(int32_t noteCount) {
    ScoreUnits u;
    const int64_t n = noteCount;
    if (n <= 0) return u;
    if (n >= 50) {
        u.perfectUnit = static_cast<int64_t>(20000.0 / (static_cast<double>(n) - 24.5));
        u.finalValue = 1000000 - u.perfectUnit * (10 * n - 255) * 5;
    } else {
        u.perfectUnit = 1000000 / (n * (n + 1) / 2);
        u.finalValue = n * u.perfectUnit - (n * (n + 1) * u.perfectUnit) / 2 + 1000000;
    }
    u.greatUnit = static_cast<int64_t>(u.perfectUnit * 0.5);
    u.goodUnit = static_cast<int64_t>(u.perfectUnit * 0.2);
    return u;
}

// Points grow with the combo up to 50 steps. The final value replaces them only when the combo and
// the PERFECT count both equal the note count, that is, on the last note of an all-PERFECT play.
int64_t JudgementPoints(const ScoreUnits& u, int32_t kind, int32_t combo, int32_t perfectCount, int32_t noteCount,
                        int32_t scoreBoost) {
    const int64_t steps = std::min(combo, 50);
    switch (kind) {
        case kPerfect:
            if (combo == noteCount && perfectCount == noteCount) return u.finalValue * scoreBoost;
            return u.perfectUnit * steps * scoreBoost;
        case kGreat: return u.greatUnit * steps * scoreBoost;
        case kGood: return u.goodUnit * steps * scoreBoost;
        default: return 0;
    }
}

// The bonus is 100 per combo, up to 49900 at a combo of 499; from 500 on it is 50000.
int64_t WailingBonus(int32_t combo) { return combo < 500 ? static_cast<int64_t>(combo) * 100 : 50000; }

// The ratio 114 * k / 256 is truncated before scaling, giving 5, 8, 11 and 14 at hi-speed 10.
// Hi-speed 15 gives PERFECT 5 * 15 / 10 = 7.
JudgeWindowsPx MakeJudgeWindows(int32_t h) {
    JudgeWindowsPx w;
    w.perfect = (114 * 12 / 256) * h / 10;
    w.great = (114 * 20 / 256) * h / 10;
    w.good = (114 * 25 / 256) * h / 10;
    w.poor = (114 * 32 / 256) * h / 10;
    return w;
}

// Only the POOR edge is inclusive. With the default windows, a distance of 5 is GREAT and 14 is
// still POOR.
int32_t KindForDistance(const JudgeWindowsPx& w, int32_t d) {
    if (d < w.perfect) return kPerfect;
    if (d < w.great) return kGreat;
    if (d < w.good) return kGood;
    if (d <= w.poor) return kPoor;
    return -1;
}

// Example: 100 notes give steps of 2000, 1000, 0, -4000 and -8000.
GaugeSteps MakeGaugeSteps(int32_t n) {
    GaugeSteps s;
    if (n <= 0) return s;
    s.step[kPerfect] = 200000 / n;
    s.step[kGreat] = 100000 / n;
    s.step[kGood] = 0;
    s.step[kPoor] = -400000 / n;
    s.step[kMiss] = -800000 / n;
    return s;
}

// The step applies only on the frame whose clock equals the judgement's. A gauge at 0 takes no
// step, so once empty it stays empty. The result is clamped to 0..kGaugeMax.
int32_t UpdateGauge(int32_t gauge, const GaugeSteps& steps, int32_t lastKind, int32_t lastJudgeMs, int32_t clockMs,
                    bool frozen) {
    if (lastJudgeMs == clockMs && gauge > 0 && !frozen && lastKind >= 0 && lastKind < kJudgeKindCount)
        gauge += steps.step[lastKind];
    return std::clamp(gauge, 0, kGaugeMax);
}

// Lives count only while lives are active, and an empty gauge fails the stage only with
// STAGEFAILED 0.
bool StageFailed(bool livesActive, int32_t lives, int32_t stageFailedSetting, int32_t gauge) {
    return (livesActive && lives <= 0) || (stageFailedSetting == 0 && gauge == 0);
}
