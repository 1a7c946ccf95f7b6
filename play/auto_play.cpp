// Automatic neck, pick and wailing, and the adjust clicks.
#include "play/auto_play.h"

// Turns the AUTO and PLAYMODE settings into flags, then plays the flagged parts of a field and
// times the ADJUST clicks. ApplyAutoPlay overwrites the held frets, the pick and the wailing in
// the frame's input, and it moves state.nextNote, which the judgement also uses. The pick tests
// the frets already in the input, so the neck part runs first. AdvanceClick moves a click index
// that the caller owns, and only forward.
AutoModes AutoModesFor(int32_t autoSetting, int32_t playMode) {
    AutoModes m;
    m.neck = autoSetting == 1 || autoSetting == 3 || playMode == 2;
    m.pick = autoSetting == 2 || autoSetting == 3;
    m.wailing = autoSetting == 3 || autoSetting == 4;
    m.pickOnLine = autoSetting == 3;
    return m;
}

namespace {

void SkipPassedNotes(const ChartContext& chart, JudgeState& state, const JudgeFrame& frame, const JudgeRules& rules) {
    const int32_t last = chart.noteCount() - 1;
    // Stops at the last index, so the final note stays the target even after it has passed; with
    // no notes, last is -1 and nothing moves.
    while (state.nextNote < last && NotePassed(rules, chart.notePositions[state.nextNote], frame.scrollPx))
        ++state.nextNote;
}

}  // namespace

void ApplyAutoPlay(const ChartContext& chart, JudgeState& state, const AutoModes& modes, const JudgeFrame& frame,
                   const JudgeRules& rules, int32_t hiSpeedTenths, FieldInput& input) {
    const int32_t n = chart.noteCount();
    if (modes.neck) {
        // During a hold the frets follow the held note, and this branch leaves the next-note index
        // alone.
        if (state.hold.active) {
            for (int lane = 0; lane < kLaneCount; ++lane) input.held[lane] = chart.notes[state.hold.note].lanes[lane] != 0;
        } else {
            SkipPassedNotes(chart, state, frame, rules);
            input.held.fill(false);
            if (state.nextNote < n)
                for (int lane = 0; lane < kLaneCount; ++lane) input.held[lane] = chart.notes[state.nextNote].lanes[lane] != 0;
        }
    }
    if (modes.pick) {
        state.pickConsumed = false;
        SkipPassedNotes(chart, state, frame, rules);
        input.pickState = 0;
        // Fires only when the frets now in the input, whether automatic or the player's, match the
        // next note.
        if (state.nextNote < n && FretsMatch(chart, state.nextNote, HeldMaskOf(input))) {
            const int32_t y = ScreenY(chart.notePositions[state.nextNote], frame.scrollPx);
            const int32_t lead = modes.pickOnLine ? 0 : AutoLeadPx(hiSpeedTenths);
            // Example: hiSpeedTenths 25 gives a lead of 1 * 25 / 10 = 2, so without REVERSE and
            // with the line at y 400, the pick fires once y is below 402.
            const bool reached = rules.reverse ? y > rules.judgeLineY - lead : y < rules.judgeLineY + lead;
            if (reached) input.pickState = 1;
        }
    }
    if (modes.wailing) input.wailing = true;
}

bool AdvanceClick(const ChartContext& chart, int32_t& clickIndex, const JudgeFrame& frame, const JudgeRules& rules,
                  int32_t hiSpeedTenths, int32_t avDelayMs) {
    const int32_t n = chart.noteCount();
    const int32_t h = AutoLeadPx(hiSpeedTenths);
    // Converts the delay to pixels at the field's speed: 10 * 114 / 10 = 114 px/s, times 50 ms,
    // gives 5 px.
    const int32_t av = (hiSpeedTenths * 114 / 10) * avDelayMs / 1000;
    const int32_t beyond = rules.windows.poor - h - av;
    while (clickIndex < n) {
        const int32_t y = ScreenY(chart.notePositions[clickIndex], frame.scrollPx);
        const bool gone = rules.reverse ? y > rules.judgeLineY + beyond : y < rules.judgeLineY - beyond;
        if (!gone) break;
        ++clickIndex;
    }
    if (clickIndex >= n) return false;
    const int32_t y = ScreenY(chart.notePositions[clickIndex], frame.scrollPx);
    const bool reached = rules.reverse ? y > rules.judgeLineY - h - av : y < rules.judgeLineY + h + av;
    if (!reached) return false;
    ++clickIndex;
    return true;
}
