// Classic play judged at the moment of the press: each pick of the frame's stamped changes is
// judged with the buttons held at that moment and at the scroll of its own clock. Plain functions.
#pragma once

#include <cstdint>
#include <vector>

#include "classic/classic_judge.h"
#include "play/press_judge.h"

// Scroll at a clock in microseconds (the frame's formula at a clock with a fraction).
int32_t ClassicScrollAtMicros(const ClassicGeometry& geometry, int64_t clockMicros, int32_t mspeed);
// Takes each change's pick state and judges a fresh pick there; the counts, combo and the time of
// the last judgement stay with the frame (frameClockMs).
void JudgeClassicChangesAtPress(const ClassicChart& chart, ClassicJudgeState& state, const ClassicRules& rules,
                                const std::vector<TimedFieldInput>& changes, int32_t mspeed, int32_t frameClockMs);
