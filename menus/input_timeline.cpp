// Mirror of the live input and the stamp arithmetic.
#include "menus/input_timeline.h"

#include <algorithm>
#include <cmath>

void InputMirror::Apply(const KitInputChange& change) {
    switch (change.kind) {
        case kKitKeyChange:
            // Codes outside 1..255 are dropped, and any nonzero value counts as down.
            if (change.code > 0 && change.code < 256) keysDown[static_cast<size_t>(change.code)] = change.value != 0 ? 1 : 0;
            break;
        case kKitPadButtonsChange: padButtons = change.value; break;
        case kKitPadHatChange: hatAngle = change.value; break;
        default: break;
    }
}

LiveInput InputMirror::View() const {
    LiveInput input;
    input.hatAngle = hatAngle;
    input.padButtons = padButtons;
    // Points into the mirror's own array, so later Apply calls show through an earlier view.
    input.keysDown = keysDown.data();
    return input;
}

// Example: frame clock 5000, frame KitNow 10000, stamp 9990 gives 10 ms since the stamp and
// 4990000 µs. Across a wrap, KitNow 100 and stamp 2147483600 give -2147483500, which the
// correction turns into 148 ms, so 4852000 µs.
int64_t StampToClockMicros(double stampMs, int32_t frameClockMs, int32_t frameNowMs, int32_t earliestClockMs) {
    double sinceStampMs = static_cast<double>(frameNowMs) - stampMs;
    // KitNow wraps after 2^31 ms; a stamp from just before the wrap is still close behind.
    if (sinceStampMs < -1073741824.0) sinceStampMs += 2147483648.0;
    const int64_t micros = std::llround((static_cast<double>(frameClockMs) - sinceStampMs) * 1000.0);
    const int64_t latest = static_cast<int64_t>(frameClockMs) * 1000;
    // Taking the smaller of the two keeps the clamp's lower bound from exceeding its upper bound
    // when earliestClockMs is past frameClockMs.
    const int64_t earliest = std::min<int64_t>(static_cast<int64_t>(earliestClockMs) * 1000, latest);
    return std::clamp(micros, earliest, latest);
}
