// Small hand-made charts for the judgement tests: notes at given positions with given lanes.
#pragma once

#include <vector>

#include "play/chart.h"
#include "play/judge.h"
#include "play/play_clock.h"

constexpr int32_t kOpen = -1;   // lane mask marker for an open note in the fixtures

struct FixtureNote {
    int32_t position = 0;
    int32_t mask = 1;          // R*1 + G*2 + B*4 + Y*8 + P*16, or kOpen
    int32_t longLength = 0;
    int32_t wailingType = 0;
    int32_t kind = kNoteStrum;
};

inline ChartContext MakeChart(const std::vector<FixtureNote>& notes) {
    ChartContext chart;
    for (const FixtureNote& f : notes) {
        NoteRecord note;
        if (f.mask == kOpen) {
            note.open = 1;
        } else {
            for (int lane = 0; lane < kLaneCount; ++lane) note.lanes[lane] = (f.mask >> lane) & 1;
        }
        note.longLength = f.longLength;
        note.wailingType = f.wailingType;
        note.kind = f.kind;
        chart.notes.push_back(note);
        chart.notePositions.push_back(f.position);
        chart.laneMasks.push_back(LaneMaskOf(note));
    }
    return chart;
}

// Notes every 57 pixels (a quarter note at 120 BPM, hi-speed 1.0), all R.
inline ChartContext MakeEvenChart(int32_t count, int32_t mask = 1) {
    std::vector<FixtureNote> notes;
    for (int32_t i = 0; i < count; ++i) notes.push_back({1000 + 57 * i, mask});
    return MakeChart(notes);
}

// Judge line y 95, hi-speed 1.0, no offsets.
inline JudgeRules MakeRules(const ChartContext& chart, bool reverse = false) {
    JudgeRules rules;
    rules.judgeLineY = reverse ? 422 : 95;
    rules.reverse = reverse;
    rules.windows = MakeJudgeWindows(10);
    rules.units = MakeScoreUnits(chart.noteCount());
    rules.wailingEffect = true;
    return rules;
}

// The scroll that puts a chart position exactly on the judge line, plus an offset in pixels.
inline int32_t ScrollOnLine(const JudgeRules& rules, int32_t position, int32_t offsetPx = 0) {
    return position - rules.judgeLineY + offsetPx;
}

inline FieldInput Hold(int32_t mask, int32_t pick = 0, bool wailing = false) {
    FieldInput input;
    for (int lane = 0; lane < kLaneCount; ++lane) input.held[lane] = (mask >> lane) & 1;
    input.pickState = pick;
    input.wailing = wailing;
    return input;
}

// One frame: input, then the judgement step.
inline JudgeEvents Frame(ChartContext& chart, JudgeState& state, const JudgeRules& rules, const FieldInput& input,
                         int32_t clockMs, int32_t scrollPx, int32_t boost = 1) {
    TakeFieldInput(state, input);
    return JudgeFieldFrame(chart, state, JudgeFrame{clockMs, scrollPx, boost}, rules);
}
