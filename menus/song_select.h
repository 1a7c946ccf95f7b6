// Song select screen.
#pragma once

#include "app/game_records.h"

struct SongSelectState {
    bool initialised = false;
};

// Runs until a chart is chosen (SceneId 7, selection written) or the player leaves (SceneId 0).
void RunSongSelect(SongSelectState& state, int& sceneId, PlaySelection& selection, GameRecords& game);
