// The pause of five-button play: the music and the movie stop, the play clock stands still while
// the pause menu runs, and on Continue everything goes on from where it stopped.
#pragma once

#include "play/play_screen.h"
#include "practice/practice_rules.h"
#include "screens/pause_overlay.h"

// Called at the start of a frame, before the play clock is read. The last play frame becomes
// screenSnapshot, a 640x480 image (the picture a retry fades from).
PauseChoice PauseFiveButtonPlay(PlayState& state, int screenSnapshot);

// The same in a practice pass: the stretched music stops, and on Continue the pass's clock skips the
// pause and the music starts again on it (the movie follows the clock by itself).
PauseChoice PausePracticePass(PlayState& state, int screenSnapshot, PassClock& clock, const MusicTiming& songTime);
