// Holding and resuming the clock and the music of a classic play around the pause menu.
#include "classic/classic_pause.h"

#include "kit/kit.h"
#include "play/music_sync.h"

// Stops the music only if it is really playing, grabs the screen for the menu backdrop, and on
// Continue moves the clock origin forward by the whole pause. Retry, Quit and a closed window
// return before any resync.
PauseChoice PauseClassicPlay(ClassicPlayState& state, int snapshotImage) {
    const int32_t pausedAtMs = KitNow();
    const bool musicRunning = state.startState == 0 && state.music != -1 && KitIsSoundPlaying(state.music) == 1;
    if (musicRunning) KitStopSound(state.music);
    KitGrabScreen(0, 0, 640, 480, snapshotImage);
    KitDebugPrint("pause: at clock %d frame %lld", pausedAtMs - state.clockStartMs,
                  static_cast<long long>(KitFrameNumber()));
    const PauseChoice choice = RunPauseOverlay(snapshotImage);
    KitDebugPrint("pause: %s after %d ms", PauseChoiceName(choice), KitNow() - pausedAtMs);
    if (choice != PauseChoice::kContinue) return choice;
    // Shifting the origin by the pause length resumes the clock where it stood: paused at clock
    // 5000, resumed 3000 ms later, KitNow() - clockStartMs reads 5000 again.
    state.clockStartMs += KitNow() - pausedAtMs;
    if (musicRunning) ResyncMusicToClock(state.music, state.timing, state.clockStartMs);
    return choice;
}
