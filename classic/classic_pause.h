// The pause of classic play: the music stops and the play clock stands still while the pause menu
// runs; Continue goes on from where play stopped.
#pragma once

#include "classic/classic_play.h"
#include "screens/pause_overlay.h"

// Called at the start of a frame, before the play clock is read; snapshotImage receives the last
// play frame, shown behind the menu.
PauseChoice PauseClassicPlay(ClassicPlayState& state, int snapshotImage);
