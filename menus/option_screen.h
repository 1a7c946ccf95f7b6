// Option screen: the only writer of conf/seq.conf and conf/key.conf.
#pragma once

#include "gamestate/game_records.h"

void RunOptionScreen(GameRecords& game);
