// Practice in the five-button play screen: passes of a passage at the practice speed.
#pragma once

#include "gamestate/game_records.h"
#include "play/play_screen.h"
#include "practice/practice_rules.h"

// After the fade-in: every pass, its counts on stderr and on the screen; no result. The pause
// menu's Retry plays the pass again from its count-in, under the same number.
void RunPractice(PlayState& state, const GameRecords& game, const PracticeSetup& setup);
