// Practice rules: the passage, its clock and its counts; no kit.
#include "practice/practice_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// The speed is first rounded to the nearest multiple of the step (half a step or more rounds up),
// then moved by whole steps, then clamped. Zero steps only snaps the speed onto the grid.
int32_t StepPracticeSpeed(int32_t speedPercent, int32_t steps) {
    const int32_t onGrid = (speedPercent + kPracticeSpeedStep / 2) / kPracticeSpeedStep * kPracticeSpeedStep;
    return std::clamp(onGrid + steps * kPracticeSpeedStep, kPracticeMinSpeed, kPracticeMaxSpeed);
}

// A chart without bar lines still counts as one bar.
int32_t PracticeBarCount(const ChartContext& chart) { return std::max(chart.barLineCount(), 1); }

namespace {

// Bar lines are stored 2 pixels past the bar's position (before with REVERSE).
int32_t BarPosition(const ChartContext& chart, const ScrollGeometry& geometry, int32_t index) {
    if (chart.barLines.empty()) return 0;
    return geometry.reverse ? chart.barLines[index] + 2 : chart.barLines[index] - 2;
}

// Practice times always use MSPEED 100, whatever the player's MSPEED is.
int32_t ClockAt(const ScrollGeometry& geometry, int32_t position) {
    return ClockNoteAtJudgeLine(geometry, position, 100);
}

}  // namespace

// The note scans stop at the first position at or past each bound, so notePositions must ascend. A
// lastBar of 0 or below, or one reaching the last stored bar line, runs to the end; endPos then
// becomes the furthest note end, counting hold lengths.
PracticeRange MakePracticeRange(const ChartContext& chart, const ScrollGeometry& geometry, int32_t firstBar,
                                int32_t lastBar) {
    PracticeRange r;
    r.barCount = PracticeBarCount(chart);
    r.firstBar = std::clamp(firstBar, 1, r.barCount);
    r.lastBar = lastBar <= 0 ? r.barCount : std::clamp(lastBar, r.firstBar, r.barCount);
    const int32_t startPos = BarPosition(chart, geometry, r.firstBar - 1);
    const bool toEnd = r.lastBar >= r.barCount || r.lastBar >= chart.barLineCount();
    int32_t endPos = toEnd ? INT32_MAX : BarPosition(chart, geometry, r.lastBar);
    const int32_t n = chart.noteCount();
    r.firstNote = 0;
    while (r.firstNote < n && chart.notePositions[r.firstNote] < startPos) ++r.firstNote;
    r.endNote = r.firstNote;
    while (r.endNote < n && chart.notePositions[r.endNote] < endPos) ++r.endNote;
    int32_t lastReach = startPos;
    for (int32_t i = r.firstNote; i < r.endNote; ++i)
        lastReach = std::max(lastReach, chart.notePositions[i] + chart.notes[i].longLength);
    if (toEnd) endPos = lastReach;
    r.startMs = ClockAt(geometry, startPos);
    r.endMs = ClockAt(geometry, endPos);
    // The pass lasts one pixel past the POOR window beyond the last note's end, so the last note
    // can still be judged or missed before the pass ends.
    r.passEndMs = std::max(r.endMs, ClockAt(geometry, lastReach + geometry.poorWindowPx + 1));
    // The count-in lasts the bar before the passage (the first bar's own length before bar 1).
    int32_t barPx = 0;
    if (chart.barLineCount() >= 2) {
        // k is the bar before the passage, or bar 1 itself when firstBar is 1. abs keeps the
        // length positive under REVERSE.
        const int32_t k = r.firstBar >= 2 ? r.firstBar - 2 : 0;
        barPx = std::abs(BarPosition(chart, geometry, k + 1) - BarPosition(chart, geometry, k));
    }
    r.countInMs = barPx > 0 ? ClockForScrollDistance(geometry.hiSpeedTenths, 100, barPx) : 2000;
    // A bar of 4/4 at the starting tempo is 240000 / bpm ms; other lengths give other beat counts.
    if (chart.startBpm > 0) {
        // Example: a 2000 ms count-in at 120 bpm is 4 beats, so 4 clicks. The count is held to
        // 1..8. Without a starting tempo, countInClicks is left unset.
        const double beats = r.countInMs * chart.startBpm / 60000.0;
        r.countInClicks = std::clamp(static_cast<int32_t>(std::lround(beats)), 1, 8);
    }
    return r;
}

int32_t PassStartMs(const PracticeRange& range, bool countIn) {
    // Without a count-in, the pass starts 500 ms before the passage.
    return range.startMs - (countIn ? range.countInMs : 500);
}

int32_t CountInClickMs(const PracticeRange& range, int32_t index) {
    // Click 0 falls at the start of the count-in, and the clicks are spaced evenly, so index
    // countInClicks would land on startMs.
    return range.startMs - range.countInMs + static_cast<int32_t>(int64_t{range.countInMs} * index / range.countInClicks);
}

int32_t PracticeClockMs(int32_t passStartMs, int32_t realMs, int32_t speedPercent) {
    // Real time is scaled by the speed: at 50%, 1000 ms of real time is 500 ms of song.
    return passStartMs + static_cast<int32_t>(int64_t{realMs} * speedPercent / 100);
}

// These two functions are inverses of each other and keep fractions of a millisecond.
double PassClockAtKitMs(const PassClock& clock, double kitMs) {
    return clock.passStartMs + (kitMs - clock.kitStartMs) * clock.speedPercent / 100.0;
}

double KitMsAtPassClock(const PassClock& clock, double clockMs) {
    return clock.kitStartMs + (clockMs - clock.passStartMs) * 100.0 / clock.speedPercent;
}

int32_t PracticeMovieMs(int32_t clockMs, int32_t movieOffsetMs, const MusicTiming& timing) {
    // When the music has an offset of 1 ms or more, that offset and the AV delay are subtracted
    // from the movie offset.
    const int32_t offset =
        timing.musicOffsetMs >= 1 ? movieOffsetMs - (timing.musicOffsetMs + timing.avDelayMs) : movieOffsetMs;
    return clockMs + offset;
}

ChartContext PassChart(const ChartContext& full, const PracticeRange& range) {
    ChartContext pass = full;
    // Each table keeps only firstNote..endNote-1, so pass note 0 is full note firstNote. A table
    // shorter than endNote is left whole.
    auto keep = [&range](auto& table) {
        if (static_cast<int32_t>(table.size()) < range.endNote) return;
        table.erase(table.begin() + range.endNote, table.end());
        table.erase(table.begin(), table.begin() + range.firstNote);
    };
    keep(pass.notes);
    keep(pass.notePositions);
    keep(pass.laneMasks);
    keep(pass.wailingRecords);
    pass.perfect = pass.great = pass.good = pass.poor = pass.miss = 0;
    pass.combo = pass.maxCombo = pass.score = 0;
    return pass;
}

PassCounts CountsOf(const ChartContext& chart) {
    return PassCounts{chart.perfect, chart.great, chart.good, chart.poor, chart.miss};
}

int32_t PassAccuracyTenths(const PassCounts& c) {
    const int32_t total = c.Total();
    if (total == 0) return 0;
    // PERFECT weighs 1000, GREAT 700 and GOOD 400, in tenths of a per cent. Example: 8 PERFECT and
    // 2 GREAT give (8000 + 1400) / 10 = 940, that is 94.0%.
    return static_cast<int32_t>((int64_t{c.perfect} * 1000 + int64_t{c.great} * 700 + int64_t{c.good} * 400) / total);
}

std::string PassReportLine(int32_t pass, const PassCounts& c) {
    char line[160];
    std::snprintf(line, sizeof line, "practice: pass %d perfect %d great %d good %d poor %d miss %d", pass, c.perfect,
                  c.great, c.good, c.poor, c.miss);
    return line;
}

std::string BarRangeText(const PracticeRange& r) {
    char text[80];
    std::snprintf(text, sizeof text, "bar %d \xE2\x80\x93 %d of %d", r.firstBar, r.lastBar, r.barCount);
    return text;
}

namespace {
std::string MinutesText(int32_t ms) {
    // Tenths of a second: 83456 ms gives t = 834 and "1:23.4". A negative time shows as 0.
    const int32_t t = std::max(ms, 0) / 100;
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d.%d", t / 600, t / 10 % 60, t % 10);
    return text;
}
}  // namespace

std::string RangeTimeText(const PracticeRange& r) {
    return MinutesText(r.startMs) + " \xE2\x80\x93 " + MinutesText(r.endMs);
}

bool ParsePracticeBars(const std::string& text, int32_t& firstBar, int32_t& lastBar) {
    int a = 0, b = 0;
    char tail = 0;
    // The text must hold exactly two numbers. "3-7" passes, while "3-7x" (a third item read) and
    // "3" both fail, leaving firstBar and lastBar unchanged.
    if (std::sscanf(text.c_str(), "%d-%d%c", &a, &b, &tail) != 2) return false;
    if (a < 1 || b < a) return false;
    firstBar = a;
    lastBar = b;
    return true;
}
