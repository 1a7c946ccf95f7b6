// The start-up scan step: progress lines on screen while the song library is read, then the
// bindings, the set file, the private font, the skill table and the version check.
#pragma once

#include "gamestate/game_records.h"

// Fills game.library, game.bindings, game.setFile and game.version (the
// update server from conf/update.conf and the version check's result). Runs in
// the program folder (reads data/ and conf/ of the current folder).
void RunLibraryScan(GameRecords& game);
