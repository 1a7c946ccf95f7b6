// The computer-played second field of PlayerMode 2, beside the player's field.
#pragma once

#include "gamestate/game_records.h"
#include "play/play_screen.h"

// Loads the second field's chart (player 2, no shuffle options of the player's own) and starts its
// view. On a load error: the message, a key wait, SceneId 1, the play released; returns false.
bool LoadSecondChart(PlayState& state, int& sceneId, const PlaySelection& selection, const Settings& settings);

// The second field's frame: its scroll on the shared clock, the automatic player's judgement, its
// view, its drawing.
void PlaySecondField(PlayState& state, const GameRecords& game);
