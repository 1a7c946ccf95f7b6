// The automatic player of the AUTO modes and of the computer-played second field, and the click
// timing of ADJUST+EFFECT. Plain functions over the chart and the field's judgement state.
#pragma once

#include <cstdint>

#include "play/chart.h"
#include "play/judge.h"

struct AutoModes {
    bool neck = false;     // AUTO 1 or 3, or PLAYMODE 2
    bool pick = false;     // AUTO 2 or 3
    bool wailing = false;  // AUTO 3 or 4
    bool pickOnLine = false;  // AUTO 3: picks when the note reaches the judge line; AUTO 2: h pixels early
};
AutoModes AutoModesFor(int32_t autoSetting, int32_t playMode);

// h = trunc(114 / 64) * HiSpeedTenths / 10: the early margin of AUTO 2 and of the clicks.
inline int32_t AutoLeadPx(int32_t hiSpeedTenths) { return (114 / 64) * hiSpeedTenths / 10; }

// Replaces the parts of the manual input that the modes play. Moves the next-note index past the
// notes that passed the judge line. Call before TakeFieldInput.
void ApplyAutoPlay(const ChartContext& chart, JudgeState& state, const AutoModes& modes, const JudgeFrame& frame,
                   const JudgeRules& rules, int32_t hiSpeedTenths, FieldInput& input);

// ADJUST+EFFECT: the click index moves past notes already beyond the line, and returns true when
// the note at the index reaches the click line (the click sounds and the index moves on).
bool AdvanceClick(const ChartContext& chart, int32_t& clickIndex, const JudgeFrame& frame, const JudgeRules& rules,
                  int32_t hiSpeedTenths, int32_t avDelayMs);
