// The music of a play against its clock: the start (StartState 2 or 1) and the resync, for the
// five-button and the classic play screens. The arithmetic is play_clock's; this part calls the kit.
#pragma once

#include <cstdint>

#include "play/play_clock.h"

// StartState 1: whether this frame schedules the music (the next frame may pass its moment).
bool MusicStartDue(const MusicTiming& timing, int32_t clockMs);
// Whether the music's first sample has sounded at this clock. Before that the music counts as
// playing but stands at 0, so the drift and the resync must wait.
bool MusicHasStarted(const MusicTiming& timing, int32_t clockMs);
// StartState 2 starts the music now and the clock the offset after it; StartState 1 schedules the
// music a frame or two before the clock reaches MusicStartClockMs (MusicStartDue); StartState 0
// does nothing. Either way the music's first sample sounds at the clock's MusicStartClockMs (only
// a moment already past, as with an AVDELAY above the offset, begins that far into the music), and
// startState becomes 0.
void StartMusicOnClock(int music, const MusicTiming& timing, int32_t& startState, int32_t& clockStartMs,
                       int32_t& clockMs);
// Puts a music that has drifted back on the line of the play clock that started at clockStartMs.
void ResyncMusicToClock(int music, const MusicTiming& timing, int32_t clockStartMs);
