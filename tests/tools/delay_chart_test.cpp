// The calibration chart (KD.gvp) as the calibration screen reads it: the layout at tempos other
// than 120, the bar lines (0 and every completed bar but the last, +2, negated in reverse scroll)
// and which failure a file without tempo or chart text shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/delay_rules.h"

namespace {

struct BarCase {
    const char* name;
    const char* file;
    bool reverse;
    std::vector<int32_t> positions;
    std::vector<int32_t> bars;
};

// Positions worked out by hand: a step is 60 / T * 4 / L * 114 * S / 10, summed left to right in
// doubles and truncated (see tests/classic/layout_arithmetic_test.cpp for the same cases).
TEST(CalibrationChart, PositionsAndBarLines) {
    const BarCase cases[] = {
        // 240 BPM, quarters of 28.5: the text ends exactly on the bar at 114, which is the last
        // completed bar, so no bar line follows the text.
        {"ends on a bar", "bpm=240\r\nnote=l4 rgby\r\n", false, {0, 28, 57, 85}, {2}},
        {"ends on a bar, reverse", "bpm=240\r\nnote=l4 rgby\r\n", true, {0, -28, -57, -85}, {2}},
        // Two bars and a quarter: the end of the first bar (114 + 2) shows, the end of the second
        // (the last completed one) does not, nor does anything after the text.
        {"two bars and a quarter", "bpm=240\r\nnote=l4 rgbyrgbyr\r\n", false,
         {0, 28, 57, 85, 114, 142, 171, 199, 228}, {2, 116}},
        {"two bars and a quarter, reverse", "bpm=240\r\nnote=l4 rgbyrgbyr\r\n", true,
         {0, -28, -57, -85, -114, -142, -171, -199, -228}, {2, -112}},
        // 171 BPM, twelfths of 13.333...: six steps sum to 79.99..., the seventh note is at 79.
        {"171 twelfths", "bpm=171\r\nnote=l12 rrrrrrr\r\n", false, {0, 13, 26, 40, 53, 66, 79}, {2}},
        // 150 BPM at SPEED 1.5 (below): eighths of 34.2.
        {"90 then 180", "bpm=90\r\nnote=r4r4q180r4r4 r4\r\n", false, {0, 76, 152, 190, 228}, {2}},
    };
    for (const BarCase& c : cases) {
        const CalibrationLoad load = ReadCalibrationChart(c.file, 10, c.reverse);
        ASSERT_TRUE(load.ok) << c.name << ": " << load.message;
        EXPECT_EQ(load.chart.notePositions, c.positions) << c.name;
        EXPECT_EQ(load.chart.barLines, c.bars) << c.name;
    }
    const CalibrationLoad fast = ReadCalibrationChart("bpm=150\r\nnote=r8g8b8y8\r\n", 15, false);
    ASSERT_TRUE(fast.ok);
    EXPECT_EQ(fast.chart.notePositions, (std::vector<int32_t>{0, 34, 68, 102}));
}

// The tempo is looked at where the chart text starts: a file that never starts one has no chart
// data, with or without a tempo.
TEST(CalibrationChart, WhichMessageAFileWithoutTempoOrChartShows) {
    struct Case {
        const char* file;
        const char* message;
    };
    const Case cases[] = {
        {"", "ファイル内に譜面データがありません"},
        {"title=nothing here\r\n", "ファイル内に譜面データがありません"},
        {"bpm=\r\n", "ファイル内に譜面データがありません"},
        {"note=r4\r\n", "ファイル内にBPMの表記がありません。"},
        {"note=\r\n", "ファイル内にBPMの表記がありません。"},
        {"bpm=x\r\nnote=r4\r\n", "ファイル内にBPMの表記がありません。"},
    };
    for (const Case& c : cases) {
        const CalibrationLoad load = ReadCalibrationChart(c.file, 10, false);
        EXPECT_FALSE(load.ok) << c.file;
        EXPECT_TRUE(load.messageAfterPath) << c.file;
        EXPECT_EQ(load.message, c.message) << "file: \"" << c.file << "\"";
    }
}

}  // namespace
