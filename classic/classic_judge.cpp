// Classic judgement, score, scans and covers; every division truncates toward zero.
#include "classic/classic_judge.h"

#include <algorithm>
#include <cstdlib>

#include "play/play_clock.h"

namespace {

// Points per judgement, indexed by difficulty and then by the judgement kind. Poor and miss score
// nothing.
constexpr int32_t kScoreSteps[3][3] = {
    {350, 200, 50},    // Basic: PERFECT, GREAT, GOOD
    {550, 450, 250},   // Advanced
    {700, 600, 400},   // Extreme
};

// The same visible band as the drawing, used here to move the visible ranges along.
constexpr int32_t kBandTop = 56;
constexpr int32_t kBandBottom = 405;

// Copies the classic geometry into the shared scroll geometry so that the play clock functions can
// be reused.
ScrollGeometry AsScrollGeometry(const ClassicGeometry& g) {
    ScrollGeometry s;
    s.hiSpeedTenths = g.hiSpeedTenths;
    s.reverse = g.reverse;
    s.scrollOrigin = g.scrollOrigin;
    s.judgeLineY = g.judgeLineY;
    return s;
}

// How far the note at y has gone past the judgement line (negative before it).
int32_t PastLine(const ClassicGeometry& g, int32_t y) { return g.reverse ? y - g.judgeLineY : g.judgeLineY - y; }

// The best combo is recorded before the reset, so it survives the break.
void BreakCombo(ClassicJudgeState& state) {
    state.maxCombo = std::max(state.maxCombo, state.combo);
    state.combo = 0;
}

// Under risky rules, each miss uses up one of the remaining allowances. The miss also becomes the
// judgement text shown.
void CountMiss(ClassicJudgeState& state, const ClassicRules& rules, int32_t clockMs) {
    ++state.counts[kClassicMiss];
    if (rules.risky) --state.riskyLeft;
    BreakCombo(state);
    state.lastKind = kClassicMiss;
    state.lastJudgeMs = clockMs;
}

}  // namespace

// The five window sizes are fractions of s, truncated. For example, s = 20 gives 10, 16, 22, 28
// and 44, and s = 7 gives 3, 5, 7, 9 and 15.
ClassicWindows MakeClassicWindows(int32_t s) {
    return ClassicWindows{s * 5 / 10, s * 8 / 10, s * 11 / 10, s * 14 / 10, s * 22 / 10};
}

// The scroll origin sets where items start, ahead of the judgement line by lead pixels. For
// example, 15 tenths gives lead 159. That makes the origin -249 with the line at y 90, or 159 -
// 386 = -227 with the line at y 387 in reverse.
ClassicGeometry MakeClassicGeometry(int32_t hiSpeedTenths, bool reverse) {
    ClassicGeometry g;
    g.hiSpeedTenths = hiSpeedTenths;
    g.reverse = reverse;
    const int32_t lead = hiSpeedTenths * 106 / 10;
    g.judgeLineY = reverse ? 387 : 90;
    g.scrollOrigin = reverse ? lead - 386 : -90 - lead;
    return g;
}

int32_t ClassicScrollAt(const ClassicGeometry& geometry, int32_t clockMs, int32_t mspeed) {
    return ScrollAt(AsScrollGeometry(geometry), clockMs, mspeed);
}

// Works out the pixels of scroll that bring the item to the judgement line, then converts them to
// a clock time at this mspeed.
int32_t ClassicClockAtJudgeLine(const ClassicGeometry& g, int32_t position, int32_t mspeed) {
    const int32_t distance = g.reverse ? g.judgeLineY - position + g.scrollOrigin : position - g.scrollOrigin - g.judgeLineY;
    return ClockForScrollDistance(g.hiSpeedTenths, mspeed, distance);
}

int32_t ClassicScoreStep(int32_t difficulty, int32_t kind) {
    if (difficulty < 0 || difficulty > 2 || kind < kClassicPerfect || kind > kClassicGood) return 0;
    return kScoreSteps[difficulty][kind];
}

// A negative note count gives an empty hit table.
ClassicJudgeState ResetClassicJudgement(int32_t noteCount, int32_t risky) {
    ClassicJudgeState state;
    state.hit.assign(static_cast<size_t>(std::max(noteCount, 0)), 0);
    state.riskyLeft = risky;
    return state;
}

// A change of pick state re-arms judging, so each pick is judged at most once.
void TakeClassicPick(ClassicJudgeState& state, int32_t pickState) {
    if (pickState != state.lastPickState) state.judged = false;
    state.lastPickState = pickState;
}

// Only the target note and the one after it are tried. The first that matches the held kind within
// the poor window is graded by its distance. For example, with s = 20 a distance of 12 misses 10
// but is under 16, so it is GREAT. If no candidate matches, the pick counts as a miss.
int32_t JudgeClassicPick(const ClassicChart& chart, ClassicJudgeState& state, const ClassicRules& rules,
                         int32_t heldKind, int32_t clockMs, int32_t scrollPx) {
    if (state.lastPickState == 0) {
        state.judged = false;
        return -1;
    }
    if (state.judged) return -1;
    state.judged = true;
    const ClassicWindows& w = rules.windows;
    for (int32_t candidate = state.target; candidate <= state.target + 1 && candidate < chart.noteCount(); ++candidate) {
        const int32_t d = std::abs(ClassicItemY(chart.positions[candidate], scrollPx) - rules.geometry.judgeLineY);
        if (chart.kinds[candidate] != heldKind || d > w.poor) continue;
        const int32_t grade = d < w.perfect ? kClassicPerfect : d < w.great ? kClassicGreat
                            : d < w.good    ? kClassicGood
                                            : kClassicPoor;
        ++state.counts[grade];
        state.hit[candidate] = 1;
        if (grade == kClassicPoor) {
            BreakCombo(state);
        } else {
            ++state.combo;
            // The step is multiplied by the combo, capped at kClassicComboCap. For example, an
            // Extreme PERFECT at combo 3 adds 2100 when the cap is at least 3.
            state.score += static_cast<int64_t>(ClassicScoreStep(rules.difficulty, grade)) *
                           std::min(state.combo, kClassicComboCap);
        }
        state.lastKind = grade;
        state.lastJudgeMs = clockMs;
        state.target = candidate + 1;
        return grade;
    }
    CountMiss(state, rules, clockMs);
    return kClassicMiss;
}

// Two cursors advance by at most one each per call. target moves past a note once it is beyond the
// poor window. missScan walks every note, stepping over hit notes, and counts an unhit note as
// missed once it is past the missed window. The function returns true only when a miss was
// counted.
bool ScanClassicNotes(const ClassicChart& chart, ClassicJudgeState& state, const ClassicRules& rules,
                      int32_t clockMs, int32_t scrollPx) {
    const ClassicGeometry& g = rules.geometry;
    if (state.target < chart.noteCount() &&
        PastLine(g, ClassicItemY(chart.positions[state.target], scrollPx)) > rules.windows.poor)
        ++state.target;
    if (state.missScan >= chart.noteCount()) return false;
    if (state.hit[state.missScan]) {
        ++state.missScan;
        return false;
    }
    if (PastLine(g, ClassicItemY(chart.positions[state.missScan], scrollPx)) > rules.windows.missed) {
        CountMiss(state, rules, clockMs);
        ++state.missScan;
        return true;
    }
    return false;
}

// The last note is gone once it has left the screen by the poor window: above y -poor, or below
// 480 + poor in reverse.
bool ClassicLastNoteGone(const ClassicChart& chart, const ClassicRules& rules, int32_t scrollPx) {
    if (chart.noteCount() == 0) return true;
    const int32_t y = ClassicItemY(chart.positions.back(), scrollPx);
    return rules.geometry.reverse ? y >= 480 + rules.windows.poor : y <= -rules.windows.poor;
}

// first drops items that have left the band, and last takes in items that have entered it. In
// normal scroll, items leave above y 56 and enter above y 405; reverse mirrors this. Neither end
// moves back.
void AdvanceClassicRange(ClassicRange& range, const std::vector<int32_t>& positions, int32_t scrollPx, bool reverse) {
    const int32_t n = static_cast<int32_t>(positions.size());
    while (range.first < n && range.first <= range.last) {
        const int32_t y = ClassicItemY(positions[range.first], scrollPx);
        if (reverse ? y <= kBandBottom : y >= kBandTop) break;
        ++range.first;
    }
    while (range.last + 1 < n) {
        const int32_t y = ClassicItemY(positions[range.last + 1], scrollPx);
        if (reverse ? y <= kBandTop : y >= kBandBottom) break;
        ++range.last;
    }
}

// -1 means the note is not drawn; otherwise the value is an alpha. SUDDEN hides notes from y 260
// down and fades them in up to 225, so y 240 gives 20 * 255 / 35 = 145. HIDDEN is 0 at y 180 and
// above, and y 195 gives 127. Reverse mirrors both.
int32_t ClassicNoteAlpha(int32_t y, int32_t hidsud, bool reverse) {
    const bool hid = hidsud == 1 || hidsud == 3;
    const bool sud = hidsud == 2 || hidsud == 3;
    if (hidsud == 4) return -1;
    if (!reverse) {
        if (sud && y >= 260) return -1;
        if (sud && y >= 225) return (260 - y) * 255 / 35;
        if (hid && y <= 180) return 0;
        if (hid && y <= 210) return (y - 180) * 255 / 30;
        return 255;
    }
    if (sud && y <= 216) return -1;
    if (sud && y <= 251) return (y - 216) * 255 / 35;
    if (hid && y >= 296) return 0;
    if (hid && y >= 266) return (296 - y) * 255 / 30;
    return 255;
}

// Ramps up over 40 ms: t = 20 gives 20 / 0.4 * 2.55, truncated to 127. It is full from 40 to 129
// ms.
int32_t ClassicJudgementBrightness(int32_t t) {
    if (t < 0 || t >= 130) return -1;
    if (t < 40) return static_cast<int32_t>(t / 0.4 * 2.55);
    return 255;
}

bool ClassicIntroShows(const ClassicGeometry& geometry, int32_t storedPosition) {
    // The range is chosen on the written positions and only then negated for drawing, so with
    // REVERSE the items that land between y -10 and 56 are drawn too.
    if (geometry.reverse) return -static_cast<int64_t>(storedPosition) - geometry.scrollOrigin > 56;
    // In normal scroll, the intro shows items whose position less the origin is above the band's
    // bottom, y 405.
    return static_cast<int64_t>(storedPosition) - geometry.scrollOrigin < 405;
}
