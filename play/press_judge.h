// Judging at the moment of the press: the frame's stamped input changes turned into the field's
// input at each moment, and the pick, the wailing and the long-note release of each moment judged
// at the scroll of its own clock (the frame's formulas and truncations, at a clock with a fraction).
// Counters, combo, gauge and the times shown on the field stay with the frame, as does everything
// else of the frame (the miss scan, the hold ticks, the automatic player). Plain functions; no kit.
#pragma once

#include <cstdint>
#include <vector>

#include "kit/input_change.h"
#include "menus/input_timeline.h"
#include "play/auto_play.h"
#include "play/judge.h"
#include "play/play_clock.h"

// The field's input from the bound functions: neck R..P, pick (UP before DOWN), wailing.
FieldInput FieldInputFrom(const Bindings& bindings, const LiveInput& live);

// The field's input after a change, with the moment of the change on the play clock.
struct TimedFieldInput {
    FieldInput input;
    int64_t clockMicros = 0;
};
// Walks the frame's changes through the mirror (which ends at the input after them) and returns
// the input after each change that alters it. Clock conversion as StampToClockMicros.
std::vector<TimedFieldInput> FieldInputChanges(const Bindings& bindings, InputMirror& mirror,
                                               const std::vector<KitInputChange>& changes, int32_t frameClockMs,
                                               int32_t frameNowMs, int32_t earliestClockMs);

// Pixels of scroll travelled at a clock in microseconds: trunc(trunc(trunc(H x 114 / 10) x clock /
// 1000) x MSPEED / 100) with the clock in milliseconds as a real number.
int64_t ScrollDistanceAtMicros(int32_t hiSpeedTenths, int64_t clockMicros, int32_t mspeed);
int32_t ScrollAtMicros(const ScrollGeometry& geometry, int64_t clockMicros, int32_t mspeed);
// The clock (ms, with its fraction) at which a note at this stored position lies exactly on the
// judge line, and a judgement's signed offset from it (late positive).
double NoteLineClockMs(const ScrollGeometry& geometry, int32_t position, int32_t mspeed);

// One judged pick: the note, its kind and the moment (ms on the play clock) it was judged at.
struct PickJudgement {
    int32_t note = -1;
    int32_t kind = -1;
    double clockMs = 0;
};

struct PressJudgeContext {
    ScrollGeometry geometry;
    int32_t mspeed = 100;
    JudgeRules rules;
    AutoModes modes;
    int32_t hiSpeedTenths = 10;
    int32_t frameClockMs = 0;
    int32_t scoreBoost = 1;
};
// The frame's changes in order: for each, a long note whose button was let go ends at that scroll
// (a tick that reached the line before counts), then the pick and the wailing are judged there.
// Judged picks are appended to picks when it is given.
JudgeEvents JudgeChangesAtPress(ChartContext& chart, JudgeState& state, const std::vector<TimedFieldInput>& changes,
                                const PressJudgeContext& context, std::vector<PickJudgement>* picks);
