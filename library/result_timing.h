// The timing panel of the five-button result screen: the histogram of the play's pick offsets
// with the PERFECT, GREAT and GOOD bands, their mean and spread, and the offer of the TIMING that
// centres them best (T or SELECT applies it and writes conf/seq.conf). Shown in the lower half of the
// screen when the player played alone and picked by hand.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "menus/settings.h"
#include "play/hit_timing.h"

// What the play hands to the result screen.
struct ResultTiming {
    std::vector<float> offsetsMs;   // every judged pick, late positive
    int32_t hiSpeedTenths = 10;
    int32_t mspeed = 100;
};

struct TimingPanel {
    bool shown = false;
    TimingSummary summary;
    TimingHistogram histogram;
    double perfectMs = 0, greatMs = 0, goodMs = 0;   // half-widths of the bands
    int32_t timingBefore = 0;
    int32_t timingOffered = 0;  // the TIMING whose whole-pixel effect brings the mean nearest to 0
    double meanAfterMs = 0;     // the mean the same picks give under it
    int32_t applied = 0;        // 0 not yet, 1 applied and saved, -1 applied but the file could not be written
    bool applyKeyWasDown = true;
    int font = -1;
};

// shown: false leaves the panel out (automatic pick, or a second field using the lower half).
TimingPanel StartTimingPanel(const ResultTiming& timing, const Settings& settings, bool shown);
// T or SELECT (a fresh press) applies the offered TIMING: the settings in memory and the TIMING
// line of conf/seq.conf, whose other values stay as the file has them.
void UpdateTimingPanel(TimingPanel& panel, Settings& settings, const Bindings& bindings);
void DrawTimingPanel(const TimingPanel& panel);
void EndTimingPanel(TimingPanel& panel);
