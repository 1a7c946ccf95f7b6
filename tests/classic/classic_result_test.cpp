// Classic result numbers: the shares that add up to 100, the combo share, the skill rate, the
// completion bonuses, the rank cell and the lead spaces.
#include <gtest/gtest.h>

#include "classic/classic_result.h"

namespace {

TEST(ClassicResult, AllPerfectFullComboTakesBothBonuses) {
    const ClassicResultNumbers r = ComputeClassicResult(ClassicCounts{100, 0, 0, 0, 0, 100, 123450});
    EXPECT_EQ(r.shares[0], 100);
    for (int k = 1; k < 5; ++k) EXPECT_EQ(r.shares[k], 0);
    EXPECT_EQ(r.comboShare, 100);
    EXPECT_EQ(r.rankCell, 0);
    EXPECT_DOUBLE_EQ(r.skillRate, 100.0);
    EXPECT_EQ(r.finalScore, 123450 + 2 * 886000);
}

// Shares are cut from running totals: 1 of 3 truncates to 33, 2 of 3 to 66 and 3 of 3 to 100, so
// the three shares are 33, 66 - 33 = 33 and 100 - 66 = 34, and the row always sums to 100.
TEST(ClassicResult, TruncatedCumulativeSharesAddUpToAHundred) {
    const ClassicResultNumbers r = ComputeClassicResult(ClassicCounts{1, 1, 1, 0, 0, 1, 900});
    EXPECT_EQ(r.shares[0], 33);
    EXPECT_EQ(r.shares[1], 33);
    EXPECT_EQ(r.shares[2], 34);
    EXPECT_EQ(r.shares[3], 0);
    EXPECT_EQ(r.shares[4], 0);
    EXPECT_EQ(r.comboShare, 33);
    EXPECT_EQ(r.rankCell, 6);   // GREAT or better: 66 per cent
    EXPECT_EQ(r.finalScore, 900);
    // (0.8 / 3 + 0.2 / 3 + 0.2 / 3) x 100
    EXPECT_NEAR(r.skillRate, 40.0, 1e-9);
}

// With no hit at all the seven misses take the whole 100, the rank cell is the last one, 6, and
// the skill rate is zero.
TEST(ClassicResult, OnlyMissesFromEmptyPicks) {
    const ClassicResultNumbers r = ComputeClassicResult(ClassicCounts{0, 0, 0, 0, 7, 0, 0});
    for (int k = 0; k < 4; ++k) EXPECT_EQ(r.shares[k], 0);
    EXPECT_EQ(r.shares[4], 100);
    EXPECT_EQ(r.rankCell, 6);
    EXPECT_DOUBLE_EQ(r.skillRate, 0.0);
    EXPECT_EQ(r.finalScore, 0);
}

TEST(ClassicResult, FullComboWithOneGreatTakesOneBonus) {
    const ClassicResultNumbers r = ComputeClassicResult(ClassicCounts{99, 1, 0, 0, 0, 100, 5000});
    EXPECT_EQ(r.shares[0], 99);
    EXPECT_EQ(r.shares[1], 1);
    EXPECT_EQ(r.rankCell, 0);
    // One GREAT keeps the full combo bonus but loses the all-PERFECT one, so only one 886000 is
    // added.
    EXPECT_EQ(r.finalScore, 5000 + 886000);
    // A POOR breaks the full combo even when the chain is as long as the count of the rest.
    EXPECT_EQ(ComputeClassicResult(ClassicCounts{99, 0, 0, 1, 0, 99, 5000}).finalScore, 5000);
}

// The cases show the bands of the GREAT-or-better share: 100 gives cell 0, 95 to 99 cell 1, 91 to
// 94 cell 2, 85 to 90 cell 3, 81 to 84 cell 4, 71 to 80 cell 5 and 70 or less cell 6; GREATs count
// with PERFECTs, so 90 plus 9 is 99.
TEST(ClassicResult, RankCellByTheShareOfGreatOrBetter) {
    const struct {
        int32_t perfect, great, miss, cell;
    } cases[] = {{100, 0, 0, 0}, {90, 9, 1, 1}, {95, 0, 5, 1}, {94, 0, 6, 2}, {91, 0, 9, 2}, {90, 0, 10, 3},
                 {85, 0, 15, 3}, {84, 0, 16, 4}, {81, 0, 19, 4}, {80, 0, 20, 5}, {71, 0, 29, 5}, {70, 0, 30, 6}};
    for (const auto& c : cases)
        EXPECT_EQ(ComputeClassicResult(ClassicCounts{c.perfect, c.great, 0, 0, c.miss, 0, 0}).rankCell, c.cell)
            << c.perfect << " " << c.great << " " << c.miss;
}

// The table follows spaces = w + 1 - digits, never below zero, with 0 counted as one digit:
// 2658000 has 7 digits, so width 10 gives 10 + 1 - 7 = 4 spaces, and 100000 at width 5 gives 0.
TEST(ClassicResult, LeadSpacesAlignTheDigits) {
    const struct {
        int64_t n;
        int w;
        size_t spaces;
    } cases[] = {{0, 5, 5}, {1, 5, 5}, {9, 5, 5}, {10, 5, 4}, {99999, 5, 1}, {100000, 5, 0},
                 {5000000, 5, 0}, {100, 2, 0}, {7, 2, 2}, {2658000, 10, 4}};
    for (const auto& c : cases) EXPECT_EQ(ClassicLeadSpaces(c.n, c.w), std::string(c.spaces, ' ')) << c.n;
}

}  // namespace
