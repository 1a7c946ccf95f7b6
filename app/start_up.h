// The start-up scan as the player sees it, composed from the rooms that do each step.
#pragma once

#include "gamestate/game_records.h"

// The progress lines while the song library is read, the song folders that do not read, then the
// bindings, the set file, the private font, the skill table and the
// version check. Fills game.library, game.bindings, game.setFile and game.version (the update
// server from conf/update.conf and the check's result). Runs in the program folder.
void RunLibraryScan(GameRecords& game);

// The private font the start-up registers; the game lets it go at the end.
constexpr const char* kPrivateFontFile = "KD/cinecaption227.ttf";
