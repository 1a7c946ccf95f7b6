// Pick judgement, combo and score, wailing, long-note holds and passed notes of one field, frame
// by frame. Plain functions over the chart and the field's judgement state: the screen passes in
// the clock, the scroll, the held buttons and the settings. No kit here.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "play/chart.h"
#include "play/score.h"

constexpr int32_t kNeverMs = -10000;

struct HoldState {
    bool active = false;
    int32_t note = -1;                  // index of the held note
    int32_t endPosition = 0;
    std::array<int32_t, 5> ticks{};     // tick positions
    int32_t ticksScored = 0;
    std::array<bool, kLaneCount> laneHeld{};  // lanes drawn as held this frame
};

// What the field reads from the controls (or the automatic player) this frame.
struct FieldInput {
    std::array<bool, kLaneCount> held{};  // R G B Y P
    int32_t pickState = 0;                // 0 none, 1 PICK(UP), 2 PICK(DOWN)
    bool wailing = false;
};
int32_t HeldMaskOf(const FieldInput& input);

// Per-field judgement state; the counters themselves live in the ChartContext.
struct JudgeState {
    int32_t nextNote = 0;
    int32_t passedNote = 0;
    std::vector<uint8_t> judged;        // the "CheckNote" table
    FieldInput input;
    int32_t previousPick = 0;
    bool pickConsumed = false;
    int32_t lastKind = -1;
    int32_t lastJudgeMs = kNeverMs;
    std::array<int32_t, kLaneCount> hitMs{kNeverMs, kNeverMs, kNeverMs, kNeverMs, kNeverMs};
    int32_t wailingWindowStartMs = kNeverMs;
    int32_t lastWailingMs = kNeverMs;
    HoldState hold;
    // Hammer-ons, pull-offs and taps: whether the held lanes changed with this input, the note a
    // HOPO may be hammered on (the one after the last note hit; -1 after a MISS until a note is
    // hit again), and the note just hit by fretting, whose own pick is not counted again.
    bool fretsChanged = false;
    int32_t hammerNote = 0;
    int32_t fretHitNote = -1;
    bool livesActive = false;
    int32_t lives = 0;
};

// Fixed for the play: geometry, windows, units and the settings the judgement reads.
struct JudgeRules {
    int32_t judgeLineY = 0;
    bool reverse = false;
    JudgeWindowsPx windows;
    ScoreUnits units;
    bool wailingEffect = true;   // WAILING_EFFECT 0
    bool fretHits = true;        // HOPOs and taps are hit by fretting (off while the neck or the pick plays itself)
};

struct JudgeFrame {
    int32_t clockMs = 0;
    int32_t scrollPx = 0;
    int32_t scoreBoost = 1;
};

// Clears counters and state for a fresh start (play start, and each return from the adjust screen).
void ResetJudgement(ChartContext& chart, JudgeState& state, int32_t riskyLives);
// A return to the adjust screen: counters, combo, score, note indices, the hold, the judged flags,
// the lane hit times and the last judgement start again; the RISKY lives, the wailing window and
// the last wailing (with its score boost) and the input carry on.
void ResetJudgementForAdjust(ChartContext& chart, JudgeState& state);
// Takes this frame's input; a pick state that differs from the last frame's frees the pick again.
void TakeFieldInput(JudgeState& state, const FieldInput& input);

// Which events of a frame the screen turns into sound.
struct JudgeEvents {
    int32_t judgedNote = -1;            // note hit this frame, -1 none
    bool wailingUsed = false;           // the wailing sound restarts
    int32_t misses = 0;                 // MISSes counted this frame
};
// Whether the held lanes hit note i: exactly its lanes (none for an open note); on a community chart
// a single note also with lower lanes held beside it.
bool FretsMatch(const ChartContext& chart, int32_t i, int32_t heldMask);

// The whole judgement step in its order: fret, pick, wailing, hold, passed notes.
JudgeEvents JudgeFieldFrame(ChartContext& chart, JudgeState& state, const JudgeFrame& frame, const JudgeRules& rules);

// The steps one by one (JudgeFieldFrame calls them in this order).
// A change of the held lanes hits the next note when it is a tap, or a HOPO right after the note
// before it was hit, and the lanes now held match it within the POOR window: judged like a pick at
// this moment. Only the next note counts, so a fret pressed early never takes a later note.
void JudgeFret(ChartContext& chart, JudgeState& state, const JudgeFrame& frame, const JudgeRules& rules,
               JudgeEvents& events);
// A pick right after a note hit by fretting, with its lanes still held and that note still inside
// the POOR window, belongs to that note when no other note lies nearer: it is not counted again.
void JudgePick(ChartContext& chart, JudgeState& state, const JudgeFrame& frame, const JudgeRules& rules,
               JudgeEvents& events);
void ApplyWailing(ChartContext& chart, JudgeState& state, const JudgeFrame& frame, const JudgeRules& rules,
                  JudgeEvents& events);
void UpdateHold(ChartContext& chart, JudgeState& state, const JudgeFrame& frame, const JudgeRules& rules);
void PassNotes(ChartContext& chart, JudgeState& state, const JudgeFrame& frame, const JudgeRules& rules,
               JudgeEvents& events);

// Screen y of a chart position (positions are already negated with REVERSE).
inline int32_t ScreenY(int32_t position, int32_t scrollPx) { return position - scrollPx; }
// Whether a note has passed the judge line by more than the POOR window.
bool NotePassed(const JudgeRules& rules, int32_t position, int32_t scrollPx);
