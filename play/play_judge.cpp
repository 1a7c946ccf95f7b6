// The judgement steps of five-button play: the player's input (stamped and per frame) or the
// automatic player, the judgement of a field, the hit offsets, and the field's view after it.
#include "play/play_steps.h"

#include <cstdlib>
#include <vector>

#include "kit/kit.h"
#include "menus/bindings_input.h"
#include "play/auto_play.h"
#include "play/play_input.h"
#include "play/press_judge.h"

// Seeded once a run (PlayShuffleSeed).
ShuffleRandom& PlayRandom() {
    static ShuffleRandom rng(PlayShuffleSeed());
    return rng;
}

void SetUpField(PlayField& field, const Settings& settings) {
    const FieldOptions& o = field.options;
    field.geometry = MakeScrollGeometry(o.hiSpeedTenths, o.reverse != 0, o.judge, o.timing);
    field.rules.judgeLineY = field.geometry.judgeLineY;
    field.rules.reverse = o.reverse != 0;
    field.rules.windows = MakeJudgeWindows(o.hiSpeedTenths);
    field.rules.units = MakeScoreUnits(field.chart.noteCount());
    field.rules.wailingEffect = settings.WAILING_EFFECT == 0;
    field.gaugeSteps = MakeGaugeSteps(field.chart.noteCount());
    field.autoModes = AutoModesFor(o.autoValue, field.xShift != 0 ? 0 : settings.PLAYMODE);
    field.rules.fretHits = !field.autoModes.neck && !field.autoModes.pick;
    field.active = true;
}

// The start scroll, the visible items, and the reverse layout.
void StartFieldView(PlayField& field) {
    const bool reverse = field.options.reverse != 0;
    if (reverse) {
        for (int32_t& y : field.chart.notePositions) y = -y;
        for (int32_t& y : field.chart.barLines) y = -y;
    }
    field.scrollPx = field.geometry.scrollOrigin;
    field.notesVisible = StartVisibleRange(field.chart.notePositions, field.scrollPx, reverse);
    field.barsVisible = StartVisibleRange(field.chart.barLines, field.scrollPx, reverse);
}

void PlayEffect(int sound) {
    KitStopSound(sound);
    KitPlaySound(sound, kKitPlayBackground, 1);
}

namespace {

FieldInput ReadManualInput(const Bindings& bindings) {
    FieldInput input;
    for (int lane = 0; lane < kLaneCount; ++lane) input.held[lane] = IsFunctionDown(bindings, kFuncR + lane) != 0;
    input.pickState = ReadPickState(bindings);
    input.wailing = IsFunctionDown(bindings, kFuncWailing) != 0;
    return input;
}

void NoteHitOffset(PlayField& field, int32_t note, int32_t kind, double judgedAtMs, int32_t frameClockMs,
                   int32_t mspeed) {
    const double lineMs = NoteLineClockMs(field.geometry, field.chart.notePositions[note], mspeed);
    AddHitOffset(field.timing, static_cast<float>(judgedAtMs - lineMs), kind, frameClockMs);
}

// In practice the play clock runs in song time: a stamp is moved to the kit moment that lies as far
// before the frame's reading as its song time lies before the frame's clock, so the conversion to
// the play clock below gives its song time.
void StampsInSongTime(std::vector<KitInputChange>& changes, const PassClock& pass, int32_t frameClockMs,
                      int32_t frameNowMs) {
    for (KitInputChange& change : changes)
        change.stampMs = frameNowMs - (frameClockMs - PassClockAtKitMs(pass, change.stampMs));
}

// With JUDGE_AT_PRESS 1, the player's changes of this frame are judged at their own moments
// before the frame's own step; with 0 they only move the mirror on. A practice pass gives its clock.
void JudgeStampedChanges(PlayState& state, PlayField& field, const Settings& s, const Bindings& bindings,
                         int32_t boost, const PassClock* pass) {
    TakeFrameChanges(state.stamped);
    if (s.JUDGE_AT_PRESS != 1) {
        FinishFrameChanges(state.stamped);
        return;
    }
    // The practice chart scrolls at MSPEED 100 whatever the setting.
    const int32_t mspeed = pass != nullptr ? 100 : s.MSPEED;
    if (pass != nullptr) StampsInSongTime(state.stamped.changes, *pass, state.clockMs, state.frameNowMs);
    const std::vector<TimedFieldInput> changes =
        TakeTimedChanges(state.stamped, bindings, state.clockMs, state.frameNowMs, state.previousClockMs);
    PressJudgeContext context;
    context.geometry = field.geometry;
    context.mspeed = mspeed;
    context.rules = field.rules;
    context.modes = field.autoModes;
    context.hiSpeedTenths = field.options.hiSpeedTenths;
    context.frameClockMs = state.clockMs;
    context.scoreBoost = boost;
    std::vector<PickJudgement> picks;
    const JudgeEvents events = JudgeChangesAtPress(field.chart, field.judge, changes, context, &picks);
    for (const PickJudgement& pick : picks) NoteHitOffset(field, pick.note, pick.kind, pick.clockMs, state.clockMs, mspeed);
    if (events.wailingUsed) PlayEffect(state.bombSound);
}

}  // namespace

void JudgeField(PlayState& state, PlayField& field, const Settings& settings, const Bindings& bindings, bool manual,
                const PassClock* pass) {
    // Each field keeps its own boost, from its own last wailing.
    const int32_t boost = state.clockMs - field.judge.lastWailingMs <= kScoreBoostMs ? 2 : 1;
    if (manual) state.scoreBoost = boost;
    const JudgeFrame frame{state.clockMs, field.scrollPx, boost};
    if (manual) JudgeStampedChanges(state, field, settings, bindings, boost, pass);
    FieldInput input = manual ? ReadManualInput(bindings) : FieldInput{};
    ApplyAutoPlay(field.chart, field.judge, field.autoModes, frame, field.rules, field.options.hiSpeedTenths, input);
    TakeFieldInput(field.judge, input);
    const JudgeEvents events = JudgeFieldFrame(field.chart, field.judge, frame, field.rules);
    if (manual && events.judgedNote >= 0)
        NoteHitOffset(field, events.judgedNote, field.judge.lastKind, state.clockMs, state.clockMs,
                      pass != nullptr ? 100 : settings.MSPEED);
    if (events.wailingUsed) PlayEffect(state.bombSound);
}

void UpdateFieldView(PlayState& state, PlayField& field, const Settings& settings) {
    const bool frozen = field.xShift != 0 || field.options.autoValue == 3 || settings.PLAYMODE != 0;
    field.gauge = UpdateGauge(field.gauge, field.gaugeSteps, field.judge.lastKind, field.judge.lastJudgeMs,
                              state.clockMs, frozen);
    if (field.gauge / 1000 >= 21) {
        field.dangerActive = false;
    } else if (field.gauge / 1000 >= 2 && !field.dangerActive) {
        field.dangerActive = true;
        field.dangerStartMs = state.clockMs;
    }
    const bool reverse = field.options.reverse != 0;
    AdvanceVisibleRange(field.notesVisible, field.chart.notePositions, field.scrollPx, reverse, false);
    AdvanceVisibleRange(field.barsVisible, field.chart.barLines, field.scrollPx, reverse, true);
    const int32_t judgeImageY = reverse ? 408 - static_cast<int32_t>(field.options.judge * 0.4)
                                        : 85 + static_cast<int32_t>(field.options.judge * 0.4);
    field.pulseFrame = StepComboPulse(field.pulse, field.chart.barLines, field.scrollPx, reverse,
                                      reverse ? judgeImageY : judgeImageY + 4);
}

