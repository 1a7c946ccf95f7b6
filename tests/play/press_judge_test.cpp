// Judgement at the moment of the press: the field's input at each stamped change, the scroll at a
// clock with a fraction, picks, wailings and long-note releases judged inside a frame, and the
// timing figures of the result screen.
#include <gtest/gtest.h>

#include <cmath>

#include "play/hit_timing.h"
#include "play/press_judge.h"
#include "play_fixture.h"

namespace {

TEST(PressScroll, FractionalClocksFollowTheFramesFormula) {
    // trunc(trunc(trunc(H x 114 / 10) x clock / 1000) x MSPEED / 100), worked out by hand.
    struct Case {
        int32_t h;
        int64_t micros;
        int32_t mspeed;
        int64_t expected;
    };
    const Case cases[] = {
        {10, 40'000, 100, 4},       // 4.56
        {10, 43'859, 100, 4},       // 4.99993
        {10, 43'860, 100, 5},       // 5.00004
        {10, 1'234'500, 100, 140},  // 140.733
        {15, 1'000'500, 100, 171},  // 171 x 1.0005 = 171.08
        {10, 1'000'000, 50, 57},    // 114 x 50 / 100
        {10, 999'999, 50, 56},      // trunc(113.99) = 113, x 0.5 = 56
        {25, -10'500, 100, -2},     // 285 x -0.0105 = -2.99 toward zero
    };
    for (const Case& c : cases) EXPECT_EQ(ScrollDistanceAtMicros(c.h, c.micros, c.mspeed), c.expected) << c.micros;
    // At whole milliseconds it is the frame's own scroll, in both directions.
    for (const bool reverse : {false, true}) {
        const ScrollGeometry g = MakeScrollGeometry(15, reverse, 20, 10);
        for (int32_t clock = -500; clock < 3000; clock += 7)
            for (const int32_t mspeed : {50, 100, 137})
                EXPECT_EQ(ScrollAtMicros(g, clock * 1000LL, mspeed), ScrollAt(g, clock, mspeed)) << clock;
    }
}

TEST(PressStamp, StampsLandOnTheScreensClockWithinTheFrame) {
    // Frame clock 1000 taken from KitNow 5000: a stamp at KitNow 4990.25 is clock 990.25.
    EXPECT_EQ(StampToClockMicros(4990.25, 1000, 5000, 983), 990'250);
    EXPECT_EQ(StampToClockMicros(5000.5, 1000, 5000, 983), 1'000'000);   // never after the frame
    EXPECT_EQ(StampToClockMicros(4900.0, 1000, 5000, 983), 983'000);     // never before the last frame
    EXPECT_EQ(StampToClockMicros(2147483000.0, 100, 200, 90), 90'000);   // just before KitNow wrapped
    EXPECT_EQ(StampToClockMicros(2147483640.0, 100, 2, 50), 90'000);
}

Bindings KeyBindings() {
    Bindings b{};
    // R G B Y P, PICK(UP), PICK(DOWN), START, SELECT, WAILING on the keys H J K L ; X C Q W Space.
    const int indexes[kFunctionCount] = {71, 73, 74, 75, 27, 87, 66, 80, 86, 8};
    for (int i = 0; i < kFunctionCount; ++i) b[i] = ButtonBinding{indexes[i], 2};
    return b;
}
constexpr int kKeyH = 0x23, kKeyJ = 0x24, kKeyX = 0x2D, kKeyC = 0x2E, kKeyQ = 0x10, kKeySpace = 0x39;

KitInputChange Key(int code, bool down, double stampMs) { return KitInputChange{kKitKeyChange, code, down ? 1 : 0, stampMs}; }

TEST(PressInput, OnlyChangesOfTheFieldsFunctionsCountInOrder) {
    const Bindings bindings = KeyBindings();
    InputMirror mirror;
    const std::vector<KitInputChange> changes = {
        Key(kKeyH, true, 101), Key(kKeyQ, true, 102),   // START is no function of the field
        Key(kKeyX, true, 103), Key(kKeyC, true, 104),   // DOWN while UP is held: still UP
        Key(kKeyX, false, 105), Key(kKeyX, true, 105.5), Key(kKeySpace, true, 106),
    };
    const std::vector<TimedFieldInput> out = FieldInputChanges(bindings, mirror, changes, 10, 110, 0);
    ASSERT_EQ(out.size(), 5u);
    EXPECT_TRUE(out[0].input.held[0]);
    EXPECT_EQ(out[0].clockMicros, 1000);
    EXPECT_EQ(out[1].input.pickState, 1);
    EXPECT_EQ(out[2].input.pickState, 2);   // UP let go with DOWN held
    EXPECT_EQ(out[2].clockMicros, 5000);
    EXPECT_EQ(out[3].input.pickState, 1);
    EXPECT_EQ(out[3].clockMicros, 5500);
    EXPECT_TRUE(out[4].input.wailing);
    EXPECT_EQ(mirror.keysDown[kKeyQ], 1);   // the mirror ends at the input after every change
}

PressJudgeContext Context(const ChartContext& chart, int32_t frameClockMs) {
    PressJudgeContext c;
    c.geometry = MakeScrollGeometry(10, false, 0, 0);   // origin -201, line 95
    c.rules = MakeRules(chart);
    c.rules.judgeLineY = c.geometry.judgeLineY;
    c.frameClockMs = frameClockMs;
    return c;
}

TimedFieldInput At(double ms, int32_t mask, int32_t pick, bool wailing = false) {
    return TimedFieldInput{Hold(mask, pick, wailing), std::llround(ms * 1000)};
}

// A note at 1000 meets the line (1000 - 95 + 201 = 1106 pixels of scroll) at clock 9701.76.
constexpr int32_t kNotePos = 1000;

TEST(PressJudge, APressAndReleaseInsideOneFrameIsJudgedWhereTheNoteWas) {
    ChartContext chart = MakeChart({{kNotePos, 1}, {kNotePos + 2000, 1}});
    JudgeState state;
    ResetJudgement(chart, state, 0);
    const PressJudgeContext c = Context(chart, 9750);
    JudgeChangesAtPress(chart, state, {At(9702.0, 1, 1), At(9710.0, 1, 0)}, c, nullptr);
    const JudgeFrame frame{9750, ScrollAt(c.geometry, 9750, 100), 1};
    TakeFieldInput(state, Hold(1, 0));
    JudgeFieldFrame(chart, state, frame, c.rules);
    EXPECT_EQ(chart.perfect, 1);
    EXPECT_EQ(chart.miss, 0);
    EXPECT_EQ(state.lastJudgeMs, 9750);   // the judgement counts in its frame
    // The same pick read at the frame: the pick is over before the frame looks.
    ChartContext late = MakeChart({{kNotePos, 1}, {kNotePos + 2000, 1}});
    JudgeState lateState;
    ResetJudgement(late, lateState, 0);
    Frame(late, lateState, c.rules, Hold(1, 0), 9750, frame.scrollPx);
    EXPECT_EQ(late.perfect + late.great + late.good + late.poor + late.miss, 0);
}

TEST(PressJudge, KindsFollowTheScrollAtThePressNotAtTheFrame) {
    // 40 ms late is 4.56 pixels: PERFECT at the press; the frame 16 ms later sees 6 pixels: GREAT.
    ChartContext chart = MakeChart({{kNotePos, 1}, {kNotePos + 2000, 1}});
    JudgeState state;
    ResetJudgement(chart, state, 0);
    std::vector<PickJudgement> picks;
    JudgeChangesAtPress(chart, state, {At(9742.0, 1, 2)}, Context(chart, 9758), &picks);
    EXPECT_EQ(chart.perfect, 1);
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0].note, 0);
    EXPECT_DOUBLE_EQ(picks[0].clockMs, 9742.0);
    EXPECT_NEAR(picks[0].clockMs - NoteLineClockMs(MakeScrollGeometry(10, false, 0, 0), kNotePos, 100), 40.24, 0.01);
    // The frame: scroll -201 + trunc(114 x 9758 / 1000) = 911, the note at y 89, 6 pixels past 95.
    ChartContext atFrame = MakeChart({{kNotePos, 1}, {kNotePos + 2000, 1}});
    JudgeState frameState;
    ResetJudgement(atFrame, frameState, 0);
    Frame(atFrame, frameState, MakeRules(atFrame), Hold(1, 2), 9758, 911);
    EXPECT_EQ(atFrame.great, 1);
}

TEST(PressJudge, AWailingPressedAndReleasedInsideAFrameIsTaken) {
    ChartContext chart = MakeChart({{kNotePos, 1, 0, 1}, {kNotePos + 2000, 1}});
    JudgeState state;
    ResetJudgement(chart, state, 0);
    const PressJudgeContext c = Context(chart, 9710);
    JudgeChangesAtPress(chart, state, {At(9702.0, 1, 1)}, c, nullptr);
    EXPECT_EQ(state.wailingWindowStartMs, 9710);
    const PressJudgeContext next = Context(chart, 9727);
    const JudgeEvents events =
        JudgeChangesAtPress(chart, state, {At(9715.0, 1, 1, true), At(9720.0, 1, 1, false)}, next, nullptr);
    EXPECT_TRUE(events.wailingUsed);
    EXPECT_EQ(state.lastWailingMs, 9727);
    EXPECT_EQ(chart.score, MakeScoreUnits(2).perfectUnit * 1 + 1 * 100);
}

TEST(PressJudge, ALongNoteLetGoAndTakenAgainInsideAFrameEnds) {
    ChartContext chart = MakeChart({{kNotePos, 1, 600}, {kNotePos + 2000, 1}});
    JudgeState state;
    ResetJudgement(chart, state, 0);
    JudgeChangesAtPress(chart, state, {At(9702.0, 1, 1)}, Context(chart, 9710), nullptr);
    ASSERT_TRUE(state.hold.active);
    JudgeChangesAtPress(chart, state, {At(9800.0, 0, 1), At(9805.0, 1, 1)}, Context(chart, 9810), nullptr);
    EXPECT_FALSE(state.hold.active);
    // The frame that follows sees R held again, but the hold stays ended.
    Frame(chart, state, MakeRules(chart), Hold(1, 1), 9810, ScrollAt(MakeScrollGeometry(10, false, 0, 0), 9810, 100));
    EXPECT_FALSE(state.hold.active);
}

TEST(HitTiming, MeanSpreadAndTheTimingThatCentresThem) {
    const TimingSummary s = SummariseTiming({10, 20, 30, 40});
    EXPECT_EQ(s.count, 4);
    EXPECT_DOUBLE_EQ(s.meanMs, 25);
    EXPECT_NEAR(s.sdMs, std::sqrt(125.0), 1e-9);
    EXPECT_EQ(TimingSummaryLine(s), "timing: mean 25.0 ms, sd 11.2 ms, n 4");
    EXPECT_EQ(TimingSummaryLine(SummariseTiming({})), "timing: mean 0.0 ms, sd 0.0 ms, n 0");
    EXPECT_NEAR(WindowMs(5, 10, 100), 43.86, 0.01);   // 5 / 114 s
    EXPECT_NEAR(WindowMs(14, 10, 50), 245.6, 0.1);    // half music speed doubles the time
}

// TIMING moves the judge line by trunc(trunc(0.114 TIMING) x H / 10) whole pixels, one pixel being
// 1000 / trunc(11.4 H) ms (x 100 / MSPEED). At H 10: TIMING 0..8 move it 0 px, 9..17 1 px, 18..26
// 2 px, 27..35 3 px; a pixel is 8.772 ms. The offer is the TIMING whose pixels bring the mean
// nearest to 0, among equals the one nearest to TIMING + mean; the mean after it is
// mean - (new px - old px) x ms per pixel.
TEST(HitTiming, TheOfferedTimingCentresTheMeanInWholePixels) {
    struct Case {
        const char* what;
        int32_t timing;
        double meanMs;
        int32_t hiSpeedTenths;
        int32_t mspeed;
        int32_t offered;
        double meanAfterMs;
    };
    const Case cases[] = {
        // 1 px -> 2 px (17.544 ms, 4.328 left) beats 3 px (26.316 ms, 4.444 early); 23 is in 18..26.
        {"late 13.1 at TIMING 10", 10, 13.1, 10, 100, 23, 13.1 - 8.772},
        // TIMING 17 moves the line as 10 does: the same picks, the same 2 px; 30 lies beyond 26.
        {"late 13.1 at TIMING 17", 17, 13.1, 10, 100, 26, 13.1 - 8.772},
        // Already at the nearest pixel: 3 px would leave 4.47 ms early.
        {"late 4.3 at TIMING 23 stays", 23, 4.3, 10, 100, 23, 4.3},
        // 10 + 7 = 17 moves nothing; 18 is the first TIMING of 2 px, leaving 1.772 ms early.
        {"late 7 at TIMING 10", 10, 7.0, 10, 100, 18, 7.0 - 8.772},
        {"early 30 stops at TIMING 0", 10, -30.0, 10, 100, 0, -30.0 + 8.772},
        // 990 is 112 px; 113 px (992..999) is the last step.
        {"late 20 at TIMING 990", 990, 20.0, 10, 100, 999, 20.0 - 8.772},
        // H 15: 171 px/s, 5.848 ms a pixel; TIMING 10 is 1 px, 18..26 are 3 px, 27..35 4 px.
        {"H 15", 10, 13.1, 15, 100, 23, 13.1 - 2 * 5.848},
        // H 5: 57 px/s, 17.544 ms a pixel; TIMING 10 is 0 px, 18..35 are 1 px.
        {"H 5", 10, 13.1, 5, 100, 23, 13.1 - 17.544},
        // MSPEED 50 doubles a pixel's time: 17.544 ms at H 10; 2 px leaves 4.444 ms early.
        {"MSPEED 50", 10, 13.1, 10, 50, 23, 13.1 - 17.544},
        {"H 5, late 5 stays", 10, 5.0, 5, 100, 10, 5.0},
    };
    for (const Case& c : cases) {
        const TimingOffer offer = OfferTimingForMean(c.timing, c.meanMs, c.hiSpeedTenths, c.mspeed);
        EXPECT_EQ(offer.timingMs, c.offered) << c.what;
        EXPECT_NEAR(offer.meanAfterMs, c.meanAfterMs, 0.002) << c.what;
    }
}

TEST(HitTiming, HistogramBinsOfTwoMillisecondsFromEarlyToLate) {
    const TimingHistogram h = MakeTimingHistogram({-10.0f, -9.0f, -0.5f, 0.0f, 1.9f, 9.99f, 15.0f, -15.0f}, 10.0);
    ASSERT_EQ(h.bins.size(), 10u);   // -10 .. +10 in 2 ms
    EXPECT_EQ(h.bins[0], 3);   // -10, -9 and -15 (beyond the early edge, kept at it)
    EXPECT_EQ(h.bins[4], 1);   // -0.5
    EXPECT_EQ(h.bins[5], 2);   // 0 and 1.9
    EXPECT_EQ(h.bins[9], 2);   // 9.99 and 15
    EXPECT_EQ(h.tallest, 3);
}

}  // namespace
