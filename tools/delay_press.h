// Phase one of the calibration judged at the moment of the press: each pick of the frame's
// stamped changes is judged, and its offset recorded, at the scroll of its own moment. Plain.
#pragma once

#include <cstdint>
#include <vector>

#include "play/press_judge.h"
#include "tools/delay_rules.h"

// The scroll value at a phase clock in microseconds (the frame's formula with a fraction).
int32_t DelayScrollAtMicros(const DelayGeometry& geometry, int64_t elapsedMicros);
// Takes each change's pick and judges a fresh one there; lane hit times stay with the frame.
void JudgeDelayChangesAtPress(const ChartContext& chart, DelayPhaseState& state, const DelayGeometry& geometry,
                              const std::vector<TimedFieldInput>& changes, int32_t frameElapsedMs);
