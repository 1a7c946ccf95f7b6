// Score units, judgement windows and gauge steps of one play, computed from the note count and
// the hi-speed. Plain tables and integer arithmetic.
#pragma once

#include <cstdint>

enum JudgeKind : int32_t { kPerfect = 0, kGreat = 1, kGood = 2, kPoor = 3, kMiss = 4 };
constexpr int32_t kJudgeKindCount = 5;

struct ScoreUnits {
    int64_t perfectUnit = 0;   // A
    int64_t finalValue = 0;    // what the last note adds when every note so far was PERFECT
    int64_t greatUnit = 0;     // trunc(A * 0.5)
    int64_t goodUnit = 0;      // trunc(A * 0.2)
};
// A chart with no notes has all units 0.
ScoreUnits MakeScoreUnits(int32_t noteCount);
// Points for one judgement; combo is the value after the judgement's increment.
int64_t JudgementPoints(const ScoreUnits& units, int32_t kind, int32_t combo, int32_t perfectCount,
                        int32_t noteCount, int32_t scoreBoost);
// The bonus of a used wailing at the running combo.
int64_t WailingBonus(int32_t combo);
constexpr int32_t kWailingWindowMs = 1000;
constexpr int32_t kScoreBoostMs = 3000;
constexpr int32_t kHoldTickPoints = 100;

// Half-widths of the windows in pixels of scroll: PERFECT, GREAT, GOOD, POOR.
struct JudgeWindowsPx {
    int32_t perfect = 5;
    int32_t great = 8;
    int32_t good = 11;
    int32_t poor = 14;
};
JudgeWindowsPx MakeJudgeWindows(int32_t hiSpeedTenths);
// The kind a distance d (pixels, >= 0) earns, or -1 when it is outside every window.
int32_t KindForDistance(const JudgeWindowsPx& windows, int32_t distancePx);

// Excite gauge: 0..100000, filled to 70000 by the intro.
constexpr int32_t kGaugeMax = 100000;
constexpr int32_t kGaugeStart = 70000;
struct GaugeSteps {
    int32_t step[kJudgeKindCount] = {0, 0, 0, 0, 0};
};
GaugeSteps MakeGaugeSteps(int32_t noteCount);
// One frame's gauge update: applies the step of the last judgement when it happened this frame.
// frozen: AUTO 3 or a PLAYMODE other than 0.
int32_t UpdateGauge(int32_t gauge, const GaugeSteps& steps, int32_t lastKind, int32_t lastJudgeMs,
                    int32_t clockMs, bool frozen);
// The stage fails when the RISKY lives run out, or with STAGEFAILED 0 when the gauge is empty.
bool StageFailed(bool livesActive, int32_t lives, int32_t stageFailedSetting, int32_t gauge);
