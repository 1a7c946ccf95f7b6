// A stand-in for the kit's frame side in the media tests: a virtual clock that, like the headless
// game, moves the virtual sound device along with it. Movie ids double as image handles.
#pragma once

#include <cstdint>

namespace fake_frame_side {

// Restarts the virtual clock at 0.
void ResetClock();
// One presented frame: the clock moves by 1000/60 ms.
void AdvanceFrames(int frames);
void AdvanceMs(double ms);

}  // namespace fake_frame_side
