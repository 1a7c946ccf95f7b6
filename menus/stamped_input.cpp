// The kit side of stamped input.
#include "menus/stamped_input.h"

#include "kit/kit.h"

void StartStampedInput(StampedInput& input) {
    // Changes already queued are taken and thrown away, so input made before the start is never
    // replayed.
    KitTakeInputChanges(input.changes);
    input.changes.clear();
    input.mirror = InputMirror{};
    // The mirror is rebuilt from the live state of key codes 1..255 and pad 1.
    for (int code = 1; code < 256; ++code) input.mirror.keysDown[static_cast<size_t>(code)] = KitKeyDown(code) != 0 ? 1 : 0;
    input.mirror.padButtons = KitPadButtons(1);
    input.mirror.hatAngle = KitPadHat(1, 0);
}

void TakeFrameChanges(StampedInput& input) { KitTakeInputChanges(input.changes); }

void FinishFrameChanges(StampedInput& input) {
    // Changes are applied oldest first, so the mirror ends on the input as it stood after the
    // frame.
    for (const KitInputChange& change : input.changes) input.mirror.Apply(change);
    input.changes.clear();
}
