// The pause of five-button play: the music and the movie stop, the play clock stands still while
// the pause menu runs, and on Continue everything goes on from where it stopped.
#pragma once

#include "app/game_records.h"
#include "play/pause_overlay.h"
#include "play/play_screen.h"

// Called at the start of a frame, before the play clock is read. The last play frame becomes
// game.ScreenSnapshot (the picture a retry fades from).
PauseChoice PauseFiveButtonPlay(PlayState& state, GameRecords& game);
