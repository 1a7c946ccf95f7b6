// Pick judgement, combo, wailing, holds and passed notes, frame by frame.
#include <gtest/gtest.h>

#include "play/auto_play.h"
#include "play_fixture.h"

namespace {

struct PickCase {
    const char* name;
    int32_t noteMask;
    int32_t heldMask;
    int32_t offsetPx;     // distance of the note from the judge line at the pick
    int32_t expectedKind; // kPerfect..kMiss
};

// The table sits on both sides of each window edge at hi-speed 1.0: 0 and 4 px PERFECT, 5 and -6
// GREAT, 8 GOOD, 11 and -14 POOR, 15 outside every window. It also checks that the held lanes must
// equal the note's lanes exactly, with an open note wanting none held.
TEST(JudgePick, KindByLanesAndDistance) {
    const PickCase cases[] = {
        {"single on the line", 1, 1, 0, kPerfect},
        {"4 px early", 1, 1, 4, kPerfect},
        {"5 px is GREAT", 1, 1, 5, kGreat},
        {"6 px late is GREAT", 1, 1, -6, kGreat},
        {"8 px is GOOD", 2, 2, 8, kGood},
        {"11 px is POOR", 4, 4, 11, kPoor},
        {"14 px is POOR", 4, 4, -14, kPoor},
        {"15 px finds nothing", 4, 4, 15, kMiss},
        {"extra held button", 1, 1 | 2, 0, kMiss},
        {"chord needs every button", 1 | 4 | 16, 1 | 4, 0, kMiss},
        {"chord with exactly its buttons", 1 | 4 | 16, 1 | 4 | 16, 0, kPerfect},
        {"open note with nothing held", kOpen, 0, 0, kPerfect},
        {"open note with a button held", kOpen, 8, 0, kMiss},
    };
    for (const PickCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The second note at 2000 lies far beyond the 14 px reach, so the pick can only take the
        // first note or find nothing.
        ChartContext chart = MakeChart({{500, c.noteMask}, {2000, 1}});
        const JudgeRules rules = MakeRules(chart);
        JudgeState state;
        ResetJudgement(chart, state, 0);
        // The offset is negated so that a positive offsetPx leaves the note that far before the
        // line: offset 4 gives scroll 500 - 95 - 4 = 401.
        Frame(chart, state, rules, Hold(c.heldMask, 1), 100, ScrollOnLine(rules, 500, -c.offsetPx));
        EXPECT_EQ(state.lastKind, c.expectedKind);
        EXPECT_EQ(state.lastJudgeMs, 100);
        // The counters are listed in the order of the kind constants, so index kind holds the
        // counter that kind must raise; every other counter must stay 0.
        const int32_t counts[] = {chart.perfect, chart.great, chart.good, chart.poor, chart.miss};
        for (int kind = 0; kind < kJudgeKindCount; ++kind) EXPECT_EQ(counts[kind], kind == c.expectedKind ? 1 : 0);
        const bool hit = c.expectedKind != kMiss;
        // A MISS neither marks the note judged nor moves nextNote. POOR does both, but only GOOD
        // or better keeps a combo, since the kinds run from kPerfect up to kMiss.
        EXPECT_EQ(state.judged[0], hit ? 1 : 0);
        EXPECT_EQ(state.nextNote, hit ? 1 : 0);
        EXPECT_EQ(chart.combo, c.expectedKind <= kGood ? 1 : 0);
    }
}

TEST(JudgePick, HeldPickJudgesOnceUntilItChanges) {
    ChartContext chart = MakeChart({{500, 1}, {510, 1}});
    const JudgeRules rules = MakeRules(chart);
    JudgeState state;
    ResetJudgement(chart, state, 0);
    // The same pickState in two frames in a row is no new pick, so the second frame leaves the
    // note at 510 unjudged even though it sits on the line.
    Frame(chart, state, rules, Hold(1, 2), 0, ScrollOnLine(rules, 500));
    Frame(chart, state, rules, Hold(1, 2), 17, ScrollOnLine(rules, 510));
    EXPECT_EQ(chart.perfect, 1);
    EXPECT_EQ(state.judged[1], 0);
    // UP after DOWN is a new pick.
    Frame(chart, state, rules, Hold(1, 1), 34, ScrollOnLine(rules, 510));
    EXPECT_EQ(chart.perfect, 2);
    // The unchanged pick was not an overstrum either.
    EXPECT_EQ(chart.miss, 0);
}

TEST(JudgePick, SecondCandidateLeavesTheFirstToPassAsMiss) {
    ChartContext chart = MakeChart({{480, 1}, {500, 1}, {900, 1}});
    const JudgeRules rules = MakeRules(chart);
    JudgeState state;
    ResetJudgement(chart, state, 0);
    // The first note is 20 px past the line (out of range), the second on it: the pick takes the
    // second, and the first becomes a MISS as it passes in the same frame.
    Frame(chart, state, rules, Hold(1, 1), 0, ScrollOnLine(rules, 500));
    EXPECT_EQ(chart.perfect, 1);
    EXPECT_EQ(state.judged[0], 0);
    EXPECT_EQ(state.judged[1], 1);
    EXPECT_EQ(state.nextNote, 2);
    // The unhit first note counts as a MISS when it passes. This resets combo, while maxCombo
    // keeps the 1 from the hit.
    EXPECT_EQ(chart.miss, 1);
    EXPECT_EQ(chart.combo, 0);
    EXPECT_EQ(chart.maxCombo, 1);
    EXPECT_EQ(state.passedNote, 1);
    // Two px further the judged second note passes too. passedNote reaches 2 without a second
    // MISS, so judged notes pass silently.
    Frame(chart, state, rules, Hold(1, 0), 17, ScrollOnLine(rules, 500, 2));
    EXPECT_EQ(state.passedNote, 2);
    EXPECT_EQ(chart.miss, 1);
}

TEST(JudgePick, PickAfterTheLastNoteIsAMissAndBreaksTheCombo) {
    ChartContext chart = MakeChart({{500, 1}});
    const JudgeRules rules = MakeRules(chart);
    JudgeState state;
    // The third argument seeds the lives. The MISS at the end takes them from 2 to 1.
    ResetJudgement(chart, state, 2);
    Frame(chart, state, rules, Hold(1, 1), 0, ScrollOnLine(rules, 500));
    // pickState 0 after 1 is not judged as a pick, as the unchanged miss count after the same step
    // in the previous test shows.
    Frame(chart, state, rules, Hold(1, 0), 17, ScrollOnLine(rules, 500, 30));
    // The change from 0 to 2 is a pick. With the only note 60 px past the line it finds nothing: a
    // MISS that breaks the combo and costs a life.
    Frame(chart, state, rules, Hold(1, 2), 34, ScrollOnLine(rules, 500, 60));
    EXPECT_EQ(chart.perfect, 1);
    EXPECT_EQ(chart.miss, 1);
    EXPECT_EQ(chart.combo, 0);
    EXPECT_EQ(chart.maxCombo, 1);
    EXPECT_EQ(state.lives, 1);
}

TEST(JudgePick, HitTimesOfHeldLanesOrAllForOpenNotes) {
    ChartContext chart = MakeChart({{500, 1 | 4}, {600, kOpen}});
    const JudgeRules rules = MakeRules(chart);
    JudgeState state;
    ResetJudgement(chart, state, 0);
    // Lanes 1 and 4 are R and B, so only their hit times take the clock and G stays kNeverMs.
    Frame(chart, state, rules, Hold(1 | 4, 1), 40, ScrollOnLine(rules, 500));
    EXPECT_EQ(state.hitMs[kLaneR], 40);
    EXPECT_EQ(state.hitMs[kLaneG], kNeverMs);
    EXPECT_EQ(state.hitMs[kLaneB], 40);
    // Nothing is held for the open note, and the change from pick 1 to 2 is a new pick. An open
    // hit stamps every lane.
    Frame(chart, state, rules, Hold(0, 2), 90, ScrollOnLine(rules, 600));
    for (int lane = 0; lane < kLaneCount; ++lane) EXPECT_EQ(state.hitMs[lane], 90);
}

// Plays `before` PERFECT notes to build a combo, then a wailing note, then wails.
struct WailingCase {
    // comboBefore notes come before the wailing note, so the combo at the wail is one more: 119
    // gives 120, which earns 12000.
    int32_t comboBefore;
    // The wail comes this many ms after the wailing note is hit. 1000 ms still earns the bonus,
    // 1001 ms earns none.
    int32_t wailDelayMs;
    int64_t expectedBonus;
};

TEST(Wailing, BonusByComboWithinTheWindowOnlyOnce) {
    const WailingCase cases[] = {{119, 500, 12000}, {599, 1000, 50000}, {119, 1001, 0}};
    for (const WailingCase& c : cases) {
        SCOPED_TRACE(c.comboBefore);
        std::vector<FixtureNote> notes;
        // Notes lie 20 px apart from 100, and the last one pushed becomes the wailing note.
        for (int32_t i = 0; i <= c.comboBefore; ++i) notes.push_back({100 + 20 * i, 1});
        notes.back().wailingType = 2;
        // A far note that no frame in this test reaches.
        notes.push_back({100000, 1});
        ChartContext chart = MakeChart(notes);
        const JudgeRules rules = MakeRules(chart);
        JudgeState state;
        ResetJudgement(chart, state, 0);
        int32_t clock = 0;
        for (int32_t i = 0; i <= c.comboBefore; ++i) {
            // pickState alternates 1 and 2 so each frame is a new pick. A repeated value would
            // judge only once.
            Frame(chart, state, rules, Hold(1, 1 + i % 2), clock, ScrollOnLine(rules, notes[i].position));
            clock += 1;
        }
        // The loop advanced the clock once more after the wailing note's frame, so that frame's
        // clock is one less.
        const int32_t hitClock = clock - 1;
        ASSERT_EQ(chart.combo, c.comboBefore + 1);
        const int32_t scoreBefore = chart.score;
        // Scroll 1000 px short of the wailing note keeps every note out of reach, so the wail is
        // judged on its own with no pick.
        const JudgeEvents used = Frame(chart, state, rules, Hold(1, 0, true), hitClock + c.wailDelayMs,
                                       ScrollOnLine(rules, notes.back().position, -1000));
        EXPECT_EQ(chart.score - scoreBefore, c.expectedBonus);
        EXPECT_EQ(used.wailingUsed, c.expectedBonus > 0);
        // A second wail 17 ms later, still inside the window, adds nothing: the bonus is paid
        // once.
        const JudgeEvents again = Frame(chart, state, rules, Hold(1, 0, true), hitClock + c.wailDelayMs + 17,
                                        ScrollOnLine(rules, notes.back().position, -1000));
        EXPECT_FALSE(again.wailingUsed);
        EXPECT_EQ(chart.score - scoreBefore, c.expectedBonus);
    }
}

TEST(Wailing, NothingWhenTheEffectIsOff) {
    // The first note carries wailingType 1, so the hit opens a window that the switched-off effect
    // must ignore.
    ChartContext chart = MakeChart({{500, 1, 0, 1}, {9000, 1}});
    JudgeRules rules = MakeRules(chart);
    rules.wailingEffect = false;
    JudgeState state;
    ResetJudgement(chart, state, 0);
    Frame(chart, state, rules, Hold(1, 1), 0, ScrollOnLine(rules, 500));
    const int32_t score = chart.score;
    EXPECT_FALSE(Frame(chart, state, rules, Hold(1, 0, true), 100, ScrollOnLine(rules, 500)).wailingUsed);
    EXPECT_EQ(chart.score, score);
}

// A return to the adjust screen starts the judgement again but takes back neither a RISKY life
// nor the open wailing window.
TEST(AdjustReset, CountersStartAgainButLivesAndWailingWindowCarryOn) {
    std::vector<FixtureNote> notes = {{100, 1}, {300, 2}, {2000, 1}};
    // Making the first note a wailing note lets its PERFECT open the window checked after the
    // reset.
    notes[0].wailingType = 1;
    ChartContext chart = MakeChart(notes);
    const JudgeRules rules = MakeRules(chart);
    JudgeState state;
    ResetJudgement(chart, state, 3);
    Frame(chart, state, rules, Hold(1, 1), 50, ScrollOnLine(rules, 100));      // PERFECT, opens the window
    // Two frames 200 px past the unpicked second note turn it into a MISS and take one of the
    // three lives.
    for (const int32_t clock : {60, 77})                                          // the second note passes
        Frame(chart, state, rules, Hold(0, 0), clock, ScrollOnLine(rules, 300, 200));
    ASSERT_EQ(chart.perfect, 1);
    ASSERT_EQ(chart.miss, 1);
    ASSERT_EQ(state.lives, 2);
    ASSERT_NE(state.wailingWindowStartMs, kNeverMs);
    // The window start is kept to show that the reset leaves it unchanged.
    const int32_t windowStart = state.wailingWindowStartMs;

    ResetJudgementForAdjust(chart, state);
    EXPECT_EQ(chart.perfect + chart.great + chart.good + chart.poor + chart.miss, 0);
    EXPECT_EQ(chart.combo, 0);
    EXPECT_EQ(chart.maxCombo, 0);
    EXPECT_EQ(chart.score, 0);
    EXPECT_EQ(state.nextNote, 0);
    EXPECT_EQ(state.passedNote, 0);
    EXPECT_FALSE(state.hold.active);
    // judged keeps its size of one entry per note, all cleared.
    EXPECT_EQ(state.judged, std::vector<uint8_t>(3, 0));
    EXPECT_EQ(state.lastJudgeMs, kNeverMs);
    for (const int32_t hit : state.hitMs) EXPECT_EQ(hit, kNeverMs);
    EXPECT_TRUE(state.livesActive);
    EXPECT_EQ(state.lives, 2);
    EXPECT_EQ(state.wailingWindowStartMs, windowStart);
}

TEST(Score, BoostDoublesAPerfectAtComboSixty) {
    const int32_t n = 100;
    ChartContext chart = MakeEvenChart(n);
    const JudgeRules rules = MakeRules(chart);
    JudgeState state;
    ResetJudgement(chart, state, 0);
    // 59 PERFECT picks with alternating pick values build combo 59. The last of them used pick 1.
    for (int32_t i = 0; i < 59; ++i)
        Frame(chart, state, rules, Hold(1, 1 + i % 2), i, ScrollOnLine(rules, chart.notePositions[i]));
    const int32_t before = chart.score;
    // Pick 0 in a frame with the 60th note 30 px before the line judges nothing. It only lets the
    // next pick 1 count as a change.
    Frame(chart, state, rules, Hold(1, 0), 60, ScrollOnLine(rules, chart.notePositions[59], -30));
    // The last argument is the boost, 2 here.
    Frame(chart, state, rules, Hold(1, 1), 61, ScrollOnLine(rules, chart.notePositions[59]), 2);
    EXPECT_EQ(chart.combo, 60);
    // Combo 60 scores like combo 50, since the multiplier stops at 50, and then the boost doubles
    // it.
    EXPECT_EQ(chart.score - before, rules.units.perfectUnit * 50 * 2);
}

TEST(Score, GreatAndGoodUnitsScaleWithComboUpToFifty) {
    ChartContext chart = MakeEvenChart(10);
    const JudgeRules rules = MakeRules(chart);
    JudgeState state;
    ResetJudgement(chart, state, 0);
    // 6 px is GREAT at combo 1, scoring one greatUnit. At 9 px the next note is GOOD at combo 2,
    // scoring two goodUnits.
    Frame(chart, state, rules, Hold(1, 1), 0, ScrollOnLine(rules, chart.notePositions[0], 6));
    EXPECT_EQ(chart.score, rules.units.greatUnit * 1);
    Frame(chart, state, rules, Hold(1, 2), 1, ScrollOnLine(rules, chart.notePositions[1], 9));
    EXPECT_EQ(chart.score, rules.units.greatUnit + rules.units.goodUnit * 2);
    // 12 px is POOR: it breaks the combo, and maxCombo keeps 2.
    Frame(chart, state, rules, Hold(1, 1), 2, ScrollOnLine(rules, chart.notePositions[2], 12));
    EXPECT_EQ(chart.combo, 0);
    EXPECT_EQ(chart.maxCombo, 2);
    EXPECT_EQ(chart.poor, 1);
}

TEST(Hold, TicksScoreWhileHeldAndReleaseEndsTheHold) {
    // A R+B long note of 120 px: ticks every 20 px.
    ChartContext chart = MakeChart({{500, 1 | 4, 120}, {2000, 1}});
    const JudgeRules rules = MakeRules(chart);
    JudgeState state;
    ResetJudgement(chart, state, 0);
    Frame(chart, state, rules, Hold(1 | 4, 1), 0, ScrollOnLine(rules, 500));
    ASSERT_TRUE(state.hold.active);
    // The end is 500 + 120 and the first tick lies 20 px after the start.
    EXPECT_EQ(state.hold.endPosition, 620);
    EXPECT_EQ(state.hold.ticks[0], 520);
    const int32_t afterHit = chart.score;
    // Two frames 21 and 41 px past the start each pass one tick of 100, giving 200.
    Frame(chart, state, rules, Hold(1 | 4, 1), 1, ScrollOnLine(rules, 500, 21));
    Frame(chart, state, rules, Hold(1 | 4, 1), 2, ScrollOnLine(rules, 500, 41));
    EXPECT_EQ(chart.score - afterHit, 200);
    // laneHeld follows the note's lanes R and B only.
    EXPECT_TRUE(state.hold.laneHeld[kLaneR]);
    EXPECT_FALSE(state.hold.laneHeld[kLaneG]);
    // Letting go of B ends it; the ticks scored stay and no penalty is taken.
    Frame(chart, state, rules, Hold(1, 1), 3, ScrollOnLine(rules, 500, 61));
    EXPECT_FALSE(state.hold.active);
    // Holding B again does not restart the ended hold: the score stays at the two ticks.
    Frame(chart, state, rules, Hold(1 | 4, 1), 4, ScrollOnLine(rules, 500, 81));
    EXPECT_EQ(chart.score - afterHit, 200);
    EXPECT_EQ(chart.miss, 0);
    EXPECT_EQ(chart.combo, 1);
}

TEST(Hold, ScoresAtMostFiveTicksOneAFrameAndEndsNearTheEnd) {
    ChartContext chart = MakeChart({{500, 2, 60}, {2000, 2}});
    const JudgeRules rules = MakeRules(chart);
    JudgeState state;
    ResetJudgement(chart, state, 0);
    Frame(chart, state, rules, Hold(2, 1), 0, ScrollOnLine(rules, 500));
    const int32_t afterHit = chart.score;
    // One big jump: every tick is past the line, but only one counts per frame.
    Frame(chart, state, rules, Hold(2, 1), 1, ScrollOnLine(rules, 500, 54));
    EXPECT_EQ(chart.score - afterHit, 100);
    // Five more frames at the same scroll each add one tick, but the total stops at 500: five
    // ticks of 100 across six frames.
    Frame(chart, state, rules, Hold(2, 1), 2, ScrollOnLine(rules, 500, 54));
    Frame(chart, state, rules, Hold(2, 1), 3, ScrollOnLine(rules, 500, 54));
    Frame(chart, state, rules, Hold(2, 1), 4, ScrollOnLine(rules, 500, 54));
    Frame(chart, state, rules, Hold(2, 1), 5, ScrollOnLine(rules, 500, 54));
    Frame(chart, state, rules, Hold(2, 1), 6, ScrollOnLine(rules, 500, 54));
    EXPECT_EQ(chart.score - afterHit, 500);
    // The end within 5 px of the line ends the hold.
    Frame(chart, state, rules, Hold(2, 1), 7, ScrollOnLine(rules, 500, 56));
    EXPECT_FALSE(state.hold.active);
}

TEST(Hold, APoorDoesNotStartAHold) {
    ChartContext chart = MakeChart({{500, 2, 60}, {2000, 2}});
    const JudgeRules rules = MakeRules(chart);
    JudgeState state;
    ResetJudgement(chart, state, 0);
    // 12 px is POOR, which does not start the 60 px hold.
    Frame(chart, state, rules, Hold(2, 1), 0, ScrollOnLine(rules, 500, 12));
    EXPECT_EQ(chart.poor, 1);
    EXPECT_FALSE(state.hold.active);
}

TEST(Reverse, JudgesFallingNotesAndCountsPassedOnesBelowTheLine) {
    ChartContext chart = MakeChart({{-500, 1}, {-800, 1}});
    const JudgeRules rules = MakeRules(chart, true);
    JudgeState state;
    ResetJudgement(chart, state, 0);
    // Reverse judges by the same 6 px GREAT window, with the judge line at y 422.
    Frame(chart, state, rules, Hold(1, 1), 0, ScrollOnLine(rules, -500, 6));
    EXPECT_EQ(chart.great, 1);
    // The second note falls 15 px past the line: a MISS.
    Frame(chart, state, rules, Hold(0, 0), 1, ScrollOnLine(rules, -800, -15));
    // Repeating the frame at the same scroll does not count the passed note again.
    Frame(chart, state, rules, Hold(0, 0), 2, ScrollOnLine(rules, -800, -15));
    EXPECT_EQ(chart.miss, 1);
}

TEST(AutoPlay, NeckAndPickPlayEveryNotePerfectAndHoldToTheEnd) {
    ChartContext chart = MakeChart({{300, 1}, {357, 2 | 4}, {414, kOpen}, {471, 8 | 16, 57}, {528, 1, 0, 1}});
    const JudgeRules rules = MakeRules(chart);
    const AutoModes modes = AutoModesFor(3, 0);
    JudgeState state;
    ResetJudgement(chart, state, 0);
    for (int32_t scroll = 100; scroll < 600; scroll += 2) {
        FieldInput input;
        // The clock is set equal to the scroll, so each 2 px step is also 2 ms.
        const JudgeFrame frame{scroll, scroll, 1};
        ApplyAutoPlay(chart, state, modes, frame, rules, 10, input);
        TakeFieldInput(state, input);
        JudgeFieldFrame(chart, state, frame, rules);
    }
    EXPECT_EQ(chart.perfect, 5);
    EXPECT_EQ(chart.miss, 0);
    // The 57 px hold on the fourth note is held to its end: five ticks.
    EXPECT_EQ(state.hold.ticksScored, 5);
    // The wailing note at 528 gets a wail from the automatic player, which sets lastWailingMs.
    EXPECT_EQ(state.lastWailingMs > 0, true);
}

TEST(AutoPlay, PickOnlyModeMissesChordsWithNothingHeld) {
    ChartContext chart = MakeChart({{300, 1 | 2}, {400, 1 | 2}});
    const JudgeRules rules = MakeRules(chart);
    // Mode 2 picks but holds no lanes, so both R+G chords fail the exact-lanes rule and pass as
    // MISS.
    const AutoModes modes = AutoModesFor(2, 0);
    JudgeState state;
    ResetJudgement(chart, state, 0);
    for (int32_t scroll = 100; scroll < 500; scroll += 2) {
        FieldInput input;
        const JudgeFrame frame{scroll, scroll, 1};
        ApplyAutoPlay(chart, state, modes, frame, rules, 10, input);
        TakeFieldInput(state, input);
        JudgeFieldFrame(chart, state, frame, rules);
    }
    EXPECT_EQ(chart.perfect + chart.great + chart.good + chart.poor, 0);
    EXPECT_EQ(chart.miss, 2);
}

TEST(AutoPlay, ClicksSoundHPixelsBeforeTheLine) {
    ChartContext chart = MakeChart({{300, 1}, {310, 1}, {600, 1}});
    const JudgeRules rules = MakeRules(chart);
    int32_t clickIndex = 0;
    // Note 0 at 2 px above the click line (judge + h = 96): not yet; at 95: click.
    EXPECT_FALSE(AdvanceClick(chart, clickIndex, JudgeFrame{0, 300 - 96, 1}, rules, 10, 0));
    EXPECT_TRUE(AdvanceClick(chart, clickIndex, JudgeFrame{0, 300 - 95, 1}, rules, 10, 0));
    // clickIndex moves past the clicked note.
    EXPECT_EQ(clickIndex, 1);
    // Far past the line: note 1 is skipped without a click; note 2 is not due.
    EXPECT_FALSE(AdvanceClick(chart, clickIndex, JudgeFrame{0, 310 - 95 + 40, 1}, rules, 10, 0));
    // Note 1 is skipped and the index waits at note 2, 600 px on.
    EXPECT_EQ(clickIndex, 2);
}

}  // namespace
