// The live input followed change by change: a screen keeps a mirror of the keys, joypad buttons
// and hat as they stood at its last frame and walks the frame's stamped changes through it, so it
// can ask what was held at the moment of each change. Plain records; no kit calls here.
#pragma once

#include <array>
#include <cstdint>

#include "kit/input_change.h"
#include "menus/settings.h"

struct InputMirror {
    int hatAngle = -1;
    int padButtons = 0;
    std::array<uint8_t, 256> keysDown{};

    void Apply(const KitInputChange& change);
    // The mirror as the bindings read it (valid while the mirror lives).
    LiveInput View() const;
};

// Where a change read at stampMs (KitNow milliseconds) lies on a screen's clock, in microseconds:
// the frame's clock reading less the time between the stamp and the KitNow reading the frame's
// clock was taken from. Kept within [earliestClockMs, frameClockMs]: a change is never later than
// the frame that delivers it, nor earlier than the frame before.
int64_t StampToClockMicros(double stampMs, int32_t frameClockMs, int32_t frameNowMs, int32_t earliestClockMs);
