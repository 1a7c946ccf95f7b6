// Three-button classic style: song select and play.
#pragma once

#include "app/game_records.h"

void RunClassicSongSelect(int& sceneId, PlaySelection& selection, GameRecords& game);
void RunClassicPlay(const PlaySelection& selection, int& sceneId, GameRecords& game);
