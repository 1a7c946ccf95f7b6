// The chart writer against the game's own chart parser: small scores whose chart text must lay the
// notes out exactly where the music plays them.
#include <gtest/gtest.h>

#include <cmath>

#include "gen/songs/chart_writer.h"
#include "gen/songs/composer.h"
#include "play/chart_parse.h"

namespace {

struct Parsed {
    ChartParseResult result;
    ChartContext chart;
};

Parsed ParseFile(const std::string& file, int hiSpeedTenths = 10) {
    Parsed p;
    const ChartFileText text = ReadChartFileText(file);
    p.result = ParseChartText(text.chartText, text.bpm, hiSpeedTenths, true, p.chart);
    return p;
}

// A score with the given bars (ticks, bpm) and no events.
SongScore ScoreOf(const std::vector<std::pair<int, int>>& bars) {
    SongScore s;
    int tick = 0;
    for (const auto& [ticks, bpm] : bars) {
        s.bars.push_back({tick, ticks, bpm});
        tick += ticks;
    }
    return s;
}

}  // namespace

TEST(SongChartWriter, LengthsAreNoteValuesJoinedByTies) {
    const struct {
        int ticks;
        const char* text;
    } cases[] = {{1, "16"}, {2, "8"}, {3, "8^16"}, {4, "4"}, {6, "4^8"}, {7, "4^8^16"}, {12, "2^4"}, {16, "1"}, {20, "1^4"}};
    for (const auto& c : cases) EXPECT_EQ(LengthText(c.ticks), c.text) << c.ticks;
}

TEST(SongChartWriter, NotesLandOnTheirTicksThroughMeterAndTempoChanges) {
    // 4/4 at 120, a 3/4 bar at 120, then 4/4 at 150: every note time must follow the bars.
    const SongScore score = ScoreOf({{16, 120}, {12, 120}, {16, 150}, {16, 150}});
    const std::vector<ChartNote> notes = {
        {0, 1, false, 0, 0},   {3, 2, false, 0, 0},  {6, 4, false, 0, 0},  {16, 8, false, 0, 0},
        {26, 16, false, 0, 0}, {28, 3, false, 0, 0}, {35, 9, false, 0, 0}, {44, 0, true, 0, 0}};
    const std::string file = WriteChartFile(score, notes, ChartStyle::FiveButton);
    EXPECT_NE(file.find("z3/4"), std::string::npos) << file;
    EXPECT_NE(file.find("q150"), std::string::npos) << file;
    const Parsed p = ParseFile(file);
    ASSERT_EQ(p.result.error, kChartParseOk) << file;
    ASSERT_EQ(p.chart.notes.size(), notes.size()) << file;
    for (size_t i = 0; i < notes.size(); ++i) {
        EXPECT_NEAR(p.chart.wailingRecords[i].timeSec, TickToSeconds(score, notes[i].tick), 1e-6) << i << "\n" << file;
        EXPECT_EQ(LaneMaskOf(p.chart.notes[i]), notes[i].lanes) << i;
        EXPECT_EQ(p.chart.notes[i].open, notes[i].open ? 1 : 0) << i;
    }
    // Bar lines: 0, 2 s (4/4 at 120), 3.5 s (3/4 at 120), 5.1 s (4/4 at 150).
    const double expected[] = {0.0, 2.0, 3.5, 5.1};
    ASSERT_GE(p.result.barLinePositions.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(p.result.barLinePositions[i], expected[i] * 114.0, 1e-6) << i;
}

TEST(SongChartWriter, LongNotesHoldAcrossBarLinesAndEveryNoteKeepsItsWailingMark) {
    const SongScore score = ScoreOf({{16, 120}, {16, 120}, {16, 120}});
    const struct {
        ChartNote note;
        int nextTick;
    } cases[] = {
        {{12, 1 | 8, false, 10, 1}, 30},  // R+Y (no letter) held 10 ticks over the bar line, "w"
        {{34, 4, false, 6, 2}, 44},       // held 4^8 with "s" between the values
        {{44, 2 | 4, false, 4, 3}, 48},   // a letter chord, held, "x"
    };
    std::vector<ChartNote> notes;
    for (const auto& c : cases) notes.push_back(c.note);
    notes.push_back({30, 1, false, 0, 2});  // a plain note with a wailing mark
    std::sort(notes.begin(), notes.end(), [](const ChartNote& a, const ChartNote& b) { return a.tick < b.tick; });
    const std::string file = WriteChartFile(score, notes, ChartStyle::FiveButton);
    const Parsed p = ParseFile(file);
    ASSERT_EQ(p.result.error, kChartParseOk) << file;
    ASSERT_EQ(p.chart.notes.size(), notes.size()) << file;
    const double pixelsPerTick = 114.0 * 0.5 / 4;  // 120 BPM: a sixteenth is 1/8 s
    for (size_t i = 0; i < notes.size(); ++i) {
        const int expectedLength = notes[i].longTicks == 0
                                       ? 0
                                       : static_cast<int>((notes[i].tick + notes[i].longTicks) * pixelsPerTick) -
                                             static_cast<int>(notes[i].tick * pixelsPerTick);
        EXPECT_EQ(p.chart.notes[i].longLength, expectedLength) << i << "\n" << file;
        EXPECT_EQ(p.chart.notes[i].wailingType, notes[i].wailing) << i << "\n" << file;
        EXPECT_EQ(LaneMaskOf(p.chart.notes[i]), notes[i].lanes) << i;
    }
}

TEST(SongChartWriter, ClassicChartsUseOnlyPlainLengthsAndClassicLetters) {
    const SongScore score = ScoreOf({{16, 140}, {12, 140}, {16, 170}});
    const std::vector<ChartNote> notes = {{0, 1, false, 0, 0}, {3, 3, false, 0, 0}, {7, 2, false, 0, 0},
                                          {16, 0, true, 0, 0}, {21, 6, false, 0, 0}, {30, 5, false, 0, 0}};
    const std::string file = WriteChartFile(score, notes, ChartStyle::Classic);
    const std::string text = ReadChartFileText(file).chartText;
    // The classic grammar skips "^" together with the digits after it and has no brackets.
    EXPECT_EQ(text.find_first_of("^[]!wsx"), std::string::npos) << text;
    for (const char c : std::string("rujkmo")) EXPECT_NE(text.find(c), std::string::npos) << c << " in " << text;
    // The same letters read as five-button notes keep the timing, which checks every length.
    const Parsed p = ParseFile(file);
    ASSERT_EQ(p.result.error, kChartParseOk);
    ASSERT_EQ(p.chart.notes.size(), notes.size()) << text;
    for (size_t i = 0; i < notes.size(); ++i) {
        EXPECT_NEAR(p.chart.wailingRecords[i].timeSec, TickToSeconds(score, notes[i].tick), 1e-6) << i << " " << text;
    }
}

TEST(SongChartWriter, CalibrationChartIsEvenSingleNotesOverAllLanes) {
    const Parsed p = ParseFile(WriteCalibrationChart(520));
    ASSERT_EQ(p.result.error, kChartParseOk);
    ASSERT_GE(p.chart.notes.size(), 500u);
    int lanesSeen = 0;
    for (size_t i = 0; i < p.chart.notes.size(); ++i) {
        EXPECT_EQ(LaneCountOf(p.chart.notes[i]), 1) << i;
        EXPECT_EQ(p.chart.notes[i].longLength, 0);
        lanesSeen |= LaneMaskOf(p.chart.notes[i]);
        if (i > 0) {
            EXPECT_NEAR(p.chart.wailingRecords[i].timeSec - p.chart.wailingRecords[i - 1].timeSec, 0.5, 1e-9) << i;
        }
    }
    EXPECT_EQ(lanesSeen, 31);
    EXPECT_GT(p.chart.wailingRecords[0].timeSec, 0.0) << "the first note comes after a lead-in";
}
