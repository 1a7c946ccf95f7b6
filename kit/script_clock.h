// Scripted "play MS" lines on a play clock that runs at another speed than the kit clock (the
// practice mode's song time): they fire as with KitScriptPlayClock and are stamped with the kit
// moment at which the play clock stood at MS.
#pragma once

#include <cstdint>

// This frame's play clock playClockMs; the play clock reads 0 at kit time clockZeroKitMs and runs
// at speedPercent of the kit clock.
void KitScriptScaledPlayClock(int64_t playClockMs, double clockZeroKitMs, int32_t speedPercent);
