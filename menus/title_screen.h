// Title screen and main menu.
#pragma once

#include "app/game_records.h"

struct TitleState {
    int counters[3] = {0, 0, 0};
    char text[256] = {};
    int counters2[3] = {0, 0, 0};
    int flags[2] = {1, 1};
    uint32_t colours[4] = {0xFFFFFF, 0x00FFFF, 0x969696, 0xC800C8};
};

// Runs until an entry is chosen; writes the next SceneId (1 to 5).
void RunTitleScreen(TitleState& state, int& sceneId, GameRecords& game);
