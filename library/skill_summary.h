// Skill summary screen.
#pragma once

#include "library/song_library.h"

// Sums the skill of every song into library.TotalSkill and shows the list until Esc.
void RunSkillSummary(SongLibrary& library);
