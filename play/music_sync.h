// The music of a play against its clock: the start (StartState 2 or 1) and the resync, for the
// five-button and the classic play screens. The arithmetic is play_clock's; this part calls the kit.
#pragma once

#include <cstdint>

#include "play/play_clock.h"

// StartState 2 starts the music now and the clock the offset after it; StartState 1 starts the
// music once the clock has passed MusicStartClockMs; StartState 0 does nothing. Either way the
// music's first sample sounds at the clock's MusicStartClockMs (a start noticed on the first frame
// past that moment begins that far into the music), and startState becomes 0.
void StartMusicOnClock(int music, const MusicTiming& timing, int32_t& startState, int32_t& clockStartMs,
                       int32_t& clockMs);
// Puts a music that has drifted back on the line of the play clock that started at clockStartMs.
void ResyncMusicToClock(int music, const MusicTiming& timing, int32_t clockStartMs);
