// Stand-ins until the library screens land.
#include "app/shared_helpers.h"
#include "library/skill_summary.h"

void RunSkillSummary(GameRecords&) { RunPlaceholderScreen("SKILL"); }
