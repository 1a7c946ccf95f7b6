// The player's timing over a play: the signed offset of every judged pick from its note's moment
// on the judge line (late positive, in ms), their mean and spread, the histogram of the result
// screen and the TIMING that would centre them. Plain functions; no kit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "play/score.h"

struct HitTiming {
    std::vector<float> offsetsMs;   // every judged pick of the play, in order
    float lastOffsetMs = 0;         // the last judged pick, for the field's FAST/SLOW text
    int32_t lastKind = -1;
    int32_t lastJudgeMs = -10000;   // the frame clock of the judgement it belongs to
};
void AddHitOffset(HitTiming& timing, float offsetMs, int32_t kind, int32_t judgeFrameClockMs);

struct TimingSummary {
    int32_t count = 0;
    double meanMs = 0;
    double sdMs = 0;   // population standard deviation
};
TimingSummary SummariseTiming(const std::vector<float>& offsetsMs);
// "timing: mean M ms, sd S ms, n N"
std::string TimingSummaryLine(const TimingSummary& summary);

// TIMING moves the judge line so that a note meets it TIMING ms later: a player late by the mean
// is centred by TIMING + mean, rounded to whole ms and kept within 0..999.
int32_t TimingForMean(int32_t timingMs, double meanMs);

// Milliseconds of scroll that a window of px pixels spans at the play's speed.
double WindowMs(int32_t px, int32_t hiSpeedTenths, int32_t mspeed);

// The histogram: 2 ms bins from the early edge of the POOR window (bin 0) to the late edge.
struct TimingHistogram {
    double edgeMs = 0;              // the POOR window in ms; bins cover [-edgeMs, edgeMs]
    std::vector<int32_t> bins;
    int32_t tallest = 0;
};
constexpr double kHistogramBinMs = 2.0;
TimingHistogram MakeTimingHistogram(const std::vector<float>& offsetsMs, double edgeMs);
