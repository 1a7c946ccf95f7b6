// Stamped input: every key, joypad button and hat change the kit reads, in order, with the moment
// it was read on KitNow's timeline. The kit reads the window's and the joypad's events at least a
// thousand times a second while a frame waits for its turn, and applies them to the live input
// (KitKeyDown, KitPadButtons, KitPadHat) between frames as before; a screen that wants to know when
// within the frame a change happened takes the frame's changes here, once per frame. The record
// itself is kit/input_change.h, which rules may read without the kit.
#pragma once

#include <vector>

#include "kit/input_change.h"

// The changes applied to the live input since the last call (or since the kit started), oldest
// first; out is replaced. The kit keeps at most the last 4096 when nobody takes them.
void KitTakeInputChanges(std::vector<KitInputChange>& out);
