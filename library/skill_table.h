// Skill values of records and the skill table: each song's best skill, the new/old split by the
// NewVer category, the ranks and TotalSkill. No SDL here.
#pragma once

#include <cstdint>
#include <string>

#include "library/song_library.h"

constexpr int kSkillSongsCounted = 25;   // per list, new and old

// rate (hundredths of a per cent) x level (hundredths) / 500, in hundredths of a skill point.
int32_t SkillValue(int32_t rateHundredths, int32_t levelHundredths);

// The skill value a result is worth as the skill table will count it: the rate rounded once, to the
// hundredths the record file stores, then SkillValue.
int32_t ResultSkillValue(double ratePercent, int32_t levelHundredths);

// Fills every SkillEntry and TotalSkill from the player-1 records. newVer is compared byte for
// byte with each category's (UTF-8) name.
void BuildSkillTable(SongLibrary& library, const std::string& newVer);
