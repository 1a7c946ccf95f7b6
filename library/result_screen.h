// The result sequence after a five-button play: one panel per player, the bar animation, the
// fade, then the record writer. Called by the play screen when a play has ended normally.
#pragma once

#include "gamestate/game_records.h"
#include "library/result_timing.h"
#include "play/chart.h"

// first: the player's chart with its counts; second: the computer-played field, or nullptr;
// timing: the player's pick offsets for the timing panel, or nullptr for none.
void RunResultSequence(const ChartContext& first, const ChartContext* second, GameRecords& game,
                       const ResultTiming* timing = nullptr);

// Adds a finished play of the player (not the computer-played field) to the play history: clear 1
// when it reached the result, 0 when the stage failed. Practice plays are not kept.
void KeepFinishedPlay(const ChartContext& chart, int32_t clear, GameRecords& game);
