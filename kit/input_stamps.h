// Stamped input: every key, joypad button and hat change the kit reads, in order, with the moment
// it was read on KitNow's timeline. The kit reads the window's and the joypad's events at least a
// thousand times a second while a frame waits for its turn, and applies them to the live input
// (KitKeyDown, KitPadButtons, KitPadHat) between frames as before; a screen that wants to know when
// within the frame a change happened takes the frame's changes here, once per frame. A plain
// record: rules may read it without calling the kit.
#pragma once

#include <cstdint>
#include <vector>

enum KitInputChangeKind : int32_t {
    kKitKeyChange = 0,         // code: DirectInput scan code; value: 1 down, 0 up
    kKitPadButtonsChange = 1,  // value: KitPadButtons(1) after the change (directions and buttons)
    kKitPadHatChange = 2,      // value: KitPadHat(1, 0) after the change, -1 centred
};

struct KitInputChange {
    int32_t kind = kKitKeyChange;
    int32_t code = 0;
    int32_t value = 0;
    // KitNow milliseconds at which the change was read, with its fraction; a key change that a
    // local X server timed carries the server's moment instead (kit/server_time.h). Headless: a scripted
    // "play MS" line is stamped exactly MS on the play clock it fired on, a frame line with the
    // clock of its frame.
    double stampMs = 0;
};

// The changes applied to the live input since the last call (or since the kit started), oldest
// first; out is replaced. The kit keeps at most the last 4096 when nobody takes them.
void KitTakeInputChanges(std::vector<KitInputChange>& out);
