// Drawing of the delay calibration screen: the time-zero field, the running field, the texts of
// each state and the failures. Draw functions take const state and change nothing but the screen.
#pragma once

#include <array>
#include <cstdint>

#include "menus/settings.h"
#include "tools/delay_rules.h"

// Images of the calibration field, loaded once per run (black is the transparent colour).
struct DelayImages {
    bool loaded = false;
    std::array<int, kLaneCount> notes{-1, -1, -1, -1, -1};
    int open = -1;
    std::array<int, kLaneCount> explosions{-1, -1, -1, -1, -1};
    int noteBack = -1;
    int gaugeFrame = -1;
    int gaugeLettering = -1;
};
void LoadDelayImages(DelayImages& images);

// What every drawing of the field reads.
struct DelayView {
    const DelayImages& images;
    const ChartContext& chart;
    const DelayGeometry& geometry;
    const Settings& settings;
};

enum class DelayPhase { kControllerDelay = 1, kSoundDelay = 2 };

// The field at time zero, in right-handed lane order whatever LEFT says: the notes and bar lines
// of a phase that has not started (its visible ranges at time zero), then the lane frame.
void DrawTimeZeroField(const DelayView& view, const DelayPhaseState& start);
void DrawWaitingTexts(DelayPhase phase);
void DrawRunningTexts(DelayPhase phase, int32_t soundDelayMs);
// Steps 3, 7 and 10 to 14 of a running frame: lane back, lane lights, bar lines, notes, shutters,
// gauge frame, lane frame and explosions.
void DrawRunningField(const DelayView& view, const DelayPhaseState& state, int32_t scrollPx, int32_t elapsedMs);
// Phase one's offsets and their mean in whole milliseconds, with the TIMING the mean gives.
void DrawPhaseOneResult(const DelayPhaseState& state, double meanMs, int32_t timingMs);
// A failure at the top left: the path and the message right after it, or the message alone.
void DrawCalibrationFailure(const char* path, const char* message, bool messageAfterPath);
