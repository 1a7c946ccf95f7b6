// Judgement of one field, frame by frame.
#include "play/judge.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

// Lane n sets bit n; holding lanes 0 and 2 gives 5.
int32_t HeldMaskOf(const FieldInput& input) {
    int32_t mask = 0;
    for (int lane = 0; lane < kLaneCount; ++lane)
        if (input.held[lane]) mask |= 1 << lane;
    return mask;
}

// judged is sized to the chart's notes, all unjudged; lives are counted only when riskyLives is
// nonzero.
void ResetJudgement(ChartContext& chart, JudgeState& state, int32_t riskyLives) {
    chart.perfect = chart.great = chart.good = chart.poor = chart.miss = 0;
    chart.combo = chart.maxCombo = chart.score = 0;
    state = JudgeState{};
    state.judged.assign(chart.notes.size(), 0);
    state.livesActive = riskyLives != 0;
    state.lives = riskyLives;
}

// The kept fields are copied before ResetJudgement replaces the whole state; its freshly zeroed
// judged table is then moved into the new state, so counters and indices start again while input,
// pick edge, wailing and lives carry on.
void ResetJudgementForAdjust(ChartContext& chart, JudgeState& state) {
    JudgeState fresh;
    fresh.input = state.input;
    fresh.previousPick = state.previousPick;
    fresh.pickConsumed = state.pickConsumed;
    fresh.wailingWindowStartMs = state.wailingWindowStartMs;
    fresh.lastWailingMs = state.lastWailingMs;
    fresh.livesActive = state.livesActive;
    fresh.lives = state.lives;
    ResetJudgement(chart, state, 0);
    fresh.judged = std::move(state.judged);
    state = std::move(fresh);
}

void TakeFieldInput(JudgeState& state, const FieldInput& input) {
    // Compared before state.input is overwritten, so the new held lanes are measured against the
    // last frame's.
    state.fretsChanged = HeldMaskOf(input) != HeldMaskOf(state.input);
    state.input = input;
    // Holding the pick in one state frees it only once; the same state on later frames stays
    // consumed and judges nothing.
    if (input.pickState != state.previousPick) state.pickConsumed = false;
    state.previousPick = input.pickState;
}

namespace {

// The combo being ended is folded into maxCombo before it is zeroed.
void BreakCombo(ChartContext& chart) {
    chart.maxCombo = std::max(chart.maxCombo, chart.combo);
    chart.combo = 0;
}

void CountMiss(ChartContext& chart, JudgeState& state, int32_t clockMs, JudgeEvents& events) {
    ++chart.miss;
    // -1 matches no note index, so no HOPO can be hammered on until a note is hit again.
    state.hammerNote = -1;
    if (state.livesActive) --state.lives;
    BreakCombo(chart);
    state.lastKind = kMiss;
    state.lastJudgeMs = clockMs;
    ++events.misses;
}

// POOR and any unlisted kind break the combo and score nothing; the other kinds raise the combo
// first, so JudgementPoints sees the combo including this note.
void ApplyJudgement(ChartContext& chart, int32_t kind, const JudgeFrame& frame, const JudgeRules& rules) {
    switch (kind) {
        case kPerfect: ++chart.perfect; break;
        case kGreat: ++chart.great; break;
        case kGood: ++chart.good; break;
        default:
            ++chart.poor;
            BreakCombo(chart);
            return;
    }
    ++chart.combo;
    chart.score += static_cast<int32_t>(JudgementPoints(rules.units, kind, chart.combo, chart.perfect,
                                                        chart.noteCount(), frame.scoreBoost));
}

void StartHold(const ChartContext& chart, JudgeState& state, int32_t note, const JudgeRules& rules) {
    const int32_t y = chart.notePositions[note];
    const int32_t length = chart.notes[note].longLength;
    const int32_t sign = rules.reverse ? -1 : 1;
    HoldState& hold = state.hold;
    hold = HoldState{};
    hold.active = true;
    hold.note = note;
    hold.endPosition = y + sign * length;
    // Ticks sit at 1/6 to 5/6 of the length, with integer division: y 1000 and length 600 give
    // ticks 1100 to 1500 and an end of 1600, all negated in direction under REVERSE.
    for (int k = 1; k <= 5; ++k) hold.ticks[k - 1] = y + sign * k * (length / 6);
}

// A note hit by a pick or a fret: counters, combo, score, the lane explosions, the wailing window
// and the hold.
void HitNote(ChartContext& chart, JudgeState& state, int32_t note, int32_t kind, const JudgeFrame& frame,
             const JudgeRules& rules, JudgeEvents& events) {
    state.judged[note] = 1;
    state.nextNote = note + 1;
    // The note after the hit is the one a HOPO may now be hammered on.
    state.hammerNote = note + 1;
    state.lastKind = kind;
    state.lastJudgeMs = frame.clockMs;
    ApplyJudgement(chart, kind, frame, rules);
    events.judgedNote = note;
    const NoteRecord& record = chart.notes[note];
    // The held lanes light up; on a community chart the lanes held below a single note for
    // anchoring do not, only the note's own.
    bool anyLit = false;
    for (int lane = 0; lane < kLaneCount; ++lane) {
        // A community chart lights the note's own lanes; an own chart lights whatever lanes are
        // held.
        const bool lit = chart.community ? record.lanes[lane] != 0 : state.input.held[lane];
        if (lit) {
            state.hitMs[lane] = frame.clockMs;
            anyLit = true;
        }
    }
    // When no lane lit, such as an open note or nothing held, every lane gets the hit time.
    if (!anyLit) state.hitMs.fill(frame.clockMs);
    if (record.wailingType >= 1) state.wailingWindowStartMs = frame.clockMs;
    // A POOR hit never starts a hold.
    if (record.longLength > 0 && kind != kPoor) StartHold(chart, state, note, rules);
}

}  // namespace

bool FretsMatch(const ChartContext& chart, int32_t i, int32_t heldMask) {
    const int32_t mask = chart.laneMasks[i];
    // An exact match covers every kind of note; an open note's mask is 0, so it matches only when
    // nothing is held.
    if (heldMask == mask) return true;
    // Anchoring: the note's lane is the highest one held. mask is a single lane here, so the lanes
    // below it are mask - 1.
    if (!chart.community || chart.notes[i].open != 0 || (mask & (mask - 1)) != 0 || mask == 0) return false;
    // Nothing above the note's lane may be held, and the lane itself must be: for mask 4 (lane 2),
    // held 7 matches, while held 12 fails because lane 3 is above it.
    return (heldMask & ~(mask | (mask - 1))) == 0 && (heldMask & mask) != 0;
}

bool NotePassed(const JudgeRules& rules, int32_t position, int32_t scrollPx) {
    const int32_t y = ScreenY(position, scrollPx);
    // Normal play counts a note as passed once its y is more than the POOR window above the judge
    // line; REVERSE takes the same distance below it.
    return rules.reverse ? y > rules.judgeLineY + rules.windows.poor : y < rules.judgeLineY - rules.windows.poor;
}

void JudgePick(ChartContext& chart, JudgeState& state, const JudgeFrame& frame, const JudgeRules& rules,
               JudgeEvents& events) {
    if (state.input.pickState == 0) {
        // Releasing the pick frees it for the next pick.
        state.pickConsumed = false;
        return;
    }
    if (state.pickConsumed) return;
    const int32_t held = HeldMaskOf(state.input);
    const int32_t n = chart.noteCount();
    int32_t matched = -1;
    int32_t kind = -1;
    // Only the next note and the one after it are tried; the first whose frets match and whose
    // distance lies inside a window is taken, so a pick can skip one note.
    for (int32_t k = 0; k < 2 && state.nextNote + k < n; ++k) {
        const int32_t i = state.nextNote + k;
        if (!FretsMatch(chart, i, held)) continue;
        // The distance is the note's screen y from the judge line, whichever side it is on.
        const int32_t d = std::abs(chart.notePositions[i] - rules.judgeLineY - frame.scrollPx);
        kind = KindForDistance(rules.windows, d);
        if (kind >= 0) {
            matched = i;
            break;
        }
    }
    // The pick is consumed even when nothing matched, so one held pick costs at most one MISS.
    state.pickConsumed = true;
    const int32_t fretHit = state.fretHitNote;
    // The fret-hit note is cleared on every pick, so it can excuse only the first pick after it.
    state.fretHitNote = -1;
    if (fretHit >= 0 && FretsMatch(chart, fretHit, held)) {
        const int32_t d = std::abs(chart.notePositions[fretHit] - rules.judgeLineY - frame.scrollPx);
        const bool nearer = matched >= 0 &&
                            std::abs(chart.notePositions[matched] - rules.judgeLineY - frame.scrollPx) < d;
        // The pick is taken as the strum of the note just fretted: no MISS and no second
        // judgement, unless another matched note lies nearer.
        if (d <= rules.windows.poor && !nearer) return;
    }
    if (matched < 0) {
        // A pick that finds no matching note in any window counts as a MISS and breaks the combo.
        CountMiss(chart, state, frame.clockMs, events);
        return;
    }
    HitNote(chart, state, matched, kind, frame, rules, events);
}

void JudgeFret(ChartContext& chart, JudgeState& state, const JudgeFrame& frame, const JudgeRules& rules,
               JudgeEvents& events) {
    if (!state.fretsChanged || !rules.fretHits) return;
    // The change is used once, even when it hits nothing.
    state.fretsChanged = false;
    const int32_t i = state.nextNote;
    if (i >= chart.noteCount()) return;
    const int32_t noteKind = chart.notes[i].kind;
    // A tap is always hit by fretting; a HOPO only when it directly follows a note hit, as tracked
    // by hammerNote.
    if (noteKind != kNoteTap && !(noteKind == kNoteHopo && state.hammerNote == i)) return;
    if (!FretsMatch(chart, i, HeldMaskOf(state.input))) return;
    const int32_t kind = KindForDistance(rules.windows, std::abs(chart.notePositions[i] - rules.judgeLineY - frame.scrollPx));
    if (kind < 0) return;
    HitNote(chart, state, i, kind, frame, rules, events);
    // Set after HitNote, so this frame's pick, judged next, sees the note just fretted.
    state.fretHitNote = i;
}

void ApplyWailing(ChartContext& chart, JudgeState& state, const JudgeFrame& frame, const JudgeRules& rules,
                  JudgeEvents& events) {
    if (!rules.wailingEffect || !state.input.wailing) return;
    if (frame.clockMs - state.wailingWindowStartMs > kWailingWindowMs) return;
    // The bonus is counted only within kWailingWindowMs after a wailing note was hit, and from the
    // combo at that moment.
    chart.score += static_cast<int32_t>(WailingBonus(chart.combo));
    state.wailingWindowStartMs = kNeverMs;
    state.lastWailingMs = frame.clockMs;
    events.wailingUsed = true;
}

void UpdateHold(ChartContext& chart, JudgeState& state, const JudgeFrame& frame, const JudgeRules& rules) {
    HoldState& hold = state.hold;
    // Cleared every frame, so a released or ended hold draws no held lanes.
    hold.laneHeld.fill(false);
    if (!hold.active) return;
    const NoteRecord& note = chart.notes[hold.note];
    for (int lane = 0; lane < kLaneCount; ++lane) {
        if (note.lanes[lane] == 0) continue;
        if (state.input.held[lane]) {
            hold.laneHeld[lane] = true;
        } else {
            // Letting go of any lane of the note ends the hold for good; no later frame restarts
            // it.
            hold.active = false;
        }
    }
    if (!hold.active) return;
    const int32_t endY = ScreenY(hold.endPosition, frame.scrollPx);
    // The hold ends once its end position reaches the judge line, with five pixels of slack in
    // normal play.
    if (rules.reverse ? endY > rules.judgeLineY : endY < rules.judgeLineY + 5) {
        hold.active = false;
        return;
    }
    // At most one tick is scored per frame, in order, and never more than five.
    if (hold.ticksScored < 5) {
        const int32_t tickY = ScreenY(hold.ticks[hold.ticksScored], frame.scrollPx) - rules.judgeLineY;
        if (rules.reverse ? tickY > 0 : tickY < 0) {
            chart.score += kHoldTickPoints;
            ++hold.ticksScored;
        }
    }
}

void PassNotes(ChartContext& chart, JudgeState& state, const JudgeFrame& frame, const JudgeRules& rules,
               JudgeEvents& events) {
    const int32_t n = chart.noteCount();
    // nextNote moves past at most one note per frame, whether it was judged or not.
    if (state.nextNote < n && NotePassed(rules, chart.notePositions[state.nextNote], frame.scrollPx))
        ++state.nextNote;
    if (state.passedNote < n) {
        // passedNote trails behind: judged notes are skipped, and an unjudged one counts as a MISS
        // only after it passes the POOR window, one note per frame.
        if (state.judged[state.passedNote]) {
            ++state.passedNote;
        } else if (NotePassed(rules, chart.notePositions[state.passedNote], frame.scrollPx)) {
            CountMiss(chart, state, frame.clockMs, events);
            ++state.passedNote;
        }
    }
}

JudgeEvents JudgeFieldFrame(ChartContext& chart, JudgeState& state, const JudgeFrame& frame, const JudgeRules& rules) {
    JudgeEvents events;
    // Fret comes before pick so that a note fretted this frame already excuses this frame's pick;
    // passed notes are counted last, after both could still hit them.
    JudgeFret(chart, state, frame, rules, events);
    JudgePick(chart, state, frame, rules, events);
    ApplyWailing(chart, state, frame, rules, events);
    UpdateHold(chart, state, frame, rules);
    PassNotes(chart, state, frame, rules, events);
    return events;
}
