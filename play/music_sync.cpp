// Music start and resync against the play clock.
#include "play/music_sync.h"

#include "kit/kit.h"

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
    } else if (startState == 1 && clockMs > MusicStartClockMs(timing)) {
        KitPlaySoundAt(music, clockStartMs + MusicStartClockMs(timing));
        startState = 0;
    }
}

void ResyncMusicToClock(int music, const MusicTiming& timing, int32_t clockStartMs) {
    KitPlaySoundAt(music, clockStartMs + MusicStartClockMs(timing));
}
