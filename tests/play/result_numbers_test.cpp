// Result panel numbers.
#include <gtest/gtest.h>

#include "play/result_numbers.h"

namespace {

// The expected rows follow cumulative truncation: for counts 1, 1, 1 of 3 the running totals give
// trunc(100 / 3) = 33, then trunc(200 / 3) - 33 = 33, then 300 / 3 - 66 = 34, so each row adds up
// to 100.
TEST(ResultNumbers, PercentagesByCumulativeTruncationAddUpToHundred) {
    const struct {
        ResultCounts counts;
        std::array<int32_t, 5> percent;
    } cases[] = {
        {{90, 5, 3, 1, 1, 50, 0}, {90, 5, 3, 1, 1}},
        {{1, 2, 0, 0, 0, 3, 0}, {33, 67, 0, 0, 0}},
        {{1, 1, 1, 0, 0, 3, 0}, {33, 33, 34, 0, 0}},
        {{0, 0, 0, 0, 7, 0, 0}, {0, 0, 0, 0, 100}},
    };
    for (const auto& c : cases) {
        const ResultNumbers r = ComputeResultNumbers(c.counts, 0, 100);
        EXPECT_EQ(r.percent, c.percent);
    }
}

TEST(ResultNumbers, BonusesRateAndRank) {
    const ResultNumbers all = ComputeResultNumbers({100, 0, 0, 0, 0, 100, 1000000}, 0, 100);
    // 1000000 with every note PERFECT comes out 30000 higher; below, 900000 with GREATs in a full
    // combo comes out 15000 higher.
    EXPECT_EQ(all.score, 1030000);
    EXPECT_DOUBLE_EQ(all.rate, 100.0);
    EXPECT_TRUE(all.storeFullCombo);
    EXPECT_EQ(all.rankPicture, 0);

    const ResultNumbers fcWithGreats = ComputeResultNumbers({90, 10, 0, 0, 0, 100, 900000}, 0, 100);
    EXPECT_EQ(fcWithGreats.score, 915000);

    // AUTO 2 halves the rate but the picture follows the raw rate.
    const ResultNumbers pick = ComputeResultNumbers({90, 0, 0, 0, 10, 60, 0}, 2, 100);
    // The rank picture reads this raw 85.5, which lies between the 80 and 95 thresholds of
    // RankThresholds, so it is picture 1 although the shown rate is halved.
    EXPECT_NEAR(pick.rawRate, 85.5, 1e-9);
    EXPECT_NEAR(pick.rate, 42.75, 1e-9);
    EXPECT_EQ(pick.rankPicture, 1);
    EXPECT_FALSE(pick.fullCombo);

    // AUTO 3 and slowed music rate 0; AUTO 3 full combos are not stored.
    EXPECT_EQ(ComputeResultNumbers({10, 0, 0, 0, 0, 10, 0}, 3, 100).rate, 0.0);
    EXPECT_FALSE(ComputeResultNumbers({10, 0, 0, 0, 0, 10, 0}, 3, 100).storeFullCombo);
    EXPECT_EQ(ComputeResultNumbers({10, 0, 0, 0, 0, 10, 0}, 0, 90).rate, 0.0);
    EXPECT_TRUE(ComputeResultNumbers({10, 0, 0, 0, 0, 10, 0}, 4, 100).storeFullCombo);
}

TEST(ResultNumbers, RankThresholds) {
    const struct {
        double rate;
        int32_t picture;
    } cases[] = {{100, 0}, {95, 0}, {94.99, 1}, {80, 1}, {79.9, 2}, {73, 2}, {63, 3}, {53, 4}, {45, 5}, {44.99, 6}, {0, 6}};
    for (const auto& c : cases) EXPECT_EQ(RankPictureFor(c.rate), c.picture) << c.rate;
}

TEST(ResultNumbers, LeadingSpacesAndBars) {
    // The expected counts are the width plus one, less the digits, with 0 and 7 each having one
    // digit: 10 in 5 gives 4, and 1030000 in 9 gives 3.
    EXPECT_EQ(LeadingSpaces(0, 5), 5);
    EXPECT_EQ(LeadingSpaces(7, 5), 5);
    EXPECT_EQ(LeadingSpaces(10, 5), 4);
    EXPECT_EQ(LeadingSpaces(1030000, 9), 3);
    EXPECT_EQ(RateLeadingSpaces(100.0), 0);
    EXPECT_EQ(RateLeadingSpaces(85.23), 1);
    EXPECT_EQ(RateLeadingSpaces(5.5), 2);
    EXPECT_EQ(ResultBarWidth(10, 85.23), 20);
    // At 99 the width is 85.23 doubled and truncated, which is 170.
    EXPECT_EQ(ResultBarWidth(99, 85.23), 170);
    EXPECT_EQ(ResultBarWidth(99, -0.01), 0);
    EXPECT_EQ(NewRateBarWidth(85, 85.6), 171) << "the rate truncated to 85 is not above 85";
}

}  // namespace
