// The layout arithmetic shared by the five-button and the classic chart grammars, at tempos other
// than 120 and hi-speeds other than 1.0. Every expected position was worked out by hand as
//   note step  = 60 / T * 4 / L * 114 * S / 10
//   bar length = (N/D - banked part) * 60 / T * 4 * 114 * S / 10 + banked pixels
// evaluated left to right in doubles and truncated toward zero; where the exact result is a whole
// number the double sum falls just below or on it, and those values were checked with an
// independent script of the same order (another order, a whole note first and then divided,
// truncates them one pixel off).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classic/classic_chart.h"
#include "play/chart_parse.h"

namespace {

struct ArithmeticCase {
    const char* name;
    std::string fiveButtonText;   // the same notes written in the five-button grammar
    std::string classicText;      // and in the classic one
    int32_t bpm;
    int32_t hiSpeed;
    std::vector<int32_t> positions;
    std::vector<int32_t> fiveButtonBars;   // truncated, before the +2 shift; a closing bar included
    std::vector<int32_t> classicBars;      // 0 and every completed bar but the last
};

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

std::vector<int32_t> Truncated(const std::vector<double>& exact) {
    std::vector<int32_t> out;
    for (const double v : exact) out.push_back(static_cast<int32_t>(v));
    return out;
}

// 63 BPM in 3/4: one bar is 0.75 * 60 / 63 * 4 * 114 = 325.714... pixels; the sum of 21 of them is
// 6840 exactly in real numbers and 6839.99... in this order.
std::vector<int32_t> BarsAt63ThreeFour() {
    return {0,    325,  651,  977,  1302, 1628, 1954, 2280, 2605, 2931, 3257, 3582,
            3908, 4234, 4560, 4885, 5211, 5537, 5862, 6188, 6514, 6839, 7165};
}

std::vector<ArithmeticCase> Cases() {
    std::vector<ArithmeticCase> cases;
    // 171 BPM, twelfths: 13.333... a step; six steps make 79.99..., so the seventh note is at 79.
    cases.push_back({"171 twelfths", "l12" + Repeat("r", 7), "l12" + Repeat("r", 7), 171, 10,
                     {0, 13, 26, 40, 53, 66, 79}, {0, 160}, {0}});
    // 138 BPM, 48ths: 4.1304... a step; 23 steps make 95 in real numbers and at least 95 in this order
    // (a whole note first, then divided, gives 94.99...).
    {
        ArithmeticCase c{"138 48ths", "l48" + Repeat("r", 25), "l48" + Repeat("r", 25), 138, 10, {}, {0, 198}, {0}};
        c.positions = {0, 4, 8, 12, 16, 20, 24, 28, 33, 37, 41, 45, 49, 53, 57, 61, 66, 70, 74, 78, 82, 86, 90, 95, 99};
        cases.push_back(c);
    }
    // 63 BPM in 3/4, 66 quarters (22 bars; the text ends on a bar, so nothing closes it).
    {
        ArithmeticCase c{"63 three-four", "z3/4l4" + Repeat("r", 66), "z3/4l4" + Repeat("r", 66), 63, 10, {}, {}, {}};
        c.fiveButtonBars = BarsAt63ThreeFour();
        c.classicBars = c.fiveButtonBars;
        c.classicBars.pop_back();
        // 60 / 63 * 4 / 4 * 114 = 108.571... a quarter.
        double p = 0.0;
        for (int i = 0; i < 66; ++i, p += 60.0 / 63 * 4 / 4 * 114 * 10 / 10.0) c.positions.push_back(static_cast<int32_t>(p));
        EXPECT_EQ(c.positions[21], 2280) << "a quarter after 21 quarters: 21 * 108.571 = 2280";
        cases.push_back(c);
    }
    // 150 BPM at SPEED 1.5: an eighth is 0.4 * 0.5 * 114 * 1.5 = 34.2, a whole bar 273.6.
    cases.push_back({"150 at 1.5", "r8g8b8y8", "r8g8b8r8", 150, 15, {0, 34, 68, 102}, {0, 273}, {0}});
    // 90 BPM, then 180 in the middle of the bar: quarters of 76, then of 38; the bar is the half
    // banked at 90 (152) plus the half at 180 (76).
    cases.push_back({"90 then 180", "r4r4q180r4r4", "r4r4q180r4r4", 90, 10, {0, 76, 152, 190}, {0, 228}, {0}});
    // 160 BPM: quarters of 42.75; q100 after three (banked 128.25) and a quarter of 68.4 ends the bar at
    // 196.65; two eighths of 34.2, q75 (banked 68.4) and a half of 182.4 end at 447.45; the bar in
    // progress is 68.4 + 0.75 * 60 / 75 * 4 * 114 = 342, so the closing bar line is at 538.65.
    cases.push_back({"160, q100, q75", "r4r4r4q100r4r8r8q75r2", "r4r4r4q100r4r8r8q75r2", 160, 10,
                     {0, 42, 85, 128, 196, 230, 265}, {0, 196, 538}, {0}});
    // 132 BPM in 5/8 at SPEED 1.3: eighths of 60 / 132 * 4 / 8 * 114 * 1.3 = 33.68; the bar ends
    // after five (168.41); q97 after one more (banked 33.68) and three sixteenths of 22.92; the
    // closing bar is 33.68 + 4/8 * 60 / 97 * 4 * 148.2 = 217.02 long.
    cases.push_back({"132 five-eight at 1.3", "z5/8l8rrrrrrq97r16r16r16", "z5/8l8rrrrrrq97r16r16r16", 132, 13,
                     {0, 33, 67, 101, 134, 168, 202, 225, 247}, {0, 168, 385}, {0}});
    return cases;
}

TEST(LayoutArithmetic, FiveButtonPositionsAndBarsAtOtherTempos) {
    for (const ArithmeticCase& c : Cases()) {
        ChartContext chart;
        const ChartParseResult result = ParseChartText(c.fiveButtonText, c.bpm, c.hiSpeed, true, chart);
        ASSERT_EQ(result.error, kChartParseOk) << c.name;
        EXPECT_EQ(chart.notePositions, c.positions) << c.name;
        EXPECT_EQ(Truncated(result.barLinePositions), c.fiveButtonBars) << c.name;
    }
}

TEST(LayoutArithmetic, ClassicPositionsAndBarsAtOtherTempos) {
    for (const ArithmeticCase& c : Cases()) {
        ClassicChart chart;
        const ClassicParseResult result =
            ParseClassicChartText(c.classicText, c.bpm, c.hiSpeed, false, [] { return 0; }, chart);
        ASSERT_EQ(result.error, kClassicParseOk) << c.name;
        EXPECT_EQ(chart.positions, c.positions) << c.name;
        EXPECT_EQ(chart.barLines, c.classicBars) << c.name;
    }
}

// The timing record of a note is its position over 114 * S / 10 pixels per second.
TEST(LayoutArithmetic, TimingRecordsFollowThePositions) {
    ChartContext chart;
    ParseChartText("r8g8b8y8", 150, 15, true, chart);
    ASSERT_EQ(chart.wailingRecords.size(), 4u);
    // Each eighth at 150 BPM lasts 0.2 s.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(chart.wailingRecords[i].timeSec, 0.2 * i, 1e-9) << i;
}

}  // namespace
