// Tempo map and measure starts. No SDL here.
#include "import/tempo_map.h"

#include <algorithm>
#include <cmath>
#include <limits>

TempoMap::TempoMap(const CommunityChart& chart) {
    // A resolution of zero or less is treated as 1, so the per-tick rate never divides by zero.
    const double resolution = static_cast<double>(std::max<int64_t>(chart.resolution, 1));
    double seconds = 0.0;
    for (size_t i = 0; i < chart.tempos.size(); ++i) {
        const CommunityTempo& t = chart.tempos[i];
        if (!segments_.empty()) {
            const Segment& last = segments_.back();
            // A segment starts at the previous one's start time plus the ticks in between at the
            // previous rate; e.g. resolution 192 at 120 bpm gives 60 / 23040 s per tick, so a
            // change at tick 384 starts at 1.0 s.
            seconds = last.seconds + (static_cast<double>(t.tick) - last.tick) * last.secondsPerTick;
        }
        segments_.push_back({static_cast<double>(t.tick), seconds, 60.0 / (t.bpm * resolution)});
    }
    // With no tempo changes the whole chart runs at 120 bpm from tick 0.
    if (segments_.empty()) segments_.push_back({0.0, 0.0, 60.0 / (120.0 * resolution)});
}

double TempoMap::SecondsAt(double tick) const {
    // upper_bound finds the first segment starting after tick, and stepping back gives the one
    // holding it; a tick before the first segment stays on the first one and is extrapolated at
    // its rate.
    auto it = std::upper_bound(segments_.begin(), segments_.end(), tick,
                               [](double t, const Segment& s) { return t < s.tick; });
    if (it != segments_.begin()) --it;
    return it->seconds + (tick - it->tick) * it->secondsPerTick;
}

std::vector<double> MeasureStarts(const CommunityChart& chart, double lastTick, std::string& error,
                                  size_t maxMeasures) {
    std::vector<double> starts;
    const double resolution = static_cast<double>(std::max<int64_t>(chart.resolution, 1));
    for (size_t i = 0; i < chart.metres.size(); ++i) {
        const CommunityMetre& m = chart.metres[i];
        // The next metre's tick bounds this metre's measures; the last metre has no bound and runs
        // until a start passes lastTick.
        const double next = i + 1 < chart.metres.size() ? static_cast<double>(chart.metres[i + 1].tick)
                                                        : std::numeric_limits<double>::infinity();
        // Ticks per measure are resolution x 4 x numerator / 2^denominatorPower; e.g. resolution
        // 192 in 6/8 (power 3) gives 192 x 4 x 6 / 8 = 576.
        const double length = resolution * 4.0 * m.numerator / std::ldexp(1.0, m.denominatorPower);
        // Counted from the metre's own tick, so no rounding builds up over many measures.
        for (int64_t k = 0;; ++k) {
            const double start = static_cast<double>(m.tick) + static_cast<double>(k) * length;
            // A metre change cuts the running measure short at its tick, and a metre followed by
            // another at the same tick adds no measure.
            if (start >= next) break;
            if (starts.size() >= maxMeasures) {
                error = "too many measures";
                return {};
            }
            starts.push_back(start);
            if (start > lastTick) return starts;
        }
    }
    // With no metres the result is empty and error is left untouched.
    return starts;
}
