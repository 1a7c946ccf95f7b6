// Sums, tiers, the digit layout of the total and the scrolling of the skill summary.
#include <gtest/gtest.h>

#include <algorithm>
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

TEST(SkillSummary, PagesMoveTwentyFiveRanksWithinTheList) {
    const struct {
        int scroll, direction, count, want;
    } cases[] = {{0, 1, 100, 25}, {25, 1, 100, 50}, {70, 1, 100, 75}, {75, 1, 100, 75}, {10, -1, 100, 0},
                 {60, -1, 100, 35}, {0, 1, 25, 0}, {0, 1, 10, 0}, {0, -1, 0, 0}};
    for (const auto& c : cases) {
        SkillScroll state;
        state.scroll = c.scroll;
        PageSkillScroll(state, c.direction, c.count, 3);
        EXPECT_EQ(state.scroll, c.want) << c.scroll << " " << c.direction << " " << c.count;
    }
}

// The rows made once at the opening give, rank by rank, what walking every song for each rank
// gives (the walk the screen did every frame before).
TEST(SkillSummary, RowsByRankAgreeWithTheWalkOverEverySong) {
    std::vector<SkillSong> songs;
    uint32_t seed = 12345;
    auto next = [&seed]() { return seed = seed * 1103515245u + 12345u; };
    for (int i = 0; i < 300; ++i) {
        const bool old = next() % 3 == 0;
        const int32_t best = next() % 4 == 0 ? 0 : static_cast<int32_t>(next() % 9000 + 1);
        songs.push_back({best, 0, old});
    }
    // Ranks as the skill table gives them: by best, descending, scan order among equals, per list.
    for (const bool old : {false, true}) {
        std::vector<int> order;
        for (int i = 0; i < static_cast<int>(songs.size()); ++i)
            if (songs[i].old == old) order.push_back(i);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return songs[a].best > songs[b].best; });
        for (size_t r = 0; r < order.size(); ++r) songs[order[r]].rank = static_cast<int32_t>(r);
    }
    for (const bool old : {false, true}) {
        const std::vector<int> rows = SkillRowsByRank(songs, old);
        for (int rank = 0; rank < 300; ++rank) {
            int walked = -1;
            for (int i = 0; i < static_cast<int>(songs.size()); ++i) {
                if (songs[i].best >= 1 && songs[i].old == old && songs[i].rank == rank) walked = i;
            }
            EXPECT_EQ(rank < static_cast<int>(rows.size()) ? rows[rank] : -1, walked) << "rank " << rank;
        }
    }
}

}  // namespace
