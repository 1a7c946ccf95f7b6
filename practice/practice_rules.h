// The practice mode's rules: speed steps, the passage as bars of the chart, its clock in song time,
// the count-in and the counts of a pass. Plain functions over plain records; no kit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "play/chart.h"
#include "play/play_clock.h"

constexpr int32_t kPracticeMinSpeed = 50;
constexpr int32_t kPracticeMaxSpeed = 150;
constexpr int32_t kPracticeSpeedStep = 5;

// What the player chose (kept per chart for the run). lastBar 0: to the end of the chart.
struct PracticeSetup {
    int32_t speedPercent = 100;
    int32_t firstBar = 1;
    int32_t lastBar = 0;
    int32_t passes = 1;         // passes to play; 0 loops until the player leaves
    bool countIn = true;        // a bar of clicks before each pass
};

// Speed moved by `steps` steps of 5%, kept in 50..150 and on the 5% grid.
int32_t StepPracticeSpeed(int32_t speedPercent, int32_t steps);

// Bars of a chart as its bar lines count them (bar k starts at bar line k, from 1); at least 1.
int32_t PracticeBarCount(const ChartContext& chart);

// The passage on the play clock (song time, ms; the clock at which a position meets the judge line).
struct PracticeRange {
    int32_t firstBar = 1;
    int32_t lastBar = 1;
    int32_t barCount = 1;
    int32_t firstNote = 0;          // notes [firstNote, endNote) are played
    int32_t endNote = 0;
    int32_t startMs = 0;            // the first bar's line meets the judge line
    int32_t endMs = 0;              // the line after the last bar (or the last note) meets it
    int32_t passEndMs = 0;          // the last note of the passage has been judged or missed
    int32_t countInMs = 0;          // one bar before the start
    int32_t countInClicks = 4;      // beats of that bar
};

// The range of bars first..last (clamped into the chart; last 0 or past the end: the last bar) of
// a chart as loaded (positions not negated for REVERSE), on the field's geometry at MSPEED 100.
PracticeRange MakePracticeRange(const ChartContext& chart, const ScrollGeometry& geometry, int32_t firstBar,
                                int32_t lastBar);

// Where a pass begins on the play clock: a bar early with the count-in, else half a second early.
int32_t PassStartMs(const PracticeRange& range, bool countIn);
// Play clock of the count-in's click `index` (0..countInClicks-1).
int32_t CountInClickMs(const PracticeRange& range, int32_t index);

// The play clock in song time: realMs after the pass started at passStartMs, at speedPercent.
int32_t PracticeClockMs(int32_t passStartMs, int32_t realMs, int32_t speedPercent);

// Where a pass's play clock stands on the kit clock: song time passStartMs at KitNow kitStartMs,
// running at speedPercent. A pause moves kitStartMs on by its length.
struct PassClock {
    int32_t passStartMs = 0;
    int32_t kitStartMs = 0;
    int32_t speedPercent = 100;
};
// The play clock at a moment of the kit clock (an input stamp), with its fraction.
double PassClockAtKitMs(const PassClock& clock, double kitMs);
// The kit moment at which the play clock reads clockMs (the inverse of PassClockAtKitMs).
double KitMsAtPassClock(const PassClock& clock, double clockMs);

// The movie time shown at play clock clockMs, by the movie's offset as normal play applies it: a
// music offset of 1 ms or more (the music starts before the clock) moves the movie back by the
// music offset and AVDELAY. Below 0 the movie has not started.
int32_t PracticeMovieMs(int32_t clockMs, int32_t movieOffsetMs, const MusicTiming& timing);

// The chart of one pass: only the notes of the passage (bar lines all kept).
ChartContext PassChart(const ChartContext& full, const PracticeRange& range);

struct PassCounts {
    int32_t perfect = 0;
    int32_t great = 0;
    int32_t good = 0;
    int32_t poor = 0;
    int32_t miss = 0;
    int32_t Total() const { return perfect + great + good + poor + miss; }
};
PassCounts CountsOf(const ChartContext& chart);
// Accuracy in tenths of a percent: PERFECT counts whole, GREAT 70%, GOOD 40%, POOR and MISS nothing.
int32_t PassAccuracyTenths(const PassCounts& counts);

// "practice: pass K perfect P great G good D poor O miss M"
std::string PassReportLine(int32_t pass, const PassCounts& counts);
// "bar 12 – 16 of 64" and the passage's song time, "0:23.5 – 0:31.0" (UTF-8).
std::string BarRangeText(const PracticeRange& range);
std::string RangeTimeText(const PracticeRange& range);

// "--practice-bars A-B": false when it is not two bar numbers from 1 with A <= B.
bool ParsePracticeBars(const std::string& text, int32_t& firstBar, int32_t& lastBar);
