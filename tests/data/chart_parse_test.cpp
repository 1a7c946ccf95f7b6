// Chart text parser and chart file header lines.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "play/chart_parse.h"

namespace {

// One table row: chart text with its bpm and hi-speed (10 stands for 1.0, 20 for 2.0), the
// expected error code, the note positions it should give and the bar lines expected when parsing
// succeeds.
struct ParseCase {
    const char* name;
    const char* text;
    int bpm;
    int hiSpeed;
    int error;
    std::vector<int32_t> positions;
    std::vector<int32_t> barLines;   // truncated, without the +2 shift
};

// Lets gtest print a failing row as its name and chart text instead of raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name << ": " << c.text; }

// static_cast truncates toward zero, so 228.7 becomes 228 and bar lines compare as whole pixels.
std::vector<int32_t> Truncated(const std::vector<double>& exact) {
    std::vector<int32_t> out;
    for (const double v : exact) out.push_back(static_cast<int32_t>(v));
    return out;
}

class ChartParseTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ChartParseTable, PositionsBarLinesAndErrors) {
    const ParseCase& c = GetParam();
    ChartContext chart;
    const ChartParseResult result = ParseChartText(c.text, c.bpm, c.hiSpeed, true, chart);
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(chart.notePositions, c.positions);
    // Positions are compared even on error: they hold the notes parsed before the fault, as in
    // "r4z3/0", which keeps {0}.
    if (c.error == 0) {
        EXPECT_EQ(Truncated(result.barLinePositions), c.barLines);
    }
}

// At 120 bpm and hi-speed 10 a whole note is 228 pixels and a quarter 57. In the tempo row, a
// quarter at 150 is 57 × 120 / 150 = 45.6, so the notes land at 114 and 159.6, and the bar line at
// 205.2 truncates to 205. Each row's name becomes its test name through the lambda.
INSTANTIATE_TEST_SUITE_P(
    Charts, ChartParseTable,
    ::testing::Values(
        ParseCase{"QuartersAt120", "r4g4b4y4", 120, 10, 0, {0, 57, 114, 171}, {0, 228}},
        ParseCase{"HiSpeedScalesPositions", "r4g4b4y4", 120, 20, 0, {0, 114, 228, 342}, {0, 456}},
        ParseCase{"DefaultLengthIsWhole", "rr", 120, 10, 0, {0, 228}, {0, 228, 456}},
        ParseCase{"DefaultLengthL8", "l8rgb", 120, 10, 0, {0, 28, 57}, {0, 228}},
        ParseCase{"L0IsL1", "l0rgb", 120, 10, 0, {0, 228, 456}, {0, 228, 456, 684}},
        ParseCase{"TieAddsLengths", "r4^8g4", 120, 10, 0, {0, 85}, {0, 228}},
        ParseCase{"CaretAtLengthStart", "r^8g", 120, 10, 0, {0, 28}, {0, 228, 456}},
        ParseCase{"RestAdvances", "r4o4g4", 120, 10, 0, {0, 114}, {0, 228}},
        // The bar holds two quarters at 120 and two at 150: 114 + 91.2 pixels.
        ParseCase{"TempoChangeMidBarBanks", "r4r4q150r4r4", 120, 10, 0, {0, 57, 114, 159}, {0, 205}},
        ParseCase{"SignatureThreeQuarters", "z3/4r4r4r4r4", 120, 10, 0, {0, 57, 114, 171}, {0, 171, 342}},
        ParseCase{"ClosingBarAfterMidBarEnd", "r4", 120, 10, 0, {0}, {0, 228}},
        // Seven sevenths sum to 227.999...: the tempo change snaps the position onto the bar line.
        ParseCase{"SnapOnTempoChange", "l7rrrrrrrq120r", 120, 10, 0, {0, 32, 65, 97, 130, 162, 195, 228},
                  {0, 228, 456}},
        ParseCase{"NoSnapWithoutTempoChange", "l7rrrrrrrr", 120, 10, 0, {0, 32, 65, 97, 130, 162, 195, 227},
                  {0, 228, 456}},
        ParseCase{"ZeroLengthIgnored", "r0g4", 120, 10, 0, {0, 0}, {0, 228}},
        ParseCase{"LastLetterTokensSkipped", "r4q", 120, 10, 0, {0}, {0, 228}},
        ParseCase{"SpacesTabsAndCapitalsSkipped", "r4\tR4G4g4", 120, 10, 0, {0, 57}, {0, 228}},
        ParseCase{"ZWithoutSlash", "z3r4", 120, 10, 1, {}, {}},
        ParseCase{"ZZeroOverZero", "z0/0r4", 120, 10, 1, {}, {}},
        ParseCase{"ZZeroDenominator", "r4z3/0", 120, 10, 1, {0}, {}},
        ParseCase{"QZero", "r4q0r4", 120, 10, 2, {0}, {}},
        ParseCase{"QNoDigits", "qr4", 120, 10, 2, {}, {}},
        ParseCase{"BracketAtEnd", "r4[rg", 120, 10, 3, {0}, {}},
        ParseCase{"BracketInsideBracket", "[r[g]", 120, 10, 3, {}, {}},
        ParseCase{"HugeNumbersSaturate", "q99999999999999999999r99999999999999999999g4", 120, 10, 0, {0, 0},
                  {0, 0}}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

// Masks sum lanes r=1, g=2, b=4, y=8, p=16: "f" is 3, "e" 7 and "[rbp]" 21. The 16 single letters
// fill indices 0 to 15, "[]" is 16, "[rbp]" 17 and "[fk!]4" 18, whose "!" gives it a long length
// of a quarter, 57. With the fourth argument false, wailingRecords stays empty here.
TEST(ChartParse, LanesOfLettersAndBrackets) {
    ChartContext chart;
    ASSERT_EQ(ParseChartText("rgbypfuevjdhmcnk[]" "[rbp][fk!]4", 120, 10, false, chart).error, 0);
    const std::vector<int32_t> masks = MakeLaneMasks(chart.notes);
    const std::vector<int32_t> expected = {1, 2, 4, 8, 16, 3, 5, 7, 6, 10, 14, 12, 20, 28, 24, 0, 0, 21, 3};
    EXPECT_EQ(masks, expected);
    EXPECT_EQ(chart.notes[15].open, 1);   // k
    EXPECT_EQ(chart.notes[16].open, 0);   // [] has no lane and no open flag
    EXPECT_EQ(chart.notes[18].open, 0);   // "k" inside brackets is ignored
    EXPECT_EQ(chart.notes[18].longLength, 57);
    EXPECT_TRUE(chart.wailingRecords.empty());
}

TEST(ChartParse, LongNoteExtendedByStandAloneTie) {
    ChartContext chart;
    // The space is skipped, and the tie lengthens the long note: half 114 + quarter 57 = 171.
    ASSERT_EQ(ParseChartText("[rgb!]2 ^4", 120, 10, true, chart).error, 0);
    ASSERT_EQ(chart.noteCount(), 1);
    EXPECT_EQ(chart.notes[0].lanes, (std::array<int32_t, 5>{1, 1, 1, 0, 0}));
    EXPECT_EQ(chart.notes[0].longLength, 171);   // a half plus a quarter
    // A tie after a normal note moves on but makes nothing long.
    ASSERT_EQ(ParseChartText("r2^4g", 120, 10, true, chart).error, 0);
    EXPECT_EQ(chart.notes[0].longLength, 0);
    EXPECT_EQ(chart.notePositions[1], 171);
}

TEST(ChartParse, WailingMarksAndTimingRecords) {
    ChartContext chart;
    ASSERT_EQ(ParseChartText("wr4wg4sb4xy4", 120, 10, true, chart).error, 0);
    std::vector<int32_t> types;
    for (const NoteRecord& n : chart.notes) types.push_back(n.wailingType);
    EXPECT_EQ(types, (std::vector<int32_t>{1, 2, 3, 0}));
    // Three of the four notes carry a nonzero wailing type, but there is one timing record per
    // note.
    EXPECT_EQ(chart.wailingCount, 3);
    ASSERT_EQ(chart.wailingRecords.size(), 4u);
    EXPECT_EQ(chart.wailingRecords[0].wailingFlag, 1);
    EXPECT_EQ(chart.wailingRecords[3].wailingFlag, 0);
    // A quarter at 120 bpm lasts 0.5 s, so the second note starts at 0.5.
    EXPECT_DOUBLE_EQ(chart.wailingRecords[1].timeSec, 0.5);
    EXPECT_EQ(chart.wailingRecords[2].position, 114);
    // At hi-speed 2.0 positions double but times stay in seconds.
    ASSERT_EQ(ParseChartText("r4g4", 120, 20, true, chart).error, 0);
    EXPECT_DOUBLE_EQ(chart.wailingRecords[1].timeSec, 0.5);
}

TEST(ChartParse, BarLineTableShiftsByTwo) {
    // Positions truncate first, then shift: 228.7 becomes 228, giving 230 with 0 and 226 with 1.
    EXPECT_EQ(MakeBarLineTable({0.0, 228.7}, 0), (std::vector<int32_t>{2, 230}));
    EXPECT_EQ(MakeBarLineTable({0.0, 228.7}, 1), (std::vector<int32_t>{-2, 226}));
}

TEST(ChartParse, TinyBarsCannotGrowTheTableWithoutLimit) {
    ChartContext chart;
    // The signature 1/2000000000 makes bars almost zero pixels long; both whole notes must still
    // parse while the bar table stays bounded.
    const ChartParseResult result = ParseChartText("z1/2000000000r1r1", 120, 10, false, chart);
    EXPECT_EQ(result.error, 0);
    EXPECT_EQ(chart.noteCount(), 2);
    EXPECT_LT(result.barLinePositions.size(), 100000u);
}

TEST(ChartFileText, HeaderLinesAndComments) {
    // "150.5" reads as 150, ";" drops the rest of its line, the title line adds nothing and spaces
    // in chart text vanish.
    const ChartFileText file = ReadChartFileText("title=x\r\nbpm=150.5\r\nnote=r8 r8;comment\r\ng4\r\n;only\r\nbpm=90\r\n");
    EXPECT_EQ(file.bpm, 150);
    EXPECT_TRUE(file.noteFound);
    EXPECT_EQ(file.chartText, "r8r8g4bpm=90");   // later key lines are chart text
}

TEST(ChartFileText, BpmAfterNoteIsNotSeenAndKeysAreExact) {
    // bpm is read only before the note line; keys must match case and spacing exactly; a
    // non-numeric bpm gives 0; "notes=" does not count as "note=".
    EXPECT_EQ(ReadChartFileText("note=r4\r\nbpm=120\r\n").bpm, 0);
    EXPECT_EQ(ReadChartFileText("BPM=120\r\nbpm =120\r\nnote=r4").bpm, 0);
    EXPECT_EQ(ReadChartFileText("bpm=abc\r\nnote=r4").bpm, 0);
    EXPECT_FALSE(ReadChartFileText("bpm=120\r\nnotes=r4").noteFound);
}

TEST(ChartFileText, LongLineArrivesInPieces) {
    // A ";" in the first 255-byte piece cuts only that piece; the next piece is chart text again.
    std::string line = "note=r4;" + std::string(300, 'x') + "g4";
    const ChartFileText file = ReadChartFileText("bpm=120\r\n" + line + "\r\n");
    // The first piece is "note=r4;" (8 bytes) plus 247 x's, all cut by the ";", so 300 − 247 = 53
    // x's remain before "g4".
    EXPECT_EQ(file.chartText, "r4" + std::string(300 - (255 - 8), 'x') + "g4");
}

}  // namespace
