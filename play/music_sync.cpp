// Music start and resync against the play clock.
#include "play/music_sync.h"

#include "kit/kit.h"

namespace {

// How far ahead of its moment StartState 1 schedules the music: two frames at 60 Hz, so the frame
// before the moment (or the one before a late frame) hands it to the mixer, which keeps it silent
// to the sample. Noticed only once the clock had passed the moment, the start would lose up to a
// frame of the music's beginning.
constexpr int32_t kStartLookaheadMs = 34;

}  // namespace

bool MusicStartDue(const MusicTiming& timing, int32_t clockMs) {
    return clockMs + kStartLookaheadMs > MusicStartClockMs(timing);
}

bool MusicHasStarted(const MusicTiming& timing, int32_t clockMs) { return clockMs >= MusicStartClockMs(timing); }

void StartMusicOnClock(int music, const MusicTiming& timing, int32_t& startState, int32_t& clockStartMs,
                       int32_t& clockMs) {
    if (startState == 2) {
        startState = 0;
        const int32_t musicStartMs = KitNow();
        KitPlaySoundAt(music, musicStartMs);
        KitWait(StartWaitMs(timing));
        // The clock starts exactly the offset after the music, however long the wait really took.
        clockStartMs = musicStartMs + StartWaitMs(timing);
        clockMs = KitNow() - clockStartMs;
    } else if (startState == 1 && MusicStartDue(timing, clockMs)) {
        KitPlaySoundAt(music, clockStartMs + MusicStartClockMs(timing));
        startState = 0;
    }
}

void ResyncMusicToClock(int music, const MusicTiming& timing, int32_t clockStartMs) {
    KitPlaySoundAt(music, clockStartMs + MusicStartClockMs(timing));
}
