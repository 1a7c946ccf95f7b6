// Visible ranges and the combo pulse.
#include <gtest/gtest.h>

#include "play/field_view.h"

namespace {

TEST(VisibleRange, StartsWithItemsAboveTheStartLineAndMovesForward) {
    const std::vector<int32_t> positions = {0, 100, 200, 300, 400, 500};
    // Scroll 0: y = position; the start range ends at the last y below 405.
    VisibleRange range = StartVisibleRange(positions, 0, false);
    EXPECT_EQ(range.first, 0);
    EXPECT_EQ(range.last, 4);
    AdvanceVisibleRange(range, positions, 0, false, false);
    EXPECT_EQ(range.last, 4) << "500 is not above 445";
    AdvanceVisibleRange(range, positions, 100, false, false);
    EXPECT_EQ(range.first, 2) << "0 - 100 and 100 - 100 are above y 75";
    // A frame can move both ends by several items.
    AdvanceVisibleRange(range, positions, 330, false, false);
    EXPECT_EQ(range.first, 5);
    EXPECT_EQ(range.last, 5);
    EXPECT_TRUE(VisibleY(75, false, false));
    EXPECT_FALSE(VisibleY(74, false, false));
    EXPECT_FALSE(VisibleY(445, false, false));
}

TEST(VisibleRange, ReverseUsesItsOwnLimitsForBarLines) {
    const std::vector<int32_t> positions = {0, -100, -300, -400};
    VisibleRange range = StartVisibleRange(positions, -300, true);
    EXPECT_EQ(range.last, 1) << "y 300 and 200 are at least 57; -300 + 300 = 0 is not";
    AdvanceVisibleRange(range, positions, -375, true, true);
    EXPECT_EQ(range.last, 1) << "a bar line at y 75 has not entered";
    AdvanceVisibleRange(range, positions, -376, true, true);
    EXPECT_EQ(range.last, 2) << "a bar line enters at y 76";
    EXPECT_TRUE(VisibleY(71, true, false));
    EXPECT_FALSE(VisibleY(71, true, true));
    EXPECT_FALSE(VisibleY(446, true, false));
}

TEST(ComboPulse, FiresOnEachBarLineAndItsQuarters) {
    const std::vector<int32_t> bars = {100, 500, 900};
    ComboPulse pulse;
    const int32_t line = 89;
    int fired = 0;
    // Scroll past every point: one test per frame, at most one pulse a frame.
    for (int32_t scroll = 0; scroll <= 900; scroll += 10) fired += StepComboPulse(pulse, bars, scroll, false, line);
    // Bar 0, bar 1 with its three quarters before it, bar 2 with its three quarters: 1 + 4 + 4.
    EXPECT_EQ(fired, 9);
    EXPECT_EQ(pulse.barIndex, 3);
    ComboPulse still;
    EXPECT_FALSE(StepComboPulse(still, bars, 0, false, line));
    EXPECT_TRUE(StepComboPulse(still, bars, 12, false, line));
    EXPECT_FALSE(StepComboPulse(still, bars, 12, false, line)) << "the quarter point is still below the line";
}

}  // namespace
