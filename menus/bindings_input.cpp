// IsFunctionDown over the kit's live input.
#include "menus/bindings_input.h"

#include "kit/kit.h"

// Polls all 256 scan codes into the caller's array; the returned input points at that array, so it
// is valid only while the array lives.
LiveInput ReadLiveInput(uint8_t (&keysDown)[256]) {
    for (int code = 0; code < 256; ++code) keysDown[code] = KitKeyDown(code) != 0 ? 1 : 0;
    LiveInput input;
    input.hatAngle = KitPadHat(1, 0);
    input.padButtons = KitPadButtons(1);
    input.keysDown = keysDown;
    return input;
}

// A function outside 0..kFunctionCount-1 answers 0. Unlike ReadLiveInput, only the bound key's
// scan code is polled, and every other entry of keys stays 0.
int IsFunctionDown(const Bindings& bindings, int function) {
    if (function < 0 || function >= kFunctionCount) return 0;
    const ButtonBinding& b = bindings[function];
    LiveInput input;
    input.hatAngle = KitPadHat(1, 0);
    input.padButtons = KitPadButtons(1);
    uint8_t keys[256] = {};
    // Kinds 0 and 1 are hat and joypad bindings; any other kind holds an index into
    // KeyboardKeyTable, and an index outside it leaves every key up.
    if (b.kind != 0 && b.kind != 1 && b.value >= 0 && b.value < kKeyboardKeyCount) {
        const int code = KeyboardKeyTable[b.value].scanCode;
        keys[code] = KitKeyDown(code) != 0 ? 1 : 0;
    }
    input.keysDown = keys;
    return IsFunctionDownIn(b, input) ? 1 : 0;
}

bool MenuKeyDown(const char* keyName) { return KitKeyDown(KitScanCodeByName(keyName)) != 0; }
