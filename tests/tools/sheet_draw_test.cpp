// The chart and delay sheets written to real PNG files in a temporary program folder, checked on
// their pixels: columns, bar lines at column ends, notes at a column's end, long bodies across
// columns, hi-speed, wailing windows and boosted heads, and sheets too large to write.
#include <gtest/gtest.h>
#include <unistd.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <string>
#include <vector>

#include "play/chart_parse.h"
#include "tests/data/temp_folder.h"
#include "tools/analysis_rules.h"
#include "tools/sheet_draw.h"

namespace {

// Solid-colour stand-ins for the skin (r, g, b), sized as the game's images.
void WriteSkin(const TempFolder& folder) {
    folder.MakeFolder("img");
    auto solid = [&](const std::string& name, int w, int h, int r, int g, int b) {
        cv::imwrite(folder.path() + "/img/" + name, cv::Mat(h, w, CV_8UC3, cv::Scalar(b, g, r)));
    };
    solid("r5.png", 24, 12, 250, 0, 0);
    solid("g5.png", 24, 12, 0, 250, 0);
    solid("b5.png", 24, 12, 0, 0, 250);
    solid("y5.png", 24, 12, 250, 250, 0);
    solid("p5.png", 24, 12, 250, 0, 250);
    solid("rp.png", 26, 24, 255, 128, 128);
    solid("gp.png", 26, 24, 128, 255, 128);
    solid("bp.png", 26, 24, 128, 128, 255);
    solid("yp.png", 26, 24, 255, 255, 128);
    solid("ppp.png", 26, 24, 255, 128, 255);
    solid("open5.png", 130, 12, 200, 200, 200);
    solid("opp.png", 132, 24, 220, 220, 220);
    solid("wai1.png", 16, 32, 0, 250, 250);
    solid("wai2.png", 16, 32, 0, 250, 250);
    solid("wai3.png", 16, 32, 0, 250, 250);
    cv::Mat bodies(10, 120, CV_8UC3);
    for (int lane = 0; lane < 5; ++lane) bodies(cv::Rect(24 * lane, 0, 24, 10)) = cv::Scalar(100, 200, 50 + 10 * lane);
    cv::imwrite(folder.path() + "/img/long.png", bodies);
}

// Runs the exporters inside the folder, as the game runs them inside its program folder.
class SheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteSkin(folder);
        char buffer[4096];
        previous = getcwd(buffer, sizeof buffer);
        ASSERT_EQ(chdir(folder.path().c_str()), 0);
    }
    void TearDown() override { EXPECT_EQ(chdir(previous.c_str()), 0); }

    cv::Mat Export(const ChartContext& chart) {
        EXPECT_EQ(ExportChartImage(chart, "sheet.png"), "");
        return cv::imread("sheet.png", cv::IMREAD_COLOR);
    }

    TempFolder folder;
    std::string previous;
};

// (r, g, b) of a pixel.
cv::Vec3b Rgb(const cv::Mat& m, int x, int y) {
    const cv::Vec3b p = m.at<cv::Vec3b>(y, x);
    return cv::Vec3b(p[2], p[1], p[0]);
}
bool IsRgb(const cv::Mat& m, int x, int y, int r, int g, int b) { return Rgb(m, x, y) == cv::Vec3b(r, g, b); }

ChartContext Chart(std::vector<int32_t> bars, std::vector<int32_t> positions, std::vector<NoteRecord> notes) {
    ChartContext c;
    c.chartCode = 15;
    c.barLines = std::move(bars);
    c.notePositions = std::move(positions);
    c.notes = std::move(notes);
    return c;
}

NoteRecord Note(int lane, int32_t longLength = 0) {
    NoteRecord n;
    n.lanes[lane] = 1;
    n.longLength = longLength;
    return n;
}

TEST_F(SheetTest, OneColumnSheetIs440Wide) {
    const cv::Mat sheet = Export(Chart({2, 230, 458}, {0, 57}, {Note(0), Note(1)}));
    ASSERT_FALSE(sheet.empty());
    EXPECT_EQ(sheet.cols, 440);
    EXPECT_EQ(sheet.rows, 458 + 100);
    // Heads at their lane x, 60 below the top; the bar line at 230 across the column.
    EXPECT_TRUE(IsRgb(sheet, 59 + 5, 60 + 5, 250, 0, 0));
    EXPECT_TRUE(IsRgb(sheet, 85 + 5, 117 + 5, 0, 250, 0));
    EXPECT_TRUE(IsRgb(sheet, 100, 290, 100, 100, 100));
    EXPECT_FALSE(IsRgb(sheet, 100, 289, 100, 100, 100));
    // Lane lines at 58 + 26 i from y 50 to L + 70, in the empty column set too; the separator.
    EXPECT_TRUE(IsRgb(sheet, 58 + 26 * 3, 300, 100, 100, 100));
    EXPECT_TRUE(IsRgb(sheet, 176 + 58, 500, 100, 100, 100));
    EXPECT_FALSE(IsRgb(sheet, 58 + 26 * 3, 49, 100, 100, 100));
    EXPECT_TRUE(IsRgb(sheet, 220, 300, 40, 40, 40));
    EXPECT_FALSE(IsRgb(sheet, 176 + 220, 300, 40, 40, 40));
}

// Bars 1000 apart: bar 3 lies 3000 past bar 0, so column 0 ends at bar 2 (e = 2000) and column 1
// starts there.
TEST_F(SheetTest, ColumnEndsDrawBarTwiceAndMoveNotesAndBodiesOn) {
    NoteRecord longG = Note(1, 30);
    const cv::Mat sheet =
        Export(Chart({2, 1002, 2002, 3002}, {1500, 1990, 2000}, {Note(4), longG, Note(0)}));
    ASSERT_FALSE(sheet.empty());
    EXPECT_EQ(sheet.cols, 3 * 176 + 88);
    EXPECT_EQ(sheet.rows, 2000 + 100);
    // Bar 2 at the foot of column 0 (e - s + 62) and at the head of column 1 (62).
    EXPECT_TRUE(IsRgb(sheet, 120, 2062, 100, 100, 100));
    EXPECT_TRUE(IsRgb(sheet, 176 + 120, 62, 100, 100, 100));
    EXPECT_FALSE(IsRgb(sheet, 176 + 120, 61, 100, 100, 100));
    // The note at exactly e(0) = 2000 is drawn at the head of column 1, not at the foot of column 0.
    EXPECT_TRUE(IsRgb(sheet, 176 + 59 + 5, 60 + 5, 250, 0, 0));
    EXPECT_FALSE(IsRgb(sheet, 59 + 5, 2060 + 5, 250, 0, 0));
    // The long G body from 1990: rows 1990..1999 under its head in column 0, rows 2000..2019 at the
    // head of column 1, in the darkened tile colour ((60, 200, 100) x 9 / 10).
    EXPECT_TRUE(IsRgb(sheet, 85 + 5, 2050 + 5, 0, 250, 0));
    EXPECT_EQ(Rgb(sheet, 176 + 85 + 5, 60 + 15), cv::Vec3b(54, 180, 90));
    EXPECT_TRUE(IsRgb(sheet, 176 + 85 + 5, 60 + 19, 54, 180, 90));
    EXPECT_FALSE(IsRgb(sheet, 176 + 85 + 5, 60 + 20, 54, 180, 90));
}

ChartContext Parsed(const char* text, int32_t hiSpeedTenths) {
    ChartContext chart;
    const ChartParseResult r = ParseChartText(text, 120, hiSpeedTenths, true, chart);
    EXPECT_EQ(r.error, 0);
    chart.barLines = MakeBarLineTable(r.barLinePositions, 0);
    chart.chartCode = 9;
    return chart;
}

// Hi-speed 2.0 doubles every distance: the second note (a quarter at 120 bpm) lies 57 pixels down
// at 1.0 and 114 at 2.0, the bar line 228 and 456.
TEST_F(SheetTest, HiSpeedTwoDoublesDistances) {
    for (const int32_t speed : {10, 20}) {
        const cv::Mat sheet = Export(Parsed("r4y4o2", speed));
        ASSERT_FALSE(sheet.empty());
        const int step = 57 * speed / 10;
        EXPECT_TRUE(IsRgb(sheet, 137 + 5, 60 + step, 250, 250, 0)) << speed;
        EXPECT_FALSE(IsRgb(sheet, 137 + 5, 60 + step - 1, 250, 250, 0)) << speed;
        EXPECT_TRUE(IsRgb(sheet, 100, 60 + 4 * step + 2, 100, 100, 100)) << speed;
    }
}

TEST_F(SheetTest, NoBarsNoNotesAndMissingImagesStillMakeASheet) {
    EXPECT_FALSE(Export(Chart({}, {}, {})).empty());
    unlink("img/r5.png");
    unlink("img/wai1.png");
    NoteRecord wailing = Note(0);
    wailing.wailingType = 1;
    const cv::Mat sheet = Export(Chart({2, 230}, {0, 57}, {wailing, Note(1)}));
    ASSERT_FALSE(sheet.empty());
    EXPECT_TRUE(IsRgb(sheet, 85 + 5, 117 + 5, 0, 250, 0));
}

TEST_F(SheetTest, SheetsTooLargeAreRefusedWithAMessage) {
    // One bar of 2 000 000 pixels: a column that tall cannot be written.
    const std::string problem = ExportChartImage(Chart({2, 2000002}, {0}, {Note(0)}), "huge.png");
    EXPECT_NE(problem.find("大きすぎ"), std::string::npos);
    EXPECT_FALSE(folder.Exists("huge.png"));
}

// 20 000 sixteenths at 200 BPM (8.55 pixels apart) with bars every 137 pixels: 86 columns.
TEST_F(SheetTest, TwentyThousandNotes) {
    ChartContext chart;
    chart.chartCode = 16;
    for (int32_t i = 0; i < 20000; ++i) {
        chart.notes.push_back(Note(i % 5, i % 50 == 10 ? 34 : 0));
        chart.notePositions.push_back(static_cast<int32_t>(i * 8.55));
    }
    for (int32_t y = 0; y <= chart.notePositions.back() + 400; y += 137) chart.barLines.push_back(y + 2);
    const cv::Mat sheet = Export(chart);
    ASSERT_FALSE(sheet.empty());
    // Each column spans 14 bars (14 x 137 = 1918; 15 x 137 = 2055 > 2000) and ends 2 pixels before
    // its last bar line.
    const int32_t columns = (static_cast<int32_t>(chart.barLines.size()) - 2) / 14 + 1;
    EXPECT_EQ(sheet.cols, (columns + 1) * 176 + 88);
}

// The delay sheet of the hand-worked chart of the analysis tests: notes at 0, 0.5, 2.5, 3.2 s,
// a wailing on note 0 whose chosen window is [0.2, 0.5] s, boosting notes 1 to 3.
TEST_F(SheetTest, DelaySheetDrawsTheChosenWindowAndBoostedHeads) {
    ChartContext chart = Chart({2, 458}, {0, 57, 285, 364}, {Note(0), Note(1), Note(2), Note(3)});
    chart.notes[0].wailingType = 1;
    std::vector<WailingRecord> records(4);
    const double times[4] = {0.0, 0.5, 2.5, 3.2};
    for (int n = 0; n < 4; ++n) records[n].timeSec = times[n];
    records[0].wailingFlag = 1;
    AnalysisSettings s;
    s.earlyPerfect = s.delayPerfect = s.delayWailingNotePerfect = false;
    AnalyseDelays(records, s, GroupSearchMethod::kFast);
    ASSERT_EQ(ExportDelaySheet(chart, records, "delay.png", 114.0, 0.02), "");
    EXPECT_TRUE(records[0].options.empty());
    const cv::Mat sheet = cv::imread("delay.png", cv::IMREAD_COLOR);
    ASSERT_FALSE(sheet.empty());
    EXPECT_EQ(sheet.cols, 2 * 226 + 88);
    // Red rows from P(0.2) = 22 for trunc(0.3 x 114) = 34 rows: y 82 .. 115, x 190 .. 209.
    EXPECT_TRUE(IsRgb(sheet, 190, 82, 150, 0, 0));
    EXPECT_TRUE(IsRgb(sheet, 209, 115, 150, 0, 0));
    EXPECT_FALSE(IsRgb(sheet, 200, 81, 150, 0, 0));
    EXPECT_FALSE(IsRgb(sheet, 200, 116, 150, 0, 0));
    EXPECT_FALSE(IsRgb(sheet, 210, 100, 150, 0, 0));
    // Note 0 is not boosted: its normal head at (59, 60). Note 1 is: the boosted head 26 wide at
    // (84, 111) (its first column lies under the lane line at 84).
    EXPECT_TRUE(IsRgb(sheet, 59 + 1, 60, 250, 0, 0));
    EXPECT_TRUE(IsRgb(sheet, 109, 117 - 6, 128, 255, 128));
    EXPECT_FALSE(IsRgb(sheet, 109, 117 - 7, 128, 255, 128));
    EXPECT_TRUE(IsRgb(sheet, 90, 117 + 17, 128, 255, 128));
    // The dark text strip and the separator after it.
    EXPECT_TRUE(IsRgb(sheet, 250, 400, 2, 2, 0));
    EXPECT_TRUE(IsRgb(sheet, 270, 400, 40, 40, 40));
}

}  // namespace
