// The field's timing text (TIMING_DISPLAY): "FAST" or "SLOW" under the judgement text for every
// judged pick that is not PERFECT (1), or the signed offset in milliseconds (2). Shown as long as
// the judgement text, only for the judgement that came from a pick (a MISS has no timing).
#pragma once

#include "play/play_screen.h"

void DrawTimingDisplay(const PlayState& state, const PlayField& field, int32_t timingDisplay, int font);
