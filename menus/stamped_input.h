// A screen's stamped input: the mirror of the live input at its last frame and the changes the
// kit read since, for screens that judge a press at the moment it was made.
#pragma once

#include <vector>

#include "kit/input_stamps.h"
#include "menus/input_timeline.h"

struct StampedInput {
    InputMirror mirror;                      // the input before this frame's changes
    std::vector<KitInputChange> changes;     // this frame's changes, oldest first
};
// Forgets the changes read so far and mirrors the live input as it is now (at the start of a play).
void StartStampedInput(StampedInput& input);
// Takes the changes read since the last frame (the mirror still shows the input before them).
void TakeFrameChanges(StampedInput& input);
// After the frame has used its changes: the mirror moves on to the input after them.
void FinishFrameChanges(StampedInput& input);
