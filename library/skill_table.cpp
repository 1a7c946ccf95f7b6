// Skill table build: best chart per song, stable ranking within the new and old lists, total of
// the 25 best of each. No SDL here.
#include "library/skill_table.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "library/records.h"

int32_t SkillValue(int32_t rateHundredths, int32_t levelHundredths) {
    // The product is taken in 64 bits: rate 9000 at level 850 gives 7650000 / 500 = 15300, that is
    // 153.00.
    const int64_t value = static_cast<int64_t>(rateHundredths) * levelHundredths / 500;
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int32_t ResultSkillValue(double ratePercent, int32_t levelHundredths) {
    return SkillValue(RateHundredthsAsWritten(ratePercent), levelHundredths);
}

void BuildSkillTable(SongLibrary& library, const std::string& newVer) {
    std::vector<SongEntry*> lists[2];
    for (SongCategory& category : library.categories) {
        // Indexes lists: 0 new, 1 old.
        const int32_t old = category.name == newVer ? 0 : 1;
        for (SongEntry& song : category.songs) {
            SkillEntry& skill = song.skill;
            skill = SkillEntry{};
            skill.old = old;
            for (int code = 9; code <= 16; ++code) {
                // A rate of -1 marks a chart with no record; only codes 9..16 count.
                if (song.records[code].rate == -1) continue;
                const int32_t value = SkillValue(song.records[code].rate, song.levels[code]);
                // Strictly greater, so on a tie the lower chart code stays; a song with no
                // positive value keeps best 0 and bestChart 0.
                if (value > skill.best) {
                    skill.best = value;
                    skill.bestChart = code;
                }
            }
            // Every song is ranked, even with best 0.
            lists[old].push_back(&song);
        }
    }
    int64_t total = 0;
    for (std::vector<SongEntry*>& list : lists) {
        // Descending by best; the stable sort keeps scan order among equal values.
        std::stable_sort(list.begin(), list.end(),
                         [](const SongEntry* a, const SongEntry* b) { return a->skill.best > b->skill.best; });
        for (size_t rank = 0; rank < list.size(); ++rank) {
            list[rank]->skill.rank = static_cast<int32_t>(rank);
            if (rank < kSkillSongsCounted && list[rank]->skill.best > 0) total += list[rank]->skill.best;
        }
    }
    // Summed in 64 bits, then capped at the int32 maximum.
    library.TotalSkill = static_cast<int32_t>(std::min<int64_t>(total, std::numeric_limits<int32_t>::max()));
}
