// Rows of an option page: every row of the 13-row OTHERS page shows above the help frame; a page
// too long even for the closest rows scrolls with marks.
#include <gtest/gtest.h>

#include "menus/option_rows.h"
#include "menus/option_rules.h"

namespace {

TEST(OptionRows, LayoutByRowCountAndCursor) {
    struct Case {
        int rows, cursor;
        int pitch, first, shown;
        bool above, below;
    };
    const Case cases[] = {
        {4, 3, 25, 0, 4, false, false},      // short pages keep their 25-pixel rows
        {11, 10, 25, 0, 11, false, false},
        {12, 0, 24, 0, 12, false, false},    // 265 / 11 = 24
        {13, 0, 22, 0, 13, false, false},    // OTHERS: 265 / 12 = 22, last row bottom 140 + 264 = 404
        {13, 12, 22, 0, 13, false, false},
        {14, 13, 20, 0, 14, false, false},   // 265 / 13 = 20: rows touch but do not overlap
        {16, 0, 20, 0, 14, false, true},     // 14 rows of 20 fit (140 + 260 = 400 <= 405)
        {16, 13, 20, 0, 14, false, true},
        {16, 14, 20, 1, 14, true, true},
        {16, 15, 20, 2, 14, true, false},
    };
    for (const Case& c : cases) {
        const OptionRowLayout l = OptionRowsLayout(c.rows, c.cursor);
        EXPECT_EQ(l.pitch, c.pitch) << c.rows << " rows, cursor " << c.cursor;
        EXPECT_EQ(l.firstShown, c.first) << c.rows << " rows, cursor " << c.cursor;
        EXPECT_EQ(l.shownCount, c.shown) << c.rows << " rows, cursor " << c.cursor;
        EXPECT_EQ(l.moreAbove, c.above) << c.rows << " rows, cursor " << c.cursor;
        EXPECT_EQ(l.moreBelow, c.below) << c.rows << " rows, cursor " << c.cursor;
        const int lastBottom = OptionRowBottomY(l, l.firstShown + l.shownCount - 1);
        EXPECT_LE(lastBottom, 405) << c.rows << " rows: the last row runs into the help frame";
    }
}

TEST(OptionRows, EveryPageShowsAllItsRows) {
    for (int page = 0; page < kOptionPageCount - 1; ++page) {
        const int n = static_cast<int>(OptionPageItems(page).size());
        for (int cursor = 0; cursor < n; ++cursor) {
            const OptionRowLayout l = OptionRowsLayout(n, cursor);
            EXPECT_EQ(l.shownCount, n) << "page " << page;
            EXPECT_FALSE(l.moreAbove || l.moreBelow) << "page " << page;
        }
    }
    // OTHERS holds fifteen rows with NAME and LANGUAGE: fourteen show, and the page scrolls by one
    // row, with its marks, only when the cursor reaches LANGUAGE.
    const int others = static_cast<int>(OptionPageItems(kOptionPageCount - 1).size());
    ASSERT_EQ(others, 15);
    const OptionRowLayout onName = OptionRowsLayout(others, 13);
    EXPECT_EQ(onName.firstShown, 0);
    EXPECT_TRUE(onName.moreBelow);
    const OptionRowLayout onLanguage = OptionRowsLayout(others, 14);
    EXPECT_EQ(onLanguage.firstShown, 1);
    EXPECT_TRUE(onLanguage.moreAbove && !onLanguage.moreBelow);
}

}  // namespace
