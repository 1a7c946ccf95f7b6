// The delay sheet's marks drawn from option lists given by hand (no analysis run): a yellow window
// of an option marked 1, the chosen windows of a late and an early option with their times,
// parenthesised times and labels in their colours, a red window that crosses a column end, nothing
// for an option marked 0, and the MaxScore line. Texts are compared pixel for pixel with the same
// strings drawn by OpenCV at the places and in the colours worked out below.
#include <gtest/gtest.h>
#include <unistd.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <string>
#include <vector>

#include "tests/data/temp_folder.h"
#include "tools/sheet_draw.h"

namespace {

// Solid-colour stand-ins for the images the sheet copies, sized as the game's images.
void WriteSkin(const TempFolder& folder) {
    folder.MakeFolder("img");
    auto solid = [&](const std::string& name, int w, int h, int r, int g, int b) {
        cv::imwrite(folder.path() + "/img/" + name, cv::Mat(h, w, CV_8UC3, cv::Scalar(b, g, r)));
    };
    for (const char* name : {"r5.png", "g5.png", "b5.png", "y5.png", "p5.png"}) solid(name, 24, 12, 250, 0, 0);
    for (const char* name : {"rp.png", "gp.png", "bp.png", "yp.png", "ppp.png"}) solid(name, 26, 24, 255, 128, 128);
    solid("open5.png", 130, 12, 200, 200, 200);
    solid("opp.png", 132, 24, 220, 220, 220);
    for (const char* name : {"wai1.png", "wai2.png", "wai3.png"}) solid(name, 16, 32, 0, 250, 250);
    solid("long.png", 120, 10, 60, 60, 200);
}

cv::Scalar Bgr(int r, int g, int b) { return cv::Scalar(b, g, r); }
bool IsRgb(const cv::Mat& m, int x, int y, int r, int g, int b) {
    const cv::Vec3b p = m.at<cv::Vec3b>(y, x);
    return p[2] == r && p[1] == g && p[0] == b;
}

NoteRecord Note(int lane, int32_t longLength = 0, int32_t wailingType = 0) {
    NoteRecord n;
    n.lanes[lane] = 1;
    n.longLength = longLength;
    n.wailingType = wailingType;
    return n;
}

WailingOption Option(double earliest, double latest, int32_t score, int32_t a, int32_t b, int32_t mark, int32_t kind) {
    WailingOption o;
    o.earliest = earliest;
    o.latest = latest;
    o.score = score;
    o.comboNote = a;
    o.boostEnd = b;
    o.mark = mark;
    o.kind = kind;
    return o;
}

class DelaySheetMarks : public ::testing::Test {
protected:
    void SetUp() override {
        WriteSkin(folder);
        char buffer[4096];
        previous = getcwd(buffer, sizeof buffer);
        ASSERT_EQ(chdir(folder.path().c_str()), 0);
    }
    void TearDown() override { EXPECT_EQ(chdir(previous.c_str()), 0); }

    TempFolder folder;
    std::string previous;
};

// At 114 pixels a second. Bar lines (stored +2) 1200 apart from 2 to 6002: column 0 ends at bar 1
// (e 1200), column 1 at bar 2 (e 2400), and so on; the last column starts at 4800. C = 5, so the
// sheet is 6 * 226 + 88 = 1444 wide (room for the MaxScore line at x 810) and L = 6002 - 4800 =
// 1202, 1302 high.
// Notes: 0 at 10.0 s (position 1140, column 0, wailing), 1 at 10.5 s (1197), 2 at 11.0 s (1254,
// column 1, long), 3 at 15.0 s (1710, column 1, wailing), 4 at 16.0 s (1824).
TEST_F(DelaySheetMarks, WindowsTimesLabelsColumnEndsAndMaxScore) {
    ChartContext chart;
    chart.chartCode = 15;
    chart.barLines = {2, 1202, 2402, 3602, 4802, 6002};
    chart.notePositions = {1140, 1197, 1254, 1710, 1824};
    chart.notes = {Note(0, 0, 1), Note(1), Note(2, 100), Note(3, 0, 1), Note(4)};
    std::vector<WailingRecord> records(5);
    const double times[5] = {10.0, 10.5, 11.0, 15.0, 16.0};
    for (int n = 0; n < 5; ++n) {
        records[n].timeSec = times[n];
        records[n].position = chart.notePositions[n];
    }
    records[0].wailingFlag = 1;
    records[3].wailingFlag = 1;
    // Note 0: the chosen late window [10.2, 10.9] s, combo note 0 (note 1 is the one hit late).
    records[0].options = {Option(10.2, 10.9, 12345, 0, 2, 2, 1)};
    // Note 3: one of the best [15.1, 15.3] on time (yellow), the chosen early [15.4, 15.6], and
    // an option marked 0, which draws nothing.
    records[3].options = {Option(15.1, 15.3, 2000, 3, 4, 1, 0), Option(15.4, 15.6, 2000, 3, 4, 2, -1),
                          Option(15.0, 15.05, 5, 3, 3, 0, 0)};
    for (WailingRecord& r : records) r.optionCount = static_cast<int32_t>(r.options.size());
    const double over = 0.02;
    ASSERT_EQ(ExportDelaySheet(chart, records, "delay.png", 114.0, over), "");
    EXPECT_TRUE(records[0].options.empty() && records[3].options.empty());
    const cv::Mat sheet = cv::imread("delay.png", cv::IMREAD_COLOR);
    ASSERT_FALSE(sheet.empty());
    ASSERT_EQ(sheet.cols, 1444);
    ASSERT_EQ(sheet.rows, 1302);

    // Note 0's red window: rows from P(10.2) = 1162 for trunc(0.7 * 114) = 79 rows (1162 .. 1240).
    // Up to 1199 in column 0 at y = p + 60 (1222 .. 1259), from 1200 in column 1 at y = p - 1200 + 60
    // (60 .. 100), x 190 .. 209 in each column.
    for (const int x : {190, 209}) {
        EXPECT_TRUE(IsRgb(sheet, x, 1222, 150, 0, 0)) << x;
        EXPECT_TRUE(IsRgb(sheet, x, 1259, 150, 0, 0)) << x;
        EXPECT_TRUE(IsRgb(sheet, 226 + x, 60, 150, 0, 0)) << x;
        EXPECT_TRUE(IsRgb(sheet, 226 + x, 100, 150, 0, 0)) << x;
    }
    EXPECT_FALSE(IsRgb(sheet, 200, 1221, 150, 0, 0));
    EXPECT_FALSE(IsRgb(sheet, 226 + 200, 101, 150, 0, 0));
    EXPECT_FALSE(IsRgb(sheet, 226 + 200, 59, 150, 0, 0)) << "the window runs on below the head of the column";
    // Note 3 (column 1, y = p - 1140): the yellow window from P(15.1) = 1721 for trunc(0.2 * 114) + 1 =
    // 23 rows (y 581 .. 603); the red one from P(15.4) = 1755 for 22 rows (y 615 .. 636).
    EXPECT_TRUE(IsRgb(sheet, 226 + 190, 581, 150, 150, 0));
    EXPECT_TRUE(IsRgb(sheet, 226 + 209, 603, 150, 150, 0));
    EXPECT_FALSE(IsRgb(sheet, 226 + 200, 580, 150, 150, 0));
    EXPECT_FALSE(IsRgb(sheet, 226 + 200, 604, 150, 150, 0));
    EXPECT_TRUE(IsRgb(sheet, 226 + 190, 615, 150, 0, 0));
    EXPECT_TRUE(IsRgb(sheet, 226 + 209, 636, 150, 0, 0));
    EXPECT_FALSE(IsRgb(sheet, 226 + 200, 614, 150, 0, 0));
    EXPECT_FALSE(IsRgb(sheet, 226 + 200, 637, 150, 0, 0));
    // The option marked 0 ([15.0, 15.05]: y 570 .. 575) is not drawn.
    // (x 191: the wailing mark of note 3 covers x 193 .. 208 from y 560.)
    for (int y = 570; y < 581; ++y) EXPECT_TRUE(IsRgb(sheet, 226 + 191, y, 0, 0, 0)) << y;

    // The texts as they must look: the text strips (2, 2, 0), then the strings in drawing order.
    cv::Mat expected(sheet.rows, sheet.cols, CV_8UC3, cv::Scalar(0, 0, 0));
    for (int c = 0; c < 5; ++c)
        cv::rectangle(expected, cv::Point(226 * c + 214, 50), cv::Point(226 * c + 264, 1202 + 70), Bgr(2, 2, 0), -1);
    auto text = [&](const std::string& s, int x, int y, double scale, cv::Scalar colour) {
        cv::putText(expected, s, cv::Point(x, y), cv::FONT_HERSHEY_TRIPLEX, scale, colour, 1, cv::LINE_8);
    };
    const cv::Scalar magenta = Bgr(255, 100, 255), green = Bgr(100, 255, 100), white = Bgr(255, 255, 255);
    // Note 0, late, at x0 = 215 and y0 = 1140 + 60: its times, the time of note 1 from the wailing
    // note, and "delay" 5 pixels below the first red row (1162 + 60 + 5).
    text("0.200", 215, 1200, 0.5, magenta);
    text("0.900", 215, 1215, 0.5, magenta);
    text("(0.500)", 215, 1230, 0.4, white);
    text("delay", 215, 1227, 0.4, magenta);
    // Note 3, early, at x0 = 226 + 215 and y0 = 1710 - 1200 + 60 = 570: its times, the start shifted
    // by O (0.42), and "early" at trunc(1755 - 1200 + 60 + 114 * 0.02 + 5) = 622.
    text("0.400", 441, 570, 0.5, green);
    text("0.600", 441, 585, 0.5, green);
    text("(0.420)", 441, 600, 0.4, white);
    text("early", 441, 622, 0.4, green);
    auto sameStrip = [&](int x1, int y1, int y2) {
        int differing = 0;
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x1 + 49; ++x) differing += expected.at<cv::Vec3b>(y, x) != sheet.at<cv::Vec3b>(y, x);
        return differing;
    };
    EXPECT_EQ(sameStrip(215, 1180, 1262), 0) << "note 0's times and label";
    EXPECT_EQ(sameStrip(441, 550, 640), 0) << "note 3's times and label";
    // The strips hold something: the comparison is not between two empty strips.
    int lit = 0;
    for (int y = 1180; y < 1262; ++y)
        for (int x = 215; x < 264; ++x) lit += IsRgb(sheet, x, y, 255, 100, 255);
    EXPECT_GT(lit, 50);

    // MaxScore: 1030000, plus the chosen options (12345 and 2000, not the yellow one's 2000), plus
    // 500 for the one long note: 1044845, at (810, 40) in white.
    cv::Mat title(sheet.rows, sheet.cols, CV_8UC3, cv::Scalar(0, 0, 0));
    cv::putText(title, "MaxScore:1044845", cv::Point(810, 40), cv::FONT_HERSHEY_TRIPLEX, 1.0, white, 1, cv::LINE_8);
    int differing = 0, whiteThere = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 800; x < sheet.cols; ++x) {
            differing += title.at<cv::Vec3b>(y, x) != sheet.at<cv::Vec3b>(y, x);
            whiteThere += IsRgb(sheet, x, y, 255, 255, 255);
        }
    EXPECT_EQ(differing, 0) << "MaxScore line";
    EXPECT_GT(whiteThere, 100);
}

}  // namespace
