// Lane shuffle: properties over many seeded runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "play/chart_parse.h"
#include "play/lane_shuffle.h"

namespace {

ChartContext Parse(const std::string& text) {
    ChartContext chart;
    const ChartParseResult result = ParseChartText(text, 120, 10, false, chart);
    EXPECT_EQ(result.error, 0) << text;
    chart.barLines = MakeBarLineTable(result.barLinePositions, 0);
    return chart;
}

std::vector<int> Lanes(const NoteRecord& note) {
    std::vector<int> lanes;
    for (int lane = 0; lane < kLaneCount; ++lane)
        if (note.lanes[lane]) lanes.push_back(lane);
    return lanes;
}

bool Compact(const std::vector<int>& lanes) {
    const size_t n = lanes.size();
    if (n < 2 || n > 4) return true;
    const int spread = lanes.back() - lanes.front();
    return n == 2 ? spread < 3 : spread == static_cast<int>(n) - 1;
}

// A chart of compact notes in which every note is within reach of the one before, in many bars:
// its loaded lanes pass every RAN test, so each bar always has some permutation to accept.
std::string PlayableChart() {
    const char* const shapes[] = {"r", "g", "b", "y", "p", "[rg]", "[rb]", "[gb]", "[gy]", "[by]", "[bp]",
                                  "[yp]", "[rgb]", "[gby]", "[byp]", "[rgby]", "[gbyp]", "[rgbyp]", "k"};
    ShuffleRandom rng(2024);
    std::string text = "l8";
    std::vector<int> previous;
    int placed = 0;
    while (placed < 160) {
        const std::string shape = shapes[rng.Next() % 19];
        ChartContext one;
        ParseChartText(shape, 120, 10, false, one);
        const std::vector<int> lanes = Lanes(one.notes[0]);
        if (placed > 0 && !LanesWithinReach(lanes, previous)) continue;
        text += shape;
        previous = lanes;
        ++placed;
    }
    return text;
}

TEST(LaneShuffle, OffAndUnknownValuesChangeNothing) {
    for (const int random : {0, 5, -1, 99}) {
        ChartContext chart = Parse(PlayableChart());
        const std::vector<int32_t> before = MakeLaneMasks(chart.notes);
        ShuffleRandom rng(7);
        ShuffleLanes(chart, random, 0, rng);
        EXPECT_EQ(MakeLaneMasks(chart.notes), before) << random;
    }
}

TEST(LaneShuffle, RanKeepsCountsCompactnessAndReach) {
    const ChartContext loaded = Parse(PlayableChart());
    bool anyChange = false;
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        ChartContext chart = loaded;
        ShuffleRandom rng(seed);
        ShuffleLanes(chart, kRandomRan, 0, rng);
        for (int i = 0; i < chart.noteCount(); ++i) {
            const std::vector<int> lanes = Lanes(chart.notes[i]);
            ASSERT_EQ(lanes.size(), Lanes(loaded.notes[i]).size()) << "seed " << seed << " note " << i;
            EXPECT_EQ(chart.notes[i].open, loaded.notes[i].open);
            EXPECT_EQ(chart.notePositions[i], loaded.notePositions[i]);
            if (i == 0) continue;
            EXPECT_TRUE(Compact(lanes)) << "seed " << seed << " note " << i;
            EXPECT_TRUE(LanesWithinReach(lanes, Lanes(chart.notes[i - 1]))) << "seed " << seed << " note " << i;
        }
        anyChange = anyChange || MakeLaneMasks(chart.notes) != MakeLaneMasks(loaded.notes);
    }
    EXPECT_TRUE(anyChange);
}

TEST(LaneShuffle, RanUsesOnePermutationPerBar) {
    // One bar of five singles R G B Y P: whatever the permutation, the bar still holds each lane once.
    for (uint32_t seed = 1; seed <= 50; ++seed) {
        ChartContext chart = Parse("r1 l8 rgbyp");
        ShuffleRandom rng(seed);
        ShuffleLanes(chart, kRandomRan, 0, rng);
        int seen = 0;
        for (int i = 1; i < 6; ++i) seen |= LaneMaskOf(chart.notes[i]);
        EXPECT_EQ(seen, 31) << seed;
    }
}

TEST(LaneShuffle, RanBringsSpreadPairTogetherOrKeepsAnImpossibleBar) {
    for (uint32_t seed = 1; seed <= 100; ++seed) {
        ChartContext chart = Parse("r1 [rp]1");
        ShuffleRandom rng(seed);
        ShuffleLanes(chart, kRandomRan, 0, rng);
        const std::vector<int> pair = Lanes(chart.notes[1]);
        ASSERT_EQ(pair.size(), 2u);
        EXPECT_LT(pair[1] - pair[0], 3) << seed;
    }
    // A quad followed by R+P in the same bar fails every permutation: the bar keeps its lanes.
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        ChartContext chart = Parse("r1 [rgby]2 [rp]2");
        ShuffleRandom rng(seed);
        ShuffleLanes(chart, kRandomRan, 0, rng);
        EXPECT_EQ(LaneMaskOf(chart.notes[1]), 15);
        EXPECT_EQ(LaneMaskOf(chart.notes[2]), 17);
    }
}

TEST(LaneShuffle, RanSegmentsFollowReverseBarLines) {
    ChartContext forward = Parse(PlayableChart());
    ChartContext reverse = forward;
    for (int32_t& bar : reverse.barLines) bar -= 4;   // -2 instead of +2
    ShuffleRandom a(11), b(11);
    ShuffleLanes(forward, kRandomRan, 0, a);
    ShuffleLanes(reverse, kRandomRan, 1, b);
    EXPECT_EQ(MakeLaneMasks(forward.notes), MakeLaneMasks(reverse.notes));
}

TEST(LaneShuffle, SranKeepsCountsAndNeverSpreadsAPairFourApart) {
    const ChartContext loaded = Parse("l8 [rp] r [rp] p [rp] [ry] [gp] u j m e c d k [rgbyp] [rgby] [gbyp] h n");
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        ChartContext chart = loaded;
        ShuffleRandom rng(seed);
        ShuffleLanes(chart, kRandomSran, 0, rng);
        for (int i = 0; i < chart.noteCount(); ++i) {
            const std::vector<int> lanes = Lanes(chart.notes[i]);
            ASSERT_EQ(lanes.size(), Lanes(loaded.notes[i]).size()) << seed << " " << i;
            EXPECT_EQ(chart.notes[i].open, loaded.notes[i].open);
            EXPECT_TRUE(Compact(lanes)) << seed << " " << i;
        }
    }
}

TEST(LaneShuffle, SranSingleAfterSingleStaysWithinReach) {
    // After a single at L, singles three or more lanes away weigh 0.
    for (int previous = 0; previous < 5; ++previous) {
        for (uint32_t seed = 1; seed <= 200; ++seed) {
            ShuffleRandom rng(seed);
            const int32_t drawn = DrawShape(1 << 4, false, 1 << previous, rng);
            int lane = 0;
            while (!((drawn >> lane) & 1)) ++lane;
            EXPECT_LT(std::abs(lane - previous), 3);
        }
    }
}

TEST(LaneShuffle, HranDistributionFollowsGroupFactors) {
    // A loaded single (R) with no previous note: singles 4, pairs 2, open 3 (of 900).
    std::map<int, int> byCount;
    ShuffleRandom rng(1234);
    const int draws = 20000;
    for (int i = 0; i < draws; ++i) {
        const int32_t drawn = DrawShape(1, true, -1, rng);
        ++byCount[drawn < 0 ? -1 : __builtin_popcount(drawn)];
    }
    EXPECT_NEAR(byCount[1] / double(draws), 4.0 / 9.0, 0.02);
    EXPECT_NEAR(byCount[2] / double(draws), 2.0 / 9.0, 0.02);
    EXPECT_NEAR(byCount[-1] / double(draws), 3.0 / 9.0, 0.02);
    EXPECT_EQ(byCount[3] + byCount[4] + byCount[5], 0);
    // A five-lane chord stays five (5) or becomes open (1).
    int open = 0;
    for (int i = 0; i < 6000; ++i) {
        const int32_t drawn = DrawShape(31, true, -1, rng);
        ASSERT_TRUE(drawn == 31 || drawn == -1);
        open += drawn == -1;
    }
    EXPECT_NEAR(open / 6000.0, 1.0 / 6.0, 0.02);
}

TEST(LaneShuffle, SranSinglesFavourNearLanes) {
    // Loaded R with no previous note: weights 1.0 for R, G; 0.8 for B; 0.6 for Y, P (sum 4.0).
    std::map<int, int> counts;
    ShuffleRandom rng(99);
    const int draws = 40000;
    for (int i = 0; i < draws; ++i) ++counts[DrawShape(1, false, -1, rng)];
    EXPECT_NEAR(counts[1] / double(draws), 0.25, 0.015);
    EXPECT_NEAR(counts[4] / double(draws), 0.20, 0.015);
    EXPECT_NEAR(counts[16] / double(draws), 0.15, 0.015);
}

TEST(LaneShuffle, EveryShapeForbiddenGivesRbp) {
    // After R+B+P every triple other than it is forbidden, so a loaded triple has no shape left.
    ShuffleRandom rng(5);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(DrawShape(7, false, 21, rng), 21);
}

TEST(LaneShuffle, SranPlusKeepsCountsAndCanSpreadWide) {
    const ChartContext loaded = Parse("l8 f f f f f f f f f f f f f f f f k [rgbyp] e [rgby]");
    bool wide = false;
    for (uint32_t seed = 1; seed <= 100; ++seed) {
        ChartContext chart = loaded;
        ShuffleRandom rng(seed);
        ShuffleLanes(chart, kRandomSranPlus, 0, rng);
        for (int i = 0; i < chart.noteCount(); ++i) {
            EXPECT_EQ(LaneCountOf(chart.notes[i]), LaneCountOf(loaded.notes[i]));
            EXPECT_EQ(chart.notes[i].open, loaded.notes[i].open);
            if (LaneMaskOf(chart.notes[i]) == 17) wide = true;
        }
        EXPECT_EQ(LaneMaskOf(chart.notes[17]), 31);
    }
    EXPECT_TRUE(wide);
}

TEST(LaneShuffle, ReachTable) {
    struct Case {
        std::vector<int> current, previous;
        bool passes;
    };
    const Case cases[] = {
        {{}, {0, 4}, true},          {{0}, {2}, true},           {{0}, {3}, false},
        {{2}, {0, 1}, true},         {{3}, {0, 1}, false},       {{0}, {1, 2, 3}, false},
        {{1}, {1, 2, 3}, true},      {{0, 1}, {2, 3}, false},    {{0, 1}, {1, 2}, true},
        {{0, 2}, {1, 2, 3}, false},  {{1, 2}, {1, 2, 3}, true},  {{0, 1}, {1, 2, 3, 4}, false},
        {{1, 2}, {1, 2, 3, 4}, true}, {{0, 1, 2}, {1, 2, 3}, false}, {{1, 2, 3}, {1, 2, 3}, true},
        {{0, 1, 2, 3}, {1, 2, 3, 4}, false}, {{0, 1, 2, 3}, {0, 1, 2, 3}, true}, {{0}, {0, 1, 2, 3, 4}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LanesWithinReach(c.current, c.previous), c.passes)
            << ::testing::PrintToString(c.current) << " after " << ::testing::PrintToString(c.previous);
}

}  // namespace
