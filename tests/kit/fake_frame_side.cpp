// The frame-side functions the media side calls, over a virtual clock.
#include "tests/kit/fake_frame_side.h"

#include <cmath>

#include "kit/kit.h"
#include "kit/kit_internal.h"

namespace {
double g_virtualMs = 0.0;
}

namespace fake_frame_side {

void ResetClock() { g_virtualMs = 0.0; }

void AdvanceMs(double ms) {
    g_virtualMs += ms;
    // The virtual sound device moves by the same amount, so audio and clock stay in step.
    kitint::AudioAdvanceVirtual(ms);
}

void AdvanceFrames(int frames) {
    for (int i = 0; i < frames; ++i) AdvanceMs(1000.0 / 60.0);
}

}  // namespace fake_frame_side

// Adds 1e-6 before flooring, so a sum of 1000/60 steps that lands a hair under a whole millisecond
// in floating point still reads as that millisecond instead of one less.
int32_t KitNow() { return static_cast<int32_t>(std::floor(g_virtualMs + 1e-6)); }
void KitWait(int32_t ms) { fake_frame_side::AdvanceMs(ms); }
bool KitIsHeadless() { return true; }

namespace kitint {
bool Headless() { return true; }
double NowMsExact() { return g_virtualMs; }
std::chrono::steady_clock::time_point ClockOrigin() {
    static const std::chrono::steady_clock::time_point origin = std::chrono::steady_clock::now();
    return origin;
}
int MovieIdOfImage(int image) { return image; }
bool PollEndRequest() { return false; }
}  // namespace kitint
