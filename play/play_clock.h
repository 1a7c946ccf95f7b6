// The play clock's mapping to scroll, the judge line, and the music synchronisation arithmetic.
// Plain integer functions: the screen passes in the clock, the music position and the settings.
#pragma once

#include <cstdint>

// Geometry fixed once per play from the settings.
struct ScrollGeometry {
    int32_t hiSpeedTenths = 10;
    bool reverse = false;
    int32_t judgeOffset = 0;     // trunc(JUDGE * 0.4)
    int32_t timingOffset = 0;    // trunc(trunc(114 * TIMING / 1000) * HiSpeedTenths / 10)
    int32_t scrollOrigin = 0;    // pixels of scroll at clock 0
    int32_t judgeLineY = 0;      // screen y of the judge line
    int32_t poorWindowPx = 0;    // the widest judgement window
};
ScrollGeometry MakeScrollGeometry(int32_t hiSpeedTenths, bool reverse, int32_t judge, int32_t timing);
// How far TIMING moves the judge line, in whole pixels of scroll: trunc(trunc(114 * TIMING / 1000) *
// HiSpeedTenths / 10) with a real inner division. TIMING therefore acts in steps of about 8.8 ms.
int32_t TimingOffsetPx(int32_t timingMs, int32_t hiSpeedTenths);

// MSPEED and SYNCHRO_INTERVAL are divisors; a 0 read from the settings file counts as 1.
inline int32_t SafeDivisor(int32_t value) { return value < 1 ? 1 : value; }

// Scroll in pixels at the given play clock.
int32_t ScrollAt(const ScrollGeometry& geometry, int32_t clockMs, int32_t mspeed);

// Smallest play clock at which the scroll has moved s pixels from the origin (s >= 0); used by
// tools and tests to place input where a note meets the judge line.
int32_t ClockForScrollDistance(int32_t hiSpeedTenths, int32_t mspeed, int32_t distancePx);
// Smallest clock at which the note at chartPosition reaches the judge line.
int32_t ClockNoteAtJudgeLine(const ScrollGeometry& geometry, int32_t chartPosition, int32_t mspeed);

// Music and chart offsets of one play (milliseconds).
struct MusicTiming {
    int32_t musicOffsetMs = 0;
    int32_t avDelayMs = 0;
    int32_t mspeed = 100;
};
// StartState 2: how long to wait after starting the music before the chart clock starts.
int32_t StartWaitMs(const MusicTiming& timing);
// StartState 1: the music starts once the clock is above this value.
int32_t MusicStartClockMs(const MusicTiming& timing);
// SYNCHRONISM 0: drift in ms between the clock and the music position (positive: music behind).
int32_t MusicDriftMs(const MusicTiming& timing, int32_t musicPositionMs, int32_t clockMs);
constexpr int32_t kMaxMusicDriftMs = 30;
// Where the music must be for the clock (the resync target of SYNCHRONISM 0).
int32_t MusicPositionForClock(const MusicTiming& timing, int32_t clockMs);
// SYNCHRONISM 1: the clock the chart takes from the music position.
int32_t ClockFromMusic(const MusicTiming& timing, int32_t musicPositionMs);

// Whether the last note has left the screen (normal: above the top, reverse: below the bottom).
bool LastNoteGone(const ScrollGeometry& geometry, int32_t lastNotePosition, int32_t scrollPx);
