// Offsets of the judged picks and what the result screen makes of them.
#include "play/hit_timing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "play/play_clock.h"

// Keeps every offset in order for the summary and histogram, and overwrites the last offset, kind
// and judge time that the field reads for its FAST/SLOW text.
void AddHitOffset(HitTiming& timing, float offsetMs, int32_t kind, int32_t judgeFrameClockMs) {
    timing.offsetsMs.push_back(offsetMs);
    timing.lastOffsetMs = offsetMs;
    timing.lastKind = kind;
    timing.lastJudgeMs = judgeFrameClockMs;
}

TimingSummary SummariseTiming(const std::vector<float>& offsetsMs) {
    TimingSummary s;
    s.count = static_cast<int32_t>(offsetsMs.size());
    // With no offsets the mean and spread stay 0, which also keeps the divisions below off a zero
    // count.
    if (s.count == 0) return s;
    double sum = 0;
    for (const float v : offsetsMs) sum += v;
    s.meanMs = sum / s.count;
    double squares = 0;
    for (const float v : offsetsMs) squares += (v - s.meanMs) * (v - s.meanMs);
    // Divides by the count, not count minus one, so a single offset gives a spread of 0.
    s.sdMs = std::sqrt(squares / s.count);
    return s;
}

std::string TimingSummaryLine(const TimingSummary& s) {
    char line[96];
    std::snprintf(line, sizeof line, "timing: mean %.1f ms, sd %.1f ms, n %d", s.meanMs, s.sdMs, s.count);
    return line;
}

double TimingEffectMs(int32_t timingMs, int32_t hiSpeedTenths, int32_t mspeed) {
    // The TIMING is first turned into whole pixels and then back into ms, so every TIMING inside
    // one pixel step gets exactly the same effect.
    return WindowMs(TimingOffsetPx(timingMs, hiSpeedTenths), hiSpeedTenths, SafeDivisor(mspeed));
}

int32_t TimingNearestInEffect(double wantedEffectMs, int32_t nominalMs, int32_t hiSpeedTenths, int32_t mspeed) {
    constexpr double kSameMs = 1e-9;
    int32_t best = 0;
    // TIMING 0 is the first candidate; the loop then tests each value from 1 to kMaxTimingMs.
    double bestDistance = std::abs(TimingEffectMs(0, hiSpeedTenths, mspeed) - wantedEffectMs);
    for (int32_t t = 1; t <= kMaxTimingMs; ++t) {
        const double distance = std::abs(TimingEffectMs(t, hiSpeedTenths, mspeed) - wantedEffectMs);
        // Effects within 1e-9 ms count as equal, so rounding noise cannot split one pixel step; a
        // tie moves best only when t lies nearer to nominalMs.
        const bool nearer = distance < bestDistance - kSameMs;
        const bool asNear = !nearer && distance <= bestDistance + kSameMs;
        if (nearer || (asNear && std::abs(t - nominalMs) < std::abs(best - nominalMs))) {
            best = t;
            bestDistance = std::min(bestDistance, distance);
        }
    }
    return best;
}

TimingOffer OfferTimingForMean(int32_t timingMs, double meanMs, int32_t hiSpeedTenths, int32_t mspeed) {
    const double currentEffect = TimingEffectMs(timingMs, hiSpeedTenths, mspeed);
    // The reading the mean alone suggests, rounded and clamped to 0..999; for example TIMING 20
    // and mean 7.4 give 27.
    const long nominal = std::clamp<long>(std::lround(timingMs + meanMs), 0, kMaxTimingMs);
    // A late mean is cancelled by moving the effect later by the same amount, so the target effect
    // is the current effect plus the mean.
    int32_t offered = TimingNearestInEffect(currentEffect + meanMs, static_cast<int32_t>(nominal), hiSpeedTenths, mspeed);
    // A TIMING of the same effect as the current one would change nothing: keep the current one.
    if (TimingOffsetPx(offered, hiSpeedTenths) == TimingOffsetPx(timingMs, hiSpeedTenths)) offered = timingMs;
    // The mean left is the old mean minus how far the effect moved; a mean of 7 ms with a move of
    // 8.8 ms leaves -1.8 ms.
    return TimingOffer{offered, meanMs - (TimingEffectMs(offered, hiSpeedTenths, mspeed) - currentEffect)};
}

double WindowMs(int32_t px, int32_t hiSpeedTenths, int32_t mspeed) {
    // The product is divided in integers before it becomes a double: hi-speed 1.0 (10 tenths)
    // gives 114 px/s, so one pixel at music speed 100 is 1000 / 114 ≈ 8.77 ms.
    const double pixelsPerSecond = hiSpeedTenths * 114 / 10;
    if (pixelsPerSecond <= 0 || mspeed <= 0) return 0;
    return px * 1000.0 / pixelsPerSecond * 100.0 / mspeed;
}

TimingHistogram MakeTimingHistogram(const std::vector<float>& offsetsMs, double edgeMs) {
    TimingHistogram h;
    h.edgeMs = edgeMs;
    // One bin per 2 ms across both sides of the window, at least one; an edge of 50 ms gives 50
    // bins.
    const int32_t count = std::max<int32_t>(1, static_cast<int32_t>(std::ceil(2 * edgeMs / kHistogramBinMs)));
    h.bins.assign(static_cast<size_t>(count), 0);
    for (const float v : offsetsMs) {
        // Shifting by edgeMs puts -50 ms in bin 0 and 49.9 ms in bin 49; 50 ms and anything beyond
        // lands outside and is clamped into the end bin.
        const int32_t bin = static_cast<int32_t>(std::floor((v + edgeMs) / kHistogramBinMs));
        const int32_t kept = std::clamp(bin, 0, count - 1);   // the edges hold what lies on them
        h.tallest = std::max(h.tallest, ++h.bins[static_cast<size_t>(kept)]);
    }
    return h;
}
