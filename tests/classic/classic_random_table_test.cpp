// Every row of the classic RANDOM tables as cases: the six RAN permutations for every kind, the
// SRAN redraw for every kind and draw, and the HRAN weights of tables O and GB for every kind and
// every draw below (and beyond) the row's total. The tables below are typed from the game's rules,
// independently of the code's own tables; the intro rule of the still field is checked last.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "classic/classic_chart.h"
#include "classic/classic_judge.h"

namespace {

constexpr int32_t R = kClassicR, G = kClassicG, B = kClassicB, RG = kClassicRG, RB = kClassicRB, GB = kClassicGB,
                  RGB = kClassicRGB, OPEN = kClassicOpen;

// RAN: permutation p maps R, G, B, R+G, R+B, G+B to these; R+G+B and open stay.
constexpr int32_t kRanRows[6][6] = {
    {R, G, B, RG, RB, GB},   // p 0
    {R, B, G, RB, RG, GB},   // p 1
    {G, R, B, RG, GB, RB},   // p 2
    {G, B, R, GB, RG, RB},   // p 3
    {B, G, R, GB, RB, RG},   // p 4
    {B, R, G, RB, GB, RG},   // p 5
};

struct Draws {
    std::vector<int32_t> values;
    size_t taken = 0;
    ClassicRandom Source() {
        return [this] { return taken < values.size() ? values[taken++] : 0; };
    }
};

TEST(ClassicRandomTables, RanEveryPermutationOfEveryKind) {
    for (int32_t p = 0; p < 6; ++p) {
        for (int32_t kind = 0; kind < kClassicKindCount; ++kind) {
            const int32_t expected = kind < 6 ? kRanRows[p][kind] : kind;
            EXPECT_EQ(PermuteClassicKind(kind, p), expected) << "p " << p << " kind " << kind;
        }
    }
}

// The same rows through the parser: one bar of every letter, the permutation drawn modulo 6.
TEST(ClassicRandomTables, RanThroughTheParserDrawsModuloSix) {
    for (int32_t draw = 0; draw < 18; ++draw) {
        Draws draws{{draw}};
        ClassicChart chart;
        ASSERT_EQ(ParseClassicChartText("l8rgbumjik", 120, 10, true, draws.Source(), chart).error, kClassicParseOk);
        const int32_t p = draw % 6;
        const std::vector<int32_t> expected = {kRanRows[p][0], kRanRows[p][1], kRanRows[p][2], kRanRows[p][3],
                                               kRanRows[p][4], kRanRows[p][5], RGB, OPEN};
        EXPECT_EQ(chart.kinds, expected) << "draw " << draw;
        EXPECT_EQ(draws.taken, 1u) << "draw " << draw;
    }
}

// SRAN: r = draw mod 3; a single lane becomes kind r, two lanes R+G (0), G+B (1), R+B (2).
TEST(ClassicRandomTables, SranEveryKindAndDraw) {
    struct Row {
        int32_t from;
        std::array<int32_t, 3> to;   // for r = 0, 1, 2
    };
    const Row rows[] = {
        {R, {R, G, B}},        {G, {R, G, B}},        {B, {R, G, B}},        {RG, {RG, GB, RB}},
        {RB, {RG, GB, RB}},    {GB, {RG, GB, RB}},    {RGB, {RGB, RGB, RGB}}, {OPEN, {OPEN, OPEN, OPEN}},
    };
    for (const Row& row : rows) {
        for (int32_t draw = 0; draw < 9; ++draw) {
            Draws draws{{draw}};
            std::vector<int32_t> kinds = {row.from};
            RedrawClassicKindsSran(kinds, draws.Source());
            EXPECT_EQ(kinds[0], row.to[draw % 3]) << "kind " << row.from << " draw " << draw;
            EXPECT_EQ(draws.taken, 1u) << "every note takes a draw";
        }
    }
}

// HRAN weights w0..w7 and the total the draw is taken modulo.
struct HranRow {
    std::array<int32_t, 8> weights;
    int32_t total;
};
constexpr HranRow kTableO[8] = {
    {{1, 2, 1, 2, 0, 0, 0, 4}, 10},   // R
    {{2, 1, 2, 1, 3, 0, 0, 1}, 10},   // G
    {{4, 3, 2, 2, 3, 2, 0, 4}, 20},   // B
    {{1, 1, 1, 1, 2, 1, 1, 2}, 10},   // R+G
    {{0, 3, 0, 2, 0, 2, 1, 2}, 10},   // R+B
    {{0, 1, 2, 2, 2, 1, 2, 0}, 10},   // G+B
    {{0, 0, 0, 1, 0, 2, 3, 2}, 8},    // R+G+B
    {{0, 0, 0, 1, 0, 3, 4, 2}, 10},   // open
};
constexpr HranRow kTableGB[8] = {
    {{2, 4, 1, 2, 0, 0, 0, 0}, 9},    // R
    {{3, 1, 2, 1, 3, 0, 0, 0}, 10},   // G
    {{6, 2, 1, 1, 1, 1, 0, 0}, 12},   // B
    {{1, 3, 1, 1, 2, 1, 1, 0}, 10},   // R+G
    {{0, 5, 0, 2, 0, 2, 1, 0}, 11},   // R+B: the weights add up to 10
    {{0, 1, 2, 2, 2, 1, 2, 0}, 10},   // G+B
    {{0, 3, 0, 1, 0, 3, 4, 0}, 11},   // R+G+B
    {{0, 0, 0, 0, 0, 0, 0, 0}, 0},    // open: no row
};

// The first kind whose running sum of weights exceeds r; the kind itself when none does.
int32_t WalkWeights(const HranRow& row, int32_t from, int32_t r) {
    int32_t sum = 0;
    for (int32_t k = 0; k < 8; ++k) {
        sum += row.weights[k];
        if (sum > r) return k;
    }
    return from;
}

TEST(ClassicRandomTables, HranEveryRowOfBothTablesAndEveryDraw) {
    for (const bool openPart : {true, false}) {
        const HranRow* table = openPart ? kTableO : kTableGB;
        for (int32_t from = 0; from < 8; ++from) {
            const HranRow& row = table[from];
            if (row.total == 0) {
                Draws draws{{3}};
                std::vector<int32_t> kinds = {from};
                RedrawClassicKindsHran(kinds, openPart, draws.Source());
                EXPECT_EQ(kinds[0], from);
                EXPECT_EQ(draws.taken, 0u) << "a row of total 0 takes no draw";
                continue;
            }
            // Every r below the total, then the same r again one and two totals higher.
            for (int32_t draw = 0; draw < 3 * row.total; ++draw) {
                Draws draws{{draw}};
                std::vector<int32_t> kinds = {from};
                RedrawClassicKindsHran(kinds, openPart, draws.Source());
                EXPECT_EQ(kinds[0], WalkWeights(row, from, draw % row.total))
                    << (openPart ? "table O" : "table GB") << " kind " << from << " draw " << draw;
                EXPECT_EQ(draws.taken, 1u);
            }
        }
    }
}

// A few rows spelled out, so that the walk above is not the only reading of the weights.
TEST(ClassicRandomTables, HranRowsSpelledOut) {
    struct Case {
        bool openPart;
        int32_t from;
        std::vector<int32_t> byDraw;   // the kind for draws 0, 1, 2, ...
    };
    const Case cases[] = {
        {true, R, {R, G, G, B, RG, RG, OPEN, OPEN, OPEN, OPEN}},
        {true, RGB, {RG, GB, GB, RGB, RGB, RGB, OPEN, OPEN}},
        {true, B, {R, R, R, R, G, G, G, B, B, RG, RG, RB, RB, RB, GB, GB, OPEN, OPEN, OPEN, OPEN}},
        {false, R, {R, R, G, G, G, G, B, RG, RG}},
        {false, RB, {G, G, G, G, G, RG, RG, GB, GB, RGB, RB}},
        {false, RGB, {G, G, G, RG, GB, GB, GB, RGB, RGB, RGB, RGB}},
    };
    for (const Case& c : cases) {
        for (size_t draw = 0; draw < c.byDraw.size(); ++draw) {
            Draws draws{{static_cast<int32_t>(draw)}};
            std::vector<int32_t> kinds = {c.from};
            RedrawClassicKindsHran(kinds, c.openPart, draws.Source());
            EXPECT_EQ(kinds[0], c.byDraw[draw]) << "kind " << c.from << " draw " << draw;
        }
    }
}

// The still field before play: y from the written position, below 405 (normal) or above 56
// (REVERSE), the origin -90 - S * 106 / 10 or S * 106 / 10 - 386.
TEST(ClassicIntro, RangeIsChosenOnTheWrittenPositions) {
    struct Case {
        int32_t hiSpeed;
        bool reverse;
        int32_t stored;
        bool shown;
    };
    const Case cases[] = {
        {10, false, 208, true},    // y 404
        {10, false, 209, false},   // y 405
        {10, false, 0, true},
        // REVERSE at S 10: origin -280, the written y is position + 280, above 56 for every
        // position; the drawn y is 280 - position, so these land at -10, 24 and 52.
        {10, true, -290, true},
        {10, true, -256, true},
        {10, true, -228, true},
        {10, true, 0, true},
        // REVERSE at S 40: origin 38, written y = position - 38.
        {40, true, -94, false},
        {40, true, -95, true},
    };
    for (const Case& c : cases) {
        const ClassicGeometry g = MakeClassicGeometry(c.hiSpeed, c.reverse);
        EXPECT_EQ(ClassicIntroShows(g, c.stored), c.shown)
            << "S " << c.hiSpeed << (c.reverse ? " reverse" : "") << " position " << c.stored;
    }
}

}  // namespace
