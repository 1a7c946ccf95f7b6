// The frame input both play screens share.
#include "play/play_input.h"

#include <ctime>

#include "kit/kit.h"
#include "menus/bindings_input.h"

int32_t ReadPickState(const Bindings& bindings) {
    if (IsFunctionDown(bindings, kFuncPickUp)) return 1;
    if (IsFunctionDown(bindings, kFuncPickDown)) return 2;
    return 0;
}

std::vector<TimedFieldInput> TakeTimedChanges(StampedInput& stamped, const Bindings& bindings, int32_t clockMs,
                                              int32_t frameNowMs, int32_t previousClockMs) {
    std::vector<TimedFieldInput> changes =
        FieldInputChanges(bindings, stamped.mirror, stamped.changes, clockMs, frameNowMs, previousClockMs);
    // The transitions are handed over in this call and then dropped, so the next frame's call sees
    // only newer changes; the mirror stays as FieldInputChanges left it.
    stamped.changes.clear();
    return changes;
}

int32_t FrameNowMs(int32_t nowMs, int32_t clockStartBeforeMs, int32_t clockStartMs, int32_t clockMs) {
    // For example, if the start moved from 1000 to 1200 this frame and the clock reads 5, the
    // moment is 1205; otherwise it is nowMs unchanged.
    return clockStartMs != clockStartBeforeMs ? clockStartMs + clockMs : nowMs;
}

uint32_t PlayShuffleSeed() {
    // The wall clock gives whole seconds.
    return KitIsHeadless() ? static_cast<uint32_t>(KitNow()) : static_cast<uint32_t>(std::time(nullptr));
}
