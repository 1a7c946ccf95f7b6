// One stamped input change as the kit reports it (kit/input_stamps.h): a plain record without
// SDL, so the rules that judge picks at their stamps read it without linking the kit.
#pragma once

#include <cstdint>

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
