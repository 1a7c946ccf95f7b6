// Five-button play screen.
#pragma once

#include "app/game_records.h"

struct PlayState {
    bool imagesNotLoaded = true;
};

// Plays the chart of the selection; always leaves SceneId at 1 (song select).
void RunPlayScreen(PlayState& state, int& sceneId, const PlaySelection& selection, GameRecords& game);
