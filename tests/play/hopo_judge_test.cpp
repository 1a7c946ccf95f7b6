// Hammer-ons, pull-offs and taps of community charts: hit by fretting at the moment of the change,
// with the HOPO chain broken by a MISS, the pick that belongs to a fretted note, anchoring, and the
// automatic player. Positions in pixels at hi-speed 1.0 (14 px is the POOR window).
#include <gtest/gtest.h>

#include <cmath>

#include "play/auto_play.h"
#include "play/press_judge.h"
#include "play_fixture.h"

namespace {

constexpr int32_t R = 1, G = 2, B = 4, Y = 8;

ChartContext CommunityChart(const std::vector<FixtureNote>& notes) {
    ChartContext chart = MakeChart(notes);
    chart.community = true;
    return chart;
}

struct Field {
    ChartContext chart;
    JudgeRules rules;
    JudgeState state;
    int32_t clock = 0;
    explicit Field(ChartContext c) : chart(std::move(c)), rules(MakeRules(chart)) { ResetJudgement(chart, state, 0); }
    // One frame with this input, the note at position on the judge line plus offsetPx.
    JudgeEvents At(int32_t position, const FieldInput& input, int32_t offsetPx = 0) {
        clock += 17;
        return Frame(chart, state, rules, input, clock, ScrollOnLine(rules, position, offsetPx));
    }
};

TEST(HopoJudge, ARunOfHammerOnsAndPullOffsAfterOnePick) {
    Field f(CommunityChart({{500, R}, {505, G, 0, 0, kNoteHopo}, {510, B, 0, 0, kNoteHopo}, {515, G, 0, 0, kNoteHopo},
                            {520, R, 0, 0, kNoteHopo}}));
    f.At(500, Hold(R, 1));
    f.At(505, Hold(R | G));       // hammer-on, R still held below
    EXPECT_EQ(f.state.hitMs[kLaneG], f.clock);
    EXPECT_EQ(f.state.hitMs[kLaneR], f.clock - 17);   // the anchor does not light up again
    f.At(510, Hold(R | G | B));
    f.At(515, Hold(R | G));       // pull-off to G
    f.At(520, Hold(R));           // pull-off to R
    EXPECT_EQ(f.chart.perfect, 5);
    EXPECT_EQ(f.chart.miss, 0);
    EXPECT_EQ(f.chart.combo, 5);
    EXPECT_EQ(f.state.nextNote, 5);
}

TEST(HopoJudge, AHopoAfterAMissMustBePicked) {
    Field f(CommunityChart({{500, R}, {540, G, 0, 0, kNoteHopo}, {580, B, 0, 0, kNoteHopo}}));
    f.At(500, Hold(0), 15);       // the first note passes unhit: MISS
    EXPECT_EQ(f.chart.miss, 1);
    f.At(540, Hold(G));           // fretting alone does nothing now
    EXPECT_EQ(f.state.judged[1], 0);
    f.At(540, Hold(G, 1));        // picked as usual
    EXPECT_EQ(f.chart.perfect, 1);
    f.At(580, Hold(B));           // the chain holds again
    EXPECT_EQ(f.chart.perfect, 2);
    EXPECT_EQ(f.chart.miss, 1);
}

TEST(HopoJudge, AnOverstrumBreaksTheChain) {
    Field f(CommunityChart({{500, R}, {540, G, 0, 0, kNoteHopo}}));
    f.At(500, Hold(R, 1));
    f.At(500, Hold(R, 2), -10);   // a second pick with nothing left in reach: MISS
    EXPECT_EQ(f.chart.miss, 1);
    f.At(540, Hold(R | G));
    EXPECT_EQ(f.state.judged[1], 0);
}

TEST(HopoJudge, TapsAreHitByFrettingAtAnyTime) {
    Field f(CommunityChart({{500, R}, {540, G, 0, 0, kNoteTap}, {545, G | B, 0, 0, kNoteTap}}));
    f.At(500, Hold(0), 15);       // MISS first
    f.At(540, Hold(R | G), 3);    // anchored tap: GOOD or better at 3 px
    EXPECT_EQ(f.chart.perfect, 1);
    f.At(545, Hold(G | B));       // a tap chord: exactly its lanes
    EXPECT_EQ(f.chart.perfect, 2);
}

TEST(HopoJudge, AFretForAHopoThatCannotBeHammeredNeverTakesALaterNote) {
    // The next note is a HOPO after a MISS; a tap on the same lane lies right behind it on the line.
    // Fretting G hits neither: only the next note counts for a fret.
    Field f(CommunityChart({{500, R}, {530, G, 0, 0, kNoteHopo}, {535, G, 0, 0, kNoteTap}}));
    f.At(500, Hold(0), 15);
    f.At(535, Hold(G));
    EXPECT_EQ(f.state.judged[1], 0);
    EXPECT_EQ(f.state.judged[2], 0);
    EXPECT_EQ(f.chart.perfect + f.chart.great + f.chart.good + f.chart.poor, 0);
}

TEST(HopoJudge, ThePickOfAFrettedNoteIsNotCountedAgain) {
    Field f(CommunityChart({{500, R}, {540, G, 0, 0, kNoteHopo}, {552, G}, {900, Y}}));
    f.At(500, Hold(R, 1));
    f.At(540, Hold(G), 2);
    f.At(540, Hold(G, 2), -4);    // the player picks the HOPO too, a little late: no MISS
    EXPECT_EQ(f.chart.miss, 0);
    EXPECT_EQ(f.chart.combo, 2);
    EXPECT_EQ(f.state.judged[2], 0);
    f.At(552, Hold(G, 1));        // the next pick is the strummed G's
    EXPECT_EQ(f.chart.perfect, 3);
    // A pick that lies nearer to another note than to the fretted one takes that note.
    Field g(CommunityChart({{500, R}, {540, G, 0, 0, kNoteHopo}, {552, G}, {900, Y}}));
    g.At(500, Hold(R, 1));
    g.At(540, Hold(G));
    g.At(552, Hold(G, 1));
    EXPECT_EQ(g.chart.perfect, 3);
    EXPECT_EQ(g.chart.miss, 0);
    // Once the fretted note is out of reach a pick is an overstrum as ever.
    Field h(CommunityChart({{500, R}, {540, G, 0, 0, kNoteHopo}, {900, Y}}));
    h.At(500, Hold(R, 1));
    h.At(540, Hold(G));
    h.At(540, Hold(G, 1), -20);
    EXPECT_EQ(h.chart.miss, 1);
}

TEST(HopoJudge, LowerLanesMayBeHeldForSingleNotesOfCommunityChartsOnly) {
    struct Case {
        const char* name;
        bool community;
        int32_t noteMask;
        int32_t held;
        bool hit;
    } cases[] = {
        {"lower lane held", true, G, R | G, true},
        {"two lower lanes held", true, Y, R | B | Y, true},
        {"a higher lane held", true, G, G | B, false},
        {"the note's lane not held", true, B, R | G, false},
        {"a chord wants exactly its lanes", true, R | B, R | G | B, false},
        {"an open note wants nothing held", true, kOpen, R, false},
        {"our own charts want exactly the lanes", false, G, R | G, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChartContext chart = MakeChart({{500, c.noteMask}});
        chart.community = c.community;
        Field f(chart);
        f.At(500, Hold(c.held, 1));
        EXPECT_EQ(f.chart.perfect, c.hit ? 1 : 0);
        EXPECT_EQ(f.chart.miss, c.hit ? 0 : 1);
    }
}

TEST(HopoJudge, FretsChangedAtTheirOwnMomentInsideAFrame) {
    // A note at 1000 meets the line at clock 9701.76 (origin -201, line 95, 114 px/s).
    ChartContext chart = CommunityChart({{1000, R}, {1006, G, 0, 0, kNoteHopo}, {3000, R}});
    JudgeState state;
    ResetJudgement(chart, state, 0);
    PressJudgeContext c;
    c.geometry = MakeScrollGeometry(10, false, 0, 0);
    c.rules = MakeRules(chart);
    c.rules.judgeLineY = c.geometry.judgeLineY;
    c.frameClockMs = 9800;
    std::vector<PickJudgement> picks;
    const auto at = [](double ms, int32_t mask, int32_t pick) { return TimedFieldInput{Hold(mask, pick), std::llround(ms * 1000)}; };
    // The pick on the line, the hammer-on 6 px (52.6 ms) later, right on its own line.
    JudgeChangesAtPress(chart, state, {at(9702.0, R, 1), at(9755.0, G, 1)}, c, &picks);
    EXPECT_EQ(chart.perfect, 2);
    ASSERT_EQ(picks.size(), 2u);
    EXPECT_EQ(picks[1].note, 1);
    EXPECT_DOUBLE_EQ(picks[1].clockMs, 9755.0);
}

TEST(HopoJudge, TheAutomaticPlayerPlaysHoposAllPerfect) {
    // AUTO 3 (neck and pick on the line) with fret hits off, as the play screen sets them for it.
    Field f(CommunityChart({{500, R}, {505, G, 0, 0, kNoteHopo}, {509, B, 0, 0, kNoteHopo}, {514, G, 0, 0, kNoteTap},
                            {530, R, 0, 0, kNoteHopo}}));
    f.rules.fretHits = false;
    const AutoModes modes = AutoModesFor(3, 0);
    for (int32_t scroll = ScrollOnLine(f.rules, 480); scroll < ScrollOnLine(f.rules, 560); ++scroll) {
        f.clock += 9;
        const JudgeFrame frame{f.clock, scroll, 1};
        FieldInput input;
        ApplyAutoPlay(f.chart, f.state, modes, frame, f.rules, 10, input);
        TakeFieldInput(f.state, input);
        JudgeFieldFrame(f.chart, f.state, frame, f.rules);
    }
    EXPECT_EQ(f.chart.perfect, 5);
}

TEST(HopoJudge, FretHitsOffLeaveHoposToThePick) {
    Field f(CommunityChart({{500, R}, {505, G, 0, 0, kNoteHopo}}));
    f.rules.fretHits = false;
    f.At(500, Hold(R, 1));
    f.At(505, Hold(G));
    EXPECT_EQ(f.state.judged[1], 0);
    f.At(505, Hold(G, 2));
    EXPECT_EQ(f.chart.perfect, 2);
}

}  // namespace
