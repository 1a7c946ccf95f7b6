// Time of a community chart's ticks from its tempo map, and where its measures start (a metre
// change starts a new measure at its tick, even inside a measure). No SDL here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "import/community_chart.h"

class TempoMap {
public:
    // chart.tempos must be in tick order with one change at tick 0 (FinishTimingMaps).
    explicit TempoMap(const CommunityChart& chart);
    // Seconds from tick 0: sums over the tempo segments, no rounding per note.
    double SecondsAt(double tick) const;

private:
    struct Segment {
        double tick;
        double seconds;        // at the segment's start
        double secondsPerTick;
    };
    std::vector<Segment> segments_;
};

// Measure starts in ticks from 0 up to and including the first one after lastTick, so the last
// entry closes the measure that holds lastTick. Empty, with error set, when there would be more
// than maxMeasures.
std::vector<double> MeasureStarts(const CommunityChart& chart, double lastTick, std::string& error,
                                  size_t maxMeasures = 1000000);
