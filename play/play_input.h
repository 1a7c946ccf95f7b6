// What five-button and classic play both read each frame: the pick, the stamped changes timed on
// the play clock, the frame's moment, and the seed of their shuffles.
#pragma once

#include <cstdint>
#include <vector>

#include "menus/settings.h"
#include "menus/stamped_input.h"
#include "play/press_judge.h"

// The pick as the judgement takes it: 1 up, 2 down (up wins when both are held), 0 none.
int32_t ReadPickState(const Bindings& bindings);

// The frame's changes as field inputs on the play clock; the stamped input keeps only its mirror.
std::vector<TimedFieldInput> TakeTimedChanges(StampedInput& stamped, const Bindings& bindings, int32_t clockMs,
                                              int32_t frameNowMs, int32_t previousClockMs);

// The KitNow moment the frame's clock reading stands for: the reading itself, unless the music's
// start restarted the clock this frame (then the new start plus the clock).
int32_t FrameNowMs(int32_t nowMs, int32_t clockStartBeforeMs, int32_t clockStartMs, int32_t clockMs);

// The seed of a play's shuffles: the time, or in a headless run the virtual clock, so a scripted
// run replays exactly.
uint32_t PlayShuffleSeed();
