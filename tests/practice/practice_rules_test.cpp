// Practice rules on a hand-made chart: hi-speed 1.0 (114 px a second), judge line 95, scroll
// origin -201, so a position p meets the judge line at the first clock c with
// trunc(114 c / 1000) >= p + 106. Bars of 228 px (2 s, 4/4 at 120 BPM) at 0, 228, 456, 684.
#include <gtest/gtest.h>

#include "practice/practice_rules.h"

namespace {

// Seven one-lane notes 114 px apart (one second each at H 10), two to each 228 px bar; the bar
// lines are stored 2 px past the bar starts the header gives.
ChartContext FourBars() {
    ChartContext c;
    c.startBpm = 120;
    c.barLines = {2, 230, 458, 686};
    for (const int32_t pos : {0, 114, 228, 342, 456, 570, 684}) {
        NoteRecord note;
        note.lanes[0] = 1;
        c.notes.push_back(note);
        c.notePositions.push_back(pos);
        c.laneMasks.push_back(1);
    }
    return c;
}

const ScrollGeometry kGeometry = MakeScrollGeometry(10, false, 0, 0);

TEST(PracticeRules, RangesOfBars) {
    struct Case {
        int32_t first, last;
        int32_t wantFirst, wantLast, firstNote, endNote, startMs, endMs, passEndMs, countInMs;
        const char* text;
        const char* time;
    };
    // Bars are clamped to 1..4, and a last bar of 0 becomes the first bar; endNote is one past the
    // range's last note, and countInMs is one bar, 2000 ms at 120 BPM in 4/4.
    const Case cases[] = {
        // bars 2-3: notes at 228..570; 334000/114 -> 2930, 790000/114 -> 6930; the count-in is bar 1.
        {2, 3, 2, 3, 2, 6, 2930, 6930, 6930, 2000, "bar 2 \xE2\x80\x93 3 of 4", "0:02.9 \xE2\x80\x93 0:06.9"},
        // the last bar runs to its last note (684 -> 6930); judged after the POOR window of 14 px: 805000/114 -> 7062.
        {4, 0, 4, 4, 6, 7, 6930, 6930, 7062, 2000, "bar 4 \xE2\x80\x93 4 of 4", "0:06.9 \xE2\x80\x93 0:06.9"},
        // bar 1 (106000/114 -> 930); its count-in is its own length; a last bar past the end is the end.
        {1, 9, 1, 4, 0, 7, 930, 6930, 7062, 2000, "bar 1 \xE2\x80\x93 4 of 4", "0:00.9 \xE2\x80\x93 0:06.9"},
        {0, 1, 1, 1, 0, 2, 930, 2930, 2930, 2000, "bar 1 \xE2\x80\x93 1 of 4", "0:00.9 \xE2\x80\x93 0:02.9"},
    };
    const ChartContext chart = FourBars();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const PracticeRange r = MakePracticeRange(chart, kGeometry, c.first, c.last);
        EXPECT_EQ(r.barCount, 4);
        EXPECT_EQ(r.firstBar, c.wantFirst);
        EXPECT_EQ(r.lastBar, c.wantLast);
        EXPECT_EQ(r.firstNote, c.firstNote);
        EXPECT_EQ(r.endNote, c.endNote);
        EXPECT_EQ(r.startMs, c.startMs);
        EXPECT_EQ(r.endMs, c.endMs);
        EXPECT_EQ(r.passEndMs, c.passEndMs);
        EXPECT_EQ(r.countInMs, c.countInMs);
        // Four clicks in each case, one for each beat of the count-in bar.
        EXPECT_EQ(r.countInClicks, 4);
        EXPECT_EQ(BarRangeText(r), c.text);
        EXPECT_EQ(RangeTimeText(r), c.time);
    }
}

TEST(PracticeRules, CountInAndClock) {
    const PracticeRange r = MakePracticeRange(FourBars(), kGeometry, 2, 3);
    // With the count-in, the pass starts 2000 ms before startMs 2930; without it, one 500 ms beat
    // before, and the clicks fall every 500 ms from 930.
    EXPECT_EQ(PassStartMs(r, true), 930);
    EXPECT_EQ(PassStartMs(r, false), 2430);
    const int32_t clicks[] = {930, 1430, 1930, 2430};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(CountInClickMs(r, i), clicks[i]);
    struct Case {
        int32_t realMs, speed, clockMs;
    };
    // The clock runs from 930 at the speed's percent of real time, truncated: 333 ms at 50% is
    // 166.5, so 930 + 166 = 1096.
    for (const Case c : {Case{1000, 75, 1680}, Case{1000, 150, 2430}, Case{0, 50, 930}, Case{333, 50, 1096}}) {
        EXPECT_EQ(PracticeClockMs(930, c.realMs, c.speed), c.clockMs) << c.realMs << " ms at " << c.speed;
    }
}

TEST(PracticeRules, PassChartKeepsThePassageOnly) {
    ChartContext full = FourBars();
    full.perfect = 3;
    full.combo = 3;
    const ChartContext pass = PassChart(full, MakePracticeRange(full, kGeometry, 2, 3));
    // Only notes 2..5 of the range remain, while the bar lines stay whole and the counts start
    // again from 0.
    EXPECT_EQ(pass.notePositions, (std::vector<int32_t>{228, 342, 456, 570}));
    EXPECT_EQ(pass.noteCount(), 4);
    EXPECT_EQ(pass.laneMasks.size(), 4u);
    EXPECT_EQ(pass.barLines, full.barLines);
    EXPECT_EQ(pass.perfect, 0);
    EXPECT_EQ(pass.combo, 0);
}

TEST(PracticeRules, SpeedSteps) {
    struct Case {
        int32_t speed, steps, want;
    };
    // Steps are 5 percent, clamped to 50..150; zero steps round to the nearest multiple of 5 (73
    // to 75, 72 to 70), and 100 - 20 x 5 = 0 clamps to 50.
    const Case cases[] = {{100, -1, 95}, {100, 1, 105}, {50, -1, 50}, {150, 1, 150}, {73, 0, 75}, {72, 0, 70}, {100, -20, 50}};
    for (const Case c : cases) EXPECT_EQ(StepPracticeSpeed(c.speed, c.steps), c.want) << c.speed << " " << c.steps;
}

TEST(PracticeRules, CountsLineAndAccuracy) {
    const PassCounts counts{2, 1, 1, 0, 0};
    EXPECT_EQ(PassReportLine(3, counts), "practice: pass 3 perfect 2 great 1 good 1 poor 0 miss 0");
    EXPECT_EQ(PassAccuracyTenths(counts), 775);   // (2000 + 700 + 400) / 4
    // An empty pass gives 0, as does one with only POOR and MISS, which carry no weight.
    EXPECT_EQ(PassAccuracyTenths(PassCounts{}), 0);
    EXPECT_EQ(PassAccuracyTenths(PassCounts{0, 0, 0, 1, 1}), 0);
}

TEST(PracticeRules, BarsOption) {
    struct Case {
        const char* text;
        bool ok;
        int32_t first, last;
    };
    // Only two numbers joined by a dash pass, the first at least 1 and not above the last, with
    // nothing after them.
    const Case cases[] = {{"2-3", true, 2, 3}, {"12-12", true, 12, 12}, {"3-2", false, 0, 0}, {"0-2", false, 0, 0},
                          {"2", false, 0, 0},  {"2-3x", false, 0, 0},  {"a-b", false, 0, 0}};
    for (const Case c : cases) {
        int32_t first = 0, last = 0;
        EXPECT_EQ(ParsePracticeBars(c.text, first, last), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(first, c.first);
            EXPECT_EQ(last, c.last);
        }
    }
}

}  // namespace
