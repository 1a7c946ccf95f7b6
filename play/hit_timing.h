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

constexpr int32_t kMaxTimingMs = 999;   // the largest TIMING the settings hold

// How much later a note meets the judge line under this TIMING than under TIMING 0, in ms of the
// play clock. The line moves in whole pixels of scroll, so TIMING acts in steps: at hi-speed 1.0
// TIMING 9 to 17 all move it one pixel, 8.8 ms.
double TimingEffectMs(int32_t timingMs, int32_t hiSpeedTenths, int32_t mspeed);

// The TIMING (0..999) whose effect lies nearest to wantedEffectMs. Values of the same effect are
// the same to the game; of those the one nearest to nominalMs is taken, so that the number reads
// as close as it can to the milliseconds it stands for.
int32_t TimingNearestInEffect(double wantedEffectMs, int32_t nominalMs, int32_t hiSpeedTenths, int32_t mspeed);

struct TimingOffer {
    int32_t timingMs = 0;     // the current TIMING when no other brings the mean nearer to 0
    double meanAfterMs = 0;   // the mean the same picks give under the offered TIMING
};
// The TIMING that brings a play's mean offset (late positive) nearest to 0 at the play's hi-speed
// and music speed, with the mean it leaves.
TimingOffer OfferTimingForMean(int32_t timingMs, double meanMs, int32_t hiSpeedTenths, int32_t mspeed);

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
