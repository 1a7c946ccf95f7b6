// Lane shuffle: properties over many seeded runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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

// Every shape that SRAN can draw for a loaded single, pair, triple or quad after each kind of
// previous note, against the limit table worked out by hand: for each row the masks the limits
// set to 0 (R 1, G 2, B 4, Y 8, P 16; pairs RG 3, RB 5, GB 6, GY 10, BY 12, BP 20, YP 24; triples
// 7, 14, 28; quads 15, 30). Every other shape of the group has a weight of at least 0.1, so 3000
// seeded draws show all of them.
TEST(LaneShuffle, SranForbiddenShapesFollowTheLimitTable) {
    struct Row {
        const char* previous;
        int32_t previousMask;     // -1: no previous note; 0: an open note
        std::vector<int> forbidden;
    };
    const Row rows[] = {
        {"none", -1, {}},
        {"open", 0, {}},
        {"five", 31, {}},
        {"single R", 1, {8, 16, 10, 12, 20, 24, 14, 28, 30}},
        {"single G", 2, {16, 20, 24, 14, 28, 30}},
        {"single B", 4, {7, 28}},
        {"single Y", 8, {1, 3, 5, 7, 14, 15}},
        {"single P", 16, {1, 2, 3, 5, 6, 10, 7, 14, 15}},
        {"pair RG", 3, {8, 16, 10, 12, 20, 24, 14, 28, 30}},
        {"pair RB", 5, {8, 16, 10, 12, 20, 24, 14, 28, 30}},
        {"pair GB", 6, {16, 20, 24, 28, 30}},
        {"pair GY", 10, {1, 16, 3, 5, 20, 24, 7, 28}},
        {"pair BY", 12, {1, 3, 5, 7, 15}},
        {"pair BP", 20, {1, 2, 3, 5, 6, 10, 7, 14, 15}},
        {"pair YP", 24, {1, 2, 3, 5, 6, 10, 7, 14, 15}},
        {"triple RGB", 7, {8, 16, 10, 12, 20, 24, 14, 28, 30}},
        {"triple GBY", 14, {1, 16, 3, 5, 20, 24, 7, 28}},
        {"triple BYP", 28, {1, 2, 3, 5, 6, 10, 7, 14, 15}},
        {"quad RGBY", 15, {1, 8, 16, 3, 12, 20, 24, 28}},
        {"quad GBYP", 30, {1, 2, 16, 3, 5, 6, 24, 7}},
    };
    const std::vector<std::vector<int>> groups = {
        {1, 2, 4, 8, 16}, {3, 5, 6, 10, 12, 20, 24}, {7, 14, 28}, {15, 30}};
    for (const Row& row : rows) {
        for (const std::vector<int>& group : groups) {
            std::vector<int> expected;
            for (const int mask : group)
                if (std::find(row.forbidden.begin(), row.forbidden.end(), mask) == row.forbidden.end())
                    expected.push_back(mask);
            std::vector<int> drawn;
            ShuffleRandom rng(77);
            for (int i = 0; i < 3000; ++i) {
                const int32_t mask = DrawShape(group[0], false, row.previousMask, rng);
                if (std::find(drawn.begin(), drawn.end(), mask) == drawn.end()) drawn.push_back(mask);
            }
            std::sort(drawn.begin(), drawn.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(drawn, expected) << "after " << row.previous << ", loaded " << group[0];
        }
    }
}

// HRAN: the share of each group is its factor over the row's sum (each group's weights are
// normalised to 100 before the factor; the five-lane chord and the open note weigh 100 each).
TEST(LaneShuffle, HranGroupFactorsPerLoadedLaneCount) {
    struct Row {
        int32_t loadedMask;
        std::array<int, 6> factors;   // singles, pairs, triples, quads, five, open
    };
    const Row rows[] = {
        {0, {0, 2, 2, 0, 0, 1}},  {2, {4, 2, 0, 0, 0, 3}},  {6, {2, 3, 1, 0, 0, 1}},
        {14, {0, 3, 3, 0, 0, 2}}, {15, {0, 0, 3, 3, 0, 2}}, {31, {0, 0, 0, 0, 5, 1}},
    };
    for (const Row& row : rows) {
        std::array<int, 6> counts{};
        ShuffleRandom rng(4321);
        const int draws = 20000;
        for (int i = 0; i < draws; ++i) {
            const int32_t drawn = DrawShape(row.loadedMask, true, -1, rng);
            ++counts[drawn < 0 ? 5 : __builtin_popcount(drawn) - 1];
        }
        int sum = 0;
        for (const int f : row.factors) sum += f;
        for (int g = 0; g < 6; ++g) {
            if (row.factors[g] == 0) EXPECT_EQ(counts[g], 0) << "loaded " << row.loadedMask << " group " << g;
            else EXPECT_NEAR(counts[g] / double(draws), row.factors[g] / double(sum), 0.02)
                     << "loaded " << row.loadedMask << " group " << g;
        }
    }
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
