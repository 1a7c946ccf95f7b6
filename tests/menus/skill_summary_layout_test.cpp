// Sums, tiers, the digit layout of the total and the scrolling of the skill summary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/skill_summary_layout.h"

namespace {

std::string Layout(int32_t total) {
    std::string out;
    for (const SkillDigit& d : SkillTotalDigits(total)) {
        out += d.column == 38 ? "." : std::to_string(d.column - 26);
        out += "@" + std::to_string(d.x) + " ";
    }
    return out;
}

TEST(SkillSummary, TotalDigitsAndPoint) {
    EXPECT_EQ(Layout(0), "0@150 .@158 0@166 0@174 ");
    EXPECT_EQ(Layout(100000), "1@150 0@158 0@166 0@174 .@182 0@190 0@198 ");
    EXPECT_EQ(Layout(937), "9@150 .@158 3@166 7@174 ");
    EXPECT_EQ(Layout(1234567), "1@150 2@158 3@166 4@174 5@182 .@190 6@198 7@206 ");
}

TEST(SkillSummary, SumsCountOnlyRecordedSongsRankedBelowTwentyFive) {
    std::vector<SkillSong> songs;
    for (int rank = 0; rank < 26; ++rank) songs.push_back({1000, rank, false});
    songs.push_back({0, 26, false});          // no record: neither listed nor counted
    songs.push_back({500, 0, true});
    const SkillSums sums = ComputeSkillSums(songs);
    EXPECT_EQ(sums.newCount, 26);
    EXPECT_EQ(sums.newSum, 25000);
    EXPECT_EQ(sums.oldCount, 1);
    EXPECT_EQ(sums.oldSum, 500);
    EXPECT_EQ(sums.total, 25500);
}

TEST(SkillSummary, ScrollPausesAndLimits) {
    SkillScroll state;
    // 25 songs or fewer: Down moves back to 0 at once.
    EXPECT_EQ(UpdateSkillScroll(state, false, false, true, 25, 0), 100);
    EXPECT_EQ(state.scroll, 0);
    state = {};
    std::vector<int> pauses;
    for (int i = 0; i < 8; ++i) pauses.push_back(UpdateSkillScroll(state, false, false, true, 40, 0));
    EXPECT_EQ(pauses, (std::vector<int>{100, 100, 100, 100, 100, 100, 40, 40}));
    EXPECT_EQ(state.scroll, 8);
    for (int i = 0; i < 20; ++i) UpdateSkillScroll(state, false, false, true, 40, 0);
    EXPECT_EQ(state.scroll, 15);                  // 40 - 25
    EXPECT_EQ(UpdateSkillScroll(state, false, true, false, 40, 0), 50);   // hold continues: Up after six steps
    EXPECT_EQ(UpdateSkillScroll(state, false, false, false, 40, 0), 0);
    EXPECT_EQ(state.holdCount, 0);
    EXPECT_EQ(UpdateSkillScroll(state, true, false, false, 40, 0), 200);
    EXPECT_EQ(state.listShown, 1);
    EXPECT_EQ(state.scroll, 0);
}

}  // namespace
