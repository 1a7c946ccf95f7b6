// Holding and resuming the clock, music and movie of a five-button play around the pause menu.
#include "play/play_pause.h"

#include "kit/kit.h"
#include "kit/sound_stretch.h"
#include "play/music_sync.h"

PauseChoice PauseFiveButtonPlay(PlayState& state, int screenSnapshot) {
    const int32_t pausedAtMs = KitNow();
    const bool musicRunning = state.startState == 0 && state.music != -1 && KitIsSoundPlaying(state.music) == 1;
    if (musicRunning) KitStopSound(state.music);
    const bool movieRunning = state.movieDisplay && !state.moviePending && KitMovieState(state.movie) != 0;
    if (movieRunning) KitPauseMovie(state.movie);
    KitGrabScreen(0, 0, 640, 480, screenSnapshot);
    KitDebugPrint("pause: at clock %d frame %lld", pausedAtMs - state.clockStartMs,
                  static_cast<long long>(KitFrameNumber()));
    const PauseChoice choice = RunPauseOverlay(screenSnapshot);
    KitDebugPrint("pause: %s after %d ms", PauseChoiceName(choice), KitNow() - pausedAtMs);
    if (choice != PauseChoice::kContinue) return choice;
    // The clock skips the pause: this frame reads the clock it would have read without it. The
    // music is placed on that line to the sample, so it is in step without a resync.
    state.clockStartMs += KitNow() - pausedAtMs;
    if (musicRunning) ResyncMusicToClock(state.music, state.musicTiming, state.clockStartMs);
    if (movieRunning) KitPlayMovie(state.movie, 1, 0);
    return choice;
}

PauseChoice PausePracticePass(PlayState& state, int screenSnapshot, PassClock& clock, const MusicTiming& songTime) {
    const int32_t pausedAtMs = KitNow();
    KitStopSound(state.music);
    KitGrabScreen(0, 0, 640, 480, screenSnapshot);
    KitDebugPrint("pause: at clock %d frame %lld",
                  PracticeClockMs(clock.passStartMs, pausedAtMs - clock.kitStartMs, clock.speedPercent),
                  static_cast<long long>(KitFrameNumber()));
    const PauseChoice choice = RunPauseOverlay(screenSnapshot);
    KitDebugPrint("pause: %s after %d ms", PauseChoiceName(choice), KitNow() - pausedAtMs);
    if (choice != PauseChoice::kContinue) return choice;
    clock.kitStartMs += KitNow() - pausedAtMs;
    KitDebugPrint("practice: resumed at clock %d",
                  PracticeClockMs(clock.passStartMs, KitNow() - clock.kitStartMs, clock.speedPercent));
    // Placed as at the pass's start: the music sounds where the clock stands, to the sample.
    KitPlaySoundFromAt(state.music, MusicPositionForClock(songTime, clock.passStartMs), clock.kitStartMs);
    return choice;
}
