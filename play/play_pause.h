// The pause of five-button play: the music and the movie stop, the play clock stands still while
// the pause menu runs, and on Continue everything goes on from where it stopped.
#pragma once

#include "app/game_records.h"
#include "play/pause_overlay.h"
#include "play/play_screen.h"
#include "practice/practice_rules.h"

// Called at the start of a frame, before the play clock is read. The last play frame becomes
// game.ScreenSnapshot (the picture a retry fades from).
PauseChoice PauseFiveButtonPlay(PlayState& state, GameRecords& game);

// The same in a practice pass: the stretched music stops, and on Continue the pass's clock skips the
// pause and the music starts again on it (the movie follows the clock by itself).
PauseChoice PausePracticePass(PlayState& state, GameRecords& game, PassClock& clock, const MusicTiming& songTime);
