// Rules of classic play: the field geometry, the judgement windows, the pick judgement with its
// two candidates, the score steps, the passed-note and miss scans, the visible ranges and the
// HID/SUD covers. Plain functions over plain records: the clock, the scroll, the held buttons and
// the settings come in as arguments. No SDL here.
#pragma once

#include <cstdint>
#include <vector>

#include "classic/classic_chart.h"

// JudgeKind order: PERFECT, GREAT, GOOD, POOR, MISS.
enum ClassicJudgeKind : int32_t { kClassicPerfect = 0, kClassicGreat, kClassicGood, kClassicPoor, kClassicMiss };
constexpr int32_t kClassicNeverMs = -10000;

// Windows in pixels from HiSpeedTenths (integer divisions).
struct ClassicWindows {
    int32_t perfect = 5;
    int32_t great = 8;
    int32_t good = 11;
    int32_t poor = 14;
    int32_t missed = 22;   // a note this far past the line counts as missed
};
ClassicWindows MakeClassicWindows(int32_t hiSpeedTenths);

struct ClassicGeometry {
    int32_t hiSpeedTenths = 10;
    bool reverse = false;
    int32_t judgeLineY = 90;       // 387 with REVERSE
    int32_t scrollOrigin = -196;   // scroll at clock 0
};
ClassicGeometry MakeClassicGeometry(int32_t hiSpeedTenths, bool reverse);
// Scroll at the play clock: the origin plus (minus with REVERSE) the distance at MSPEED.
int32_t ClassicScrollAt(const ClassicGeometry& geometry, int32_t clockMs, int32_t mspeed);
// Screen y of an item (positions are already negated with REVERSE).
inline int32_t ClassicItemY(int32_t position, int32_t scrollPx) { return position - scrollPx; }
// The still field before play shows the items whose time-zero y, taken from the position as
// written (before REVERSE negates it), is below 405 in normal scroll or above 56 with REVERSE.
// storedPosition is the position as the play keeps it (negated with REVERSE).
bool ClassicIntroShows(const ClassicGeometry& geometry, int32_t storedPosition);
// Smallest clock at which the note at this (stored) position reaches the judgement line.
int32_t ClassicClockAtJudgeLine(const ClassicGeometry& geometry, int32_t position, int32_t mspeed);

// PERFECT, GREAT, GOOD score steps of a difficulty (0 Basic, 1 Advanced, 2 Extreme).
int32_t ClassicScoreStep(int32_t difficulty, int32_t kind);
constexpr int32_t kClassicComboCap = 500;

// The judgement state of one play.
struct ClassicJudgeState {
    std::vector<uint8_t> hit;      // one hit mark per note
    int32_t target = 0;            // first note a pick may hit
    int32_t missScan = 0;
    int32_t counts[5] = {0, 0, 0, 0, 0};   // by ClassicJudgeKind
    int32_t combo = 0;
    int32_t maxCombo = 0;
    int64_t score = 0;             // 64 bits: a long Extreme chart passes the 32-bit limit
    int32_t riskyLeft = 0;         // the RISKY allowance
    int32_t lastPickState = 0;
    bool judged = false;           // this pick has been judged
    int32_t lastKind = kClassicMiss;
    int32_t lastJudgeMs = kClassicNeverMs;
};
ClassicJudgeState ResetClassicJudgement(int32_t noteCount, int32_t risky);

// What judges a frame: the geometry, windows and options that do not change during a play.
struct ClassicRules {
    ClassicGeometry geometry;
    ClassicWindows windows;
    int32_t difficulty = 0;
    bool risky = false;
};

// Step 5: the pick state (0 none, 1 up, 2 down); a change clears the judged flag.
void TakeClassicPick(ClassicJudgeState& state, int32_t pickState);
// Step 7: judges a new pick against the target note and the one after it. Returns the grade
// given, or -1 when nothing was judged this frame.
int32_t JudgeClassicPick(const ClassicChart& chart, ClassicJudgeState& state, const ClassicRules& rules,
                         int32_t heldKind, int32_t clockMs, int32_t scrollPx);
// Steps 8 and 9: the target moves past a note gone beyond the POOR window, and the miss scan
// looks at one note. Returns true when a MISS was counted.
bool ScanClassicNotes(const ClassicChart& chart, ClassicJudgeState& state, const ClassicRules& rules,
                      int32_t clockMs, int32_t scrollPx);
// The stage ends when RISKY is on and the allowance is used up.
inline bool ClassicStageFailed(const ClassicJudgeState& state, bool risky) { return risky && state.riskyLeft <= 0; }
// The end test: the last note has left the field (or there is none).
bool ClassicLastNoteGone(const ClassicChart& chart, const ClassicRules& rules, int32_t scrollPx);

// First and last index of the items in the drawn band; both only move forward.
struct ClassicRange {
    int32_t first = 0;
    int32_t last = -1;
};
// Items that are below the top of the band (normal) or above its bottom (REVERSE) have come in;
// items that left the other side are gone. bandTop and bandBottom are the band's screen limits.
void AdvanceClassicRange(ClassicRange& range, const std::vector<int32_t>& positions, int32_t scrollPx, bool reverse);

// HIDSUD covers: the alpha of a note at screen y (0..255), or -1 when it is not drawn.
int32_t ClassicNoteAlpha(int32_t y, int32_t hidsud, bool reverse);
// Brightness of the judgement text t ms after the judgement: -1 when it is not shown.
int32_t ClassicJudgementBrightness(int32_t elapsedMs);
