// Classic chart text: the letters, plain lengths, skipped characters, the shared tokens, the bar
// lines, and the three RANDOM variants against hand-worked draws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classic/classic_chart.h"

namespace {

// A fixed sequence of draws; counts how many were taken.
struct Draws {
    std::vector<int32_t> values;
    size_t taken = 0;
    ClassicRandom Source() {
        return [this] { return taken < values.size() ? values[taken++] : 0; };
    }
};

ClassicChart Parse(const std::string& text, int32_t* error = nullptr, int32_t bpm = 120) {
    ClassicChart chart;
    Draws none;
    const ClassicParseResult result = ParseClassicChartText(text, bpm, 10, false, none.Source(), chart);
    if (error != nullptr) *error = result.error;
    EXPECT_EQ(none.taken, 0u);
    return chart;
}

struct LayoutCase {
    const char* text;
    std::vector<int32_t> kinds;
    std::vector<int32_t> positions;
    std::vector<int32_t> bars;
};

// At 120 BPM and SPEED 1.0 a whole note is 228 pixels.
TEST(ClassicChartText, LaysOutNotesLengthsAndBars) {
    const LayoutCase cases[] = {
        {"r4u4i4k4", {0, 3, 6, 7}, {0, 57, 114, 171}, {0}},
        {"g4m4j4b4", {1, 4, 5, 2}, {0, 57, 114, 171}, {0}},
        // "^" and the digits after it are skipped: one note, and the next one a quarter later.
        {"r4^8", {0}, {0}, {0}},
        {"r4^8g4", {0, 1}, {0, 57}, {0}},
        // No length, and a length of 0, take the default length.
        {"rg", {0, 1}, {0, 228}, {0, 228}},
        {"l4r0g", {0, 1}, {0, 57}, {0}},
        {"l8rr", {0, 0}, {0, 28}, {0}},
        {"o4r4", {0}, {57}, {0}},
        // A tempo change inside a bar: 240 BPM makes the quarter 28.5 pixels.
        {"r4q240r4r4", {0, 0, 0}, {0, 57, 85}, {0}},
        // Bar lines: position 0 and the completed bars except the last one.
        {"r4r4r4r4r4r4r4r4r4", {0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 57, 114, 171, 228, 285, 342, 399, 456}, {0, 228}},
        {"z3/4r4r4r4r4r4r4r4", {0, 0, 0, 0, 0, 0, 0}, {0, 57, 114, 171, 228, 285, 342}, {0, 171}},
        // Brackets, long-note marks, wailing and the five-button letters mean nothing here.
        {"[rg]4!w4ypfe", {0, 1}, {0, 228}, {0, 228}},
        // "z" and "q" as the last character are ignored.
        {"r4z", {0}, {0}, {0}},
        {"r4q", {0}, {0}, {0}},
    };
    for (const LayoutCase& c : cases) {
        int32_t error = -1;
        const ClassicChart chart = Parse(c.text, &error);
        EXPECT_EQ(error, kClassicParseOk) << c.text;
        EXPECT_EQ(chart.kinds, c.kinds) << c.text;
        EXPECT_EQ(chart.positions, c.positions) << c.text;
        EXPECT_EQ(chart.barLines, c.bars) << c.text;
    }
}

TEST(ClassicChartText, ReportsBrokenSignaturesAndTempos) {
    const std::pair<const char*, int32_t> cases[] = {
        {"r4z3r4", kClassicParseBadSignature}, {"z0/4r4", kClassicParseBadSignature},
        {"z3/0r4", kClassicParseBadSignature}, {"z/4r", kClassicParseBadSignature},
        {"r4qr4", kClassicParseBadTempo},      {"q0r4", kClassicParseBadTempo},
        {"z3/4q90r4", kClassicParseOk},
    };
    for (const auto& [text, expected] : cases) {
        int32_t error = -1;
        Parse(text, &error);
        EXPECT_EQ(error, expected) << text;
    }
}

TEST(ClassicChartText, HugeNumbersAndTinyBarsStayBounded) {
    int32_t error = -1;
    const ClassicChart chart = Parse("z1/99999r1r1r1r99999999999999999999g", &error);
    EXPECT_EQ(error, kClassicParseOk);
    ASSERT_EQ(chart.noteCount(), 5);
    EXPECT_LT(chart.barLines.size(), 65536u + 16 * 40);
}

// RANDOM 1: one permutation per bar, drawn when a note starts a new bar; R+G+B and open stay.
TEST(ClassicRandom, RanKeepsOnePermutationPerBar) {
    Draws draws{{7, 10}};   // 7 mod 6 = 1 (R R, G B, B G), 10 mod 6 = 4 (R B, G G, B R)
    ClassicChart chart;
    ParseClassicChartText("r8r8g8b8u8m8i8k8r8r8g8b8u8j8i8k8", 120, 10, true, draws.Source(), chart);
    EXPECT_EQ(draws.taken, 2u);
    const std::vector<int32_t> expected = {
        kClassicR, kClassicR, kClassicB, kClassicG, kClassicRB, kClassicRG, kClassicRGB, kClassicOpen,
        kClassicB, kClassicB, kClassicG, kClassicR, kClassicGB, kClassicRG, kClassicRGB, kClassicOpen};
    EXPECT_EQ(chart.kinds, expected);
}

TEST(ClassicRandom, RanDrawsNothingForABarWithoutNotes) {
    Draws draws{{0, 5}};
    ClassicChart chart;
    ParseClassicChartText("r1o1r1", 120, 10, true, draws.Source(), chart);
    EXPECT_EQ(draws.taken, 2u);
    EXPECT_EQ(chart.kinds, (std::vector<int32_t>{kClassicR, kClassicB}));
}

TEST(ClassicRandom, SranDrawsForEveryNote) {
    Draws draws{{2, 1, 0, 2, 3, 5}};
    std::vector<int32_t> kinds = {kClassicR, kClassicRG, kClassicRGB, kClassicOpen, kClassicG, kClassicRB};
    RedrawClassicKindsSran(kinds, draws.Source());
    EXPECT_EQ(draws.taken, 6u);
    // Single lanes become the draw; two lanes R+G, G+B, R+B for 0, 1, 2.
    EXPECT_EQ(kinds, (std::vector<int32_t>{kClassicB, kClassicGB, kClassicRGB, kClassicOpen, kClassicR, kClassicRB}));
}

TEST(ClassicRandom, HranWalksTheWeightsOfTheKindsRow) {
    // Table GB: R row 2 4 1 2 (total 9); R+B row 0 5 0 2 0 2 1 adds up to 10 of a total 11.
    Draws gb{{8, 1, 10, 21, 5, 99}};
    std::vector<int32_t> kinds = {kClassicR, kClassicR, kClassicRB, kClassicRB, kClassicRB, kClassicOpen};
    RedrawClassicKindsHran(kinds, false, gb.Source());
    EXPECT_EQ(gb.taken, 5u) << "the open kind has no row in table GB and takes no draw";
    EXPECT_EQ(kinds, (std::vector<int32_t>{kClassicRG, kClassicR, kClassicRB, kClassicRB, kClassicRG, kClassicOpen}));
    // Table O: open row 0 0 0 1 0 3 4 2 (10), R+G+B row 0 0 0 1 0 2 3 2 (8), B row 4 3 2 2 3 2 0 4 (20).
    Draws o{{4, 9, 19, 0}};
    std::vector<int32_t> open = {kClassicOpen, kClassicRGB, kClassicB, kClassicB};
    RedrawClassicKindsHran(open, true, o.Source());
    EXPECT_EQ(o.taken, 4u);
    EXPECT_EQ(open, (std::vector<int32_t>{kClassicRGB, kClassicGB, kClassicOpen, kClassicR}));
}

}  // namespace
