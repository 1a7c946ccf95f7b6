// Classic song select rules: the list order, the R and G keys and the chart-fixing rule.
#include <gtest/gtest.h>

#include <string>

#include "classic/classic_select_rules.h"

namespace {

ClassicLevels WithCharts(std::initializer_list<int> codes) {
    ClassicLevels levels{};
    for (const int code : codes) levels[code] = 40 + code;
    return levels;
}

TEST(ClassicSelect, FixingReachesTheOnlyOpenExtremeChartInTwoPasses) {
    const ClassicLevels levels = WithCharts({8});
    const int first = FixClassicChart(levels, 0);
    EXPECT_EQ(first, 2) << "bass Basic has no chart: on to open Basic without a check";
    EXPECT_EQ(FixClassicChart(levels, first), 8);
}

TEST(ClassicSelect, FixingTakesTheNearestDifficultyOfThePart) {
    const struct {
        std::initializer_list<int> charts;
        int from, to;
    } cases[] = {
        {{3, 6}, 0, 3},   // Basic tries Advanced first
        {{6}, 0, 6},      // then Extreme
        {{0, 6}, 3, 0},   // Advanced tries Basic first
        {{6}, 3, 6},
        {{0, 3}, 6, 3},   // Extreme tries Advanced first
        {{0}, 6, 0},
        {{1}, 0, 1},      // no other guitar chart: bass Basic exists
        {{7}, 0, 7},      // bass has Extreme only
        {{4}, 6, 4},      // from guitar Extreme: bass Advanced is the nearest
        {{2}, 1, 2},      // from bass Basic: open Basic
        {{0, 1}, 1, 1},   // an existing chart stays
    };
    for (const auto& c : cases) {
        ClassicLevels levels{};
        for (const int code : c.charts) levels[code] = 5;
        EXPECT_EQ(FixClassicChart(levels, c.from), c.to) << c.from;
    }
}

TEST(ClassicSelect, GStepsThroughTheDifficultiesRStepsThroughTheParts) {
    const ClassicLevels all = WithCharts({0, 3, 6});
    EXPECT_EQ(NextClassicDifficulty(all, 0), 3);
    EXPECT_EQ(NextClassicDifficulty(all, 3), 6);
    EXPECT_EQ(NextClassicDifficulty(all, 6), 0);
    const ClassicLevels twoOf = WithCharts({0, 6});
    EXPECT_EQ(NextClassicDifficulty(twoOf, 0), 6);
    EXPECT_EQ(NextClassicDifficulty(WithCharts({0}), 0), 0);
    EXPECT_EQ(NextClassicPart(0), 1);
    EXPECT_EQ(NextClassicPart(1), 2);
    EXPECT_EQ(NextClassicPart(2), 0);
    EXPECT_EQ(NextClassicPart(5), 3);
    EXPECT_EQ(NextClassicPart(8), 6);
}

TEST(ClassicSelect, ListWalksCategoriesFromTheLast) {
    const std::vector<ClassicListEntry> list = BuildClassicList({{true, false, true}, {}, {false, true}});
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].categoryIndex, 2);
    EXPECT_EQ(list[0].songIndex, 1);
    EXPECT_EQ(list[1].categoryIndex, 0);
    EXPECT_EQ(list[1].songIndex, 0);
    EXPECT_EQ(list[2].categoryIndex, 0);
    EXPECT_EQ(list[2].songIndex, 2);
}

}  // namespace

// The hint names each action's keyboard key and controller button apart, keyboard first: a letter
// key is written as a key ("Rキー"), so the neck buttons R and G are never read as the keys R and G.
TEST(ClassicSelect, HintGroupsNameTheKeyThenTheControllerButton) {
    int groups = 0;
    for (const char* line : kClassicSelectHint) {
        const std::string text = line;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find("   ", start);
            if (end == std::string::npos) end = text.size();
            const std::string group = text.substr(start, end - start);
            start = end + 3;
            ++groups;
            const size_t slash = group.find(" / ");
            ASSERT_NE(slash, std::string::npos) << "no keyboard / controller pair in \"" << group << "\"";
            const std::string key = group.substr(0, slash);
            const std::string suffix = "キー";
            const bool named = key == "↑↓" || key == "←→" || key == "Enter" || key == "Esc" ||
                               (key.size() > suffix.size() && key.compare(key.size() - suffix.size(), suffix.size(), suffix) == 0);
            EXPECT_TRUE(named) << "\"" << key << "\" is not named as a keyboard key";
        }
    }
    EXPECT_EQ(groups, 5);
}
