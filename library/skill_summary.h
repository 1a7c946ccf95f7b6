// Skill summary screen.
#pragma once

#include "app/game_records.h"

void RunSkillSummary(GameRecords& game);
