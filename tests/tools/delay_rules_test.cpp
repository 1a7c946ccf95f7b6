// Delay calibration rules: the calibration chart, pick offsets at the line in both scroll
// directions, the late window, the click, the automatic pick, long notes, the mean and TIMING.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/delay_rules.h"

namespace {

// Four quarter notes at 120 bpm, 57 pixels apart at S 10: r g b y.
constexpr const char* kFourQuarters = "bpm=120\r\nnote=r4g4b4y4\r\n";

ChartContext Chart(const char* file, int32_t hiSpeedTenths, bool reverse) {
    CalibrationLoad load = ReadCalibrationChart(file, hiSpeedTenths, reverse);
    EXPECT_TRUE(load.ok) << load.message;
    return load.chart;
}

// The scroll at which note 0 (chart position 0) lies pastLinePx beyond the line: above it in
// normal scroll (y = L - d), below it in reverse scroll (y = L + d). Note 0 sits at y = -scroll.
int32_t ScrollWithFirstNotePastLine(const DelayGeometry& g, int32_t pastLinePx) {
    return g.reverse ? -(g.judgeLineY + pastLinePx) : -(g.judgeLineY - pastLinePx);
}

// The moment note 0 lies pastLinePx beyond the line, worked out from the scroll: it meets the line
// after S x 106 / 10 pixels of scroll (normal) or S x 106 / 10 + 4 (reverse, line at 422 against
// the origin's 418), at trunc(11.4 S) pixels a second.
double MomentFirstNotePastLine(int32_t hiSpeedTenths, bool reverse, int32_t pastLinePx) {
    const int32_t toLine = hiSpeedTenths * 106 / 10 + (reverse ? 4 : 0);
    return (toLine + pastLinePx) * 1000.0 / (hiSpeedTenths * 114 / 10);
}

struct PickCase {
    const char* name;
    int32_t hiSpeedTenths;
    int32_t judge;
    int32_t pastLinePx;   // positive: the pick comes after the note crossed the line
    int32_t hitNote;      // -1: no hit
    int32_t offset;       // pixels; recorded as offset x 1000 / pixels a second
};

TEST(DelayRules, PickOffsetsAtTheLineInBothScrollDirections) {
    const PickCase cases[] = {
        {"late 10", 10, 0, 10, 0, 10},
        {"early 10", 10, 0, -10, 0, -10},
        {"early 29 still hits", 10, 0, -29, 0, -29},
        {"early 30 does not hit", 10, 0, -30, -1, 0},
        {"early 40 does not hit", 10, 0, -40, -1, 0},
        {"late by W exactly (14) is a candidate", 10, 0, 14, 0, 14},
        {"late by W + 1 is no candidate", 10, 0, 15, -1, 0},
        {"S 20: W 28", 20, 0, 28, 0, 28},
        {"S 20: W + 1", 20, 0, 29, -1, 0},
        {"JUDGE 50 moves the line", 10, 50, 10, 0, 10},
    };
    for (const bool reverse : {false, true}) {
        for (const PickCase& c : cases) {
            const DelayGeometry g = MakeDelayGeometry(c.hiSpeedTenths, c.judge, reverse ? 1 : 0);
            const ChartContext chart = Chart(kFourQuarters, c.hiSpeedTenths, reverse);
            DelayPhaseState state = StartDelayPhase(chart, g, kPhaseOneNotes);
            const int32_t scroll = ScrollWithFirstNotePastLine(g, c.pastLinePx);
            AdvanceDelayTarget(chart, state, g, scroll);
            TakeDelayPick(state, 1);
            const double pickMs = MomentFirstNotePastLine(c.hiSpeedTenths, reverse, c.pastLinePx);
            const int32_t hit = JudgeDelayPick(chart, state, g, scroll, pickMs, 500, true);
            const std::string what = std::string(c.name) + (reverse ? " (reverse)" : " (normal)");
            EXPECT_EQ(hit, c.hitNote) << what;
            if (c.hitNote >= 0) {
                ASSERT_TRUE(state.offsetsMs[c.hitNote].has_value()) << what;
                EXPECT_NEAR(*state.offsetsMs[c.hitNote], c.offset * 1000.0 / (c.hiSpeedTenths * 114 / 10), 1e-6) << what;
                EXPECT_EQ(state.hitCount, 1) << what;
                EXPECT_EQ(state.lastHitMs[kLaneR], 500) << what;
                EXPECT_EQ(state.lastHitMs[kLaneG], kNoHitMs) << what;
            } else {
                EXPECT_EQ(state.hitCount, 0) << what;
            }
        }
    }
}

TEST(DelayRules, AHeldPickIsJudgedOnceAndAChangeFreesIt) {
    const DelayGeometry g = MakeDelayGeometry(10, 0, 0);
    const ChartContext chart = Chart("bpm=120\r\nnote=l32 rrrr\r\n", 10, false);   // 7 pixels apart
    DelayPhaseState state = StartDelayPhase(chart, g, kPhaseOneNotes);
    const int32_t scroll = ScrollWithFirstNotePastLine(g, 0);
    AdvanceDelayTarget(chart, state, g, scroll);
    TakeDelayPick(state, 1);
    const double pickMs = MomentFirstNotePastLine(10, false, 0);
    EXPECT_EQ(JudgeDelayPick(chart, state, g, scroll, pickMs, 0, true), 0);
    TakeDelayPick(state, 1);
    EXPECT_EQ(JudgeDelayPick(chart, state, g, scroll, pickMs, 0, true), -1) << "a held pick hit twice";
    TakeDelayPick(state, 2);   // from up to down: a new stroke
    EXPECT_EQ(JudgeDelayPick(chart, state, g, scroll, pickMs, 0, true), 1);
    ASSERT_TRUE(state.offsetsMs[1].has_value());
    EXPECT_NEAR(*state.offsetsMs[1], -7 * 1000.0 / 114, 1e-6);
}

// Picks 17, 25 and 33 ms late, each within a whole pixel of scroll of another moment, must give
// their mean, 25 ms, not the mean of whole pixels. The TIMING is the one whose whole-pixel effect
// in play is nearest to the mean: at S 10 TIMING 27..35 move the line 3 px (26.3 ms), 18..26 2 px
// (17.5 ms); at S 15 (5.848 ms a pixel) TIMING 106..114 move it 18 px (105.3 ms), 97..105 16 px
// (93.6 ms); at S 5 (17.544 ms a pixel) TIMING 18..35 move it 1 px.
TEST(DelayRules, TheMeanIsTakenInMillisecondsAndConvertedOnceToTheNearestTiming) {
    const DelayGeometry g = MakeDelayGeometry(10, 0, 0);
    const ChartContext chart = Chart("bpm=120\r\nnote=l4 rrrrrr\r\n", 10, false);   // 57 px apart
    DelayPhaseState state = StartDelayPhase(chart, g, kPhaseOneNotes);
    const int32_t late[] = {17, 25, 33};
    for (int i = 0; i < 3; ++i) {
        const int32_t note = 2 * i;   // every other note is left unhit
        const double lineMs = (57.0 * note + 106) * 1000.0 / 114;
        const double pickMs = lineMs + late[i];
        const int32_t scroll = DelayScrollAt(g, static_cast<int32_t>(pickMs));
        state.target = note;
        state.fretMask = chart.laneMasks[note];
        TakeDelayPick(state, 0);
        TakeDelayPick(state, 1);
        ASSERT_EQ(JudgeDelayPick(chart, state, g, scroll, pickMs, 0, true), note);
        EXPECT_NEAR(*state.offsetsMs[note], late[i], 1e-6);
    }
    EXPECT_FALSE(state.offsetsMs[1].has_value());
    EXPECT_NEAR(MeanDelayOffsetMs(state.offsetsMs), 25.0, 1e-6);
    EXPECT_EQ(TimingFromDelayMean(25.0, 10), 27);

    std::array<std::optional<double>, kPhaseOneNotes> none{};
    EXPECT_EQ(MeanDelayOffsetMs(none), 0.0);
    struct Case {
        double meanMs;
        int32_t hiSpeedTenths;
        int32_t timingMs;
    };
    const Case cases[] = {{0, 10, 0},     {-5, 10, 0},   {4.3, 10, 4},    {4.5, 10, 9},  {25, 10, 27},
                          {100, 10, 100}, {100, 20, 100}, {100, 15, 106}, {25, 5, 25},   {2000, 10, 999}};
    for (const Case& c : cases)
        EXPECT_EQ(TimingFromDelayMean(c.meanMs, c.hiSpeedTenths), c.timingMs) << c.meanMs << " ms at S " << c.hiSpeedTenths;
}

TEST(DelayRules, SoundDelayStepsAndStopsAtItsEnds) {
    struct Case {
        int32_t before;
        bool left, right, shift;
        int32_t after;
    };
    const Case cases[] = {{500, false, true, false, 501}, {500, true, false, false, 499}, {500, false, true, true, 510},
                          {995, false, true, true, 1000}, {1000, false, true, true, 1000}, {1000, false, true, false, 1000},
                          {5, true, false, true, 0},      {0, true, false, false, 0},      {40, false, false, true, 40}};
    for (const Case& c : cases)
        EXPECT_EQ(StepSoundDelay(c.before, c.left, c.right, c.shift), c.after) << c.before;
    int32_t d = 0;
    for (int frame = 0; frame < 150; ++frame) d = StepSoundDelay(d, false, true, true);
    EXPECT_EQ(d, 1000);
}

TEST(DelayRules, CalibrationChartDialect) {
    // A "^" after a wailing mark follows no length: skipped, so g lies one quarter after r.
    ChartContext chart = Chart("bpm=120\r\nnote=r4w^4 g4\r\n", 10, false);
    EXPECT_EQ(chart.notePositions, (std::vector<int32_t>{0, 57}));
    EXPECT_EQ(chart.notes[0].wailingType, 1);
    // Five quarters: one completed bar, the last one, so only bar line 0 shows (+2 below notes).
    chart = Chart("bpm=120\r\nnote=r4g4b4y4p4\r\n", 10, false);
    EXPECT_EQ(chart.barLines, (std::vector<int32_t>{2}));
    EXPECT_EQ(chart.laneMasks, (std::vector<int32_t>{1, 2, 4, 8, 16}));
    // Reverse scroll negates every position once; bar lines still lie 2 pixels below the notes.
    chart = Chart("bpm=120\r\nnote=r4g4b4y4p4\r\n", 10, true);
    EXPECT_EQ(chart.notePositions, (std::vector<int32_t>{0, -57, -114, -171, -228}));
    EXPECT_EQ(chart.barLines, (std::vector<int32_t>{2}));
    // A wailing mark before the first note is ignored.
    chart = Chart("bpm=120\r\nnote=w r4\r\n", 10, false);
    ASSERT_EQ(chart.noteCount(), 1);
    EXPECT_EQ(chart.notes[0].wailingType, 0);
}

TEST(DelayRules, CalibrationChartFailures) {
    struct Case {
        const char* file;
        bool afterPath;
        const char* message;
    };
    const Case cases[] = {
        {"note=r4\r\nbpm=120\r\n", true, "ファイル内にBPMの表記がありません。"},
        {"bpm=0\r\nnote=r4\r\n", true, "ファイル内にBPMの表記がありません。"},
        {"bpm=120\r\nnote=;r4\r\n", true, "ファイル内に譜面データがありません"},
        {"bpm=120\r\n", true, "ファイル内に譜面データがありません"},
        {"bpm=120\r\nnote=z3 r4\r\n", false,
         "Error:データファイルの記述が正常に読み込めませんでした。(z○/○の形になっていません)"},
        {"bpm=120\r\nnote=r4 q0 r4\r\n", false,
         "Error:データファイルの記述が正常に読み込めませんでした。(q○の形になっていません)"},
        {"bpm=120\r\nnote=r4 [r[g]\r\n", false,
         "Error:データファイルの記述が正常に読み込めませんでした。([]の形が正しくありません)"},
        {"bpm=120\r\nnote=r4 [rg\r\n", false,
         "Error:データファイルの記述が正常に読み込めませんでした。([]の形が正しくありません)"},
    };
    for (const Case& c : cases) {
        const CalibrationLoad load = ReadCalibrationChart(c.file, 10, false);
        EXPECT_FALSE(load.ok) << c.file;
        EXPECT_EQ(load.messageAfterPath, c.afterPath) << c.file;
        EXPECT_EQ(load.message, c.message) << c.file;
    }
}

TEST(DelayRules, PhasesEndWithAShortChartAndAfterTheirLastNote) {
    const DelayGeometry g = MakeDelayGeometry(10, 0, 0);
    const ChartContext chart = Chart(kFourQuarters, 10, false);
    const DelayPhaseState one = StartDelayPhase(chart, g, kPhaseOneNotes);
    const DelayPhaseState two = StartDelayPhase(chart, g, kPhaseTwoNotes);
    EXPECT_EQ(one.noteCount, 4);
    EXPECT_EQ(two.noteCount, 4);
    // The last note (171) ends the phase once its y is -14 (W) or less.
    EXPECT_FALSE(DelayPhaseOver(chart, one, g, 171 + 13));
    EXPECT_TRUE(DelayPhaseOver(chart, one, g, 171 + 14));
    const DelayGeometry r = MakeDelayGeometry(10, 0, 1);
    const ChartContext reversed = Chart(kFourQuarters, 10, true);
    const DelayPhaseState rs = StartDelayPhase(reversed, r, kPhaseOneNotes);
    // Reverse: the last note at -171 ends the phase once its y is W + 480 = 494 or more.
    EXPECT_FALSE(DelayPhaseOver(reversed, rs, r, -171 - 493));
    EXPECT_TRUE(DelayPhaseOver(reversed, rs, r, -171 - 494));
    // The target never runs past the phase's last note, even when every note has gone by.
    DelayPhaseState state = StartDelayPhase(chart, g, 2);
    AdvanceDelayTarget(chart, state, g, 1000);
    EXPECT_EQ(state.target, 1);
    // A chart without notes has nothing to play.
    const ChartContext empty = Chart("bpm=120\r\nnote=o4\r\n", 10, false);
    EXPECT_TRUE(DelayPhaseOver(empty, StartDelayPhase(empty, g, kPhaseOneNotes), g, g.startOffsetPx));
}

TEST(DelayRules, GeometryAndScroll) {
    const DelayGeometry n = MakeDelayGeometry(10, 50, 0);
    EXPECT_EQ(n.judgeLineY, 115);
    EXPECT_EQ(n.explosionY, 105);
    EXPECT_EQ(n.lateWindowPx, 14);
    EXPECT_EQ(n.startOffsetPx, -95 - 106 - 20);
    EXPECT_EQ(DelayScrollAt(n, 1000), -221 + 114);
    EXPECT_EQ(DelayScrollAt(n, 10), -221 + 1);   // 114 * 10 / 1000 truncates
    const DelayGeometry r = MakeDelayGeometry(25, 50, 1);
    EXPECT_EQ(r.judgeLineY, 402);
    EXPECT_EQ(r.explosionY, 388);
    EXPECT_EQ(r.lateWindowPx, 35);
    EXPECT_EQ(r.startOffsetPx, 265 + 20 - 418);
    EXPECT_EQ(DelayScrollAt(r, 1000), -133 - 285);
}

TEST(DelayRules, ClickSoundsTheDelayBeforeTheLine) {
    // S 10, d 100 ms: c = 114 * 100 / 1000 + 1 = 12 pixels before the line.
    for (const bool reverse : {false, true}) {
        const DelayGeometry g = MakeDelayGeometry(10, 0, reverse ? 1 : 0);
        const ChartContext chart = Chart(kFourQuarters, 10, reverse);
        DelayPhaseState state = StartDelayPhase(chart, g, kPhaseTwoNotes);
        const int32_t l = g.judgeLineY;
        // Note 0 sits at y = -scroll: 12 pixels short of the line, then 11.
        const int32_t notYet = reverse ? -(l - 12) : -(l + 12);
        const int32_t now = reverse ? -(l - 11) : -(l + 11);
        EXPECT_FALSE(AdvanceDelayClick(chart, state, g, notYet, 100)) << reverse;
        EXPECT_TRUE(AdvanceDelayClick(chart, state, g, now, 100)) << reverse;
        EXPECT_EQ(state.click, 1);
        EXPECT_FALSE(AdvanceDelayClick(chart, state, g, now, 100)) << "clicked twice";
    }
    // A note already beyond L - W + c is skipped without a click.
    const DelayGeometry g = MakeDelayGeometry(10, 0, 0);
    const ChartContext chart = Chart(kFourQuarters, 10, false);
    DelayPhaseState state = StartDelayPhase(chart, g, kPhaseTwoNotes);
    EXPECT_FALSE(AdvanceDelayClick(chart, state, g, -(g.judgeLineY - 14 + 1) + 1, 0));
    EXPECT_EQ(state.click, 1);
}

TEST(DelayRules, AutomaticPickAtTheLineAndWithAuto2) {
    struct Case {
        int32_t autoValue;
        int32_t pastLinePx;
        int32_t hitNote;
    };
    // S 10: AUTO 2 moves the line by S / 10 = 1 pixel.
    const Case cases[] = {{0, 0, -1}, {0, 1, 0}, {2, 0, 0}, {2, -1, -1}, {1, 0, -1}};
    for (const bool reverse : {false, true}) {
        for (const Case& c : cases) {
            const DelayGeometry g = MakeDelayGeometry(10, 0, reverse ? 1 : 0);
            const ChartContext chart = Chart(kFourQuarters, 10, reverse);
            DelayPhaseState state = StartDelayPhase(chart, g, kPhaseTwoNotes);
            const int32_t scroll = ScrollWithFirstNotePastLine(g, c.pastLinePx);
            AdvanceDelayTarget(chart, state, g, scroll);
            TakeAutoDelayPick(chart, state, g, scroll, c.autoValue);
            EXPECT_EQ(JudgeDelayPick(chart, state, g, scroll, 0, 0, false), c.hitNote)
                << "AUTO " << c.autoValue << " at " << c.pastLinePx << (reverse ? " reverse" : "");
            EXPECT_FALSE(state.offsetsMs[0].has_value()) << "phase two recorded an offset";
        }
    }
}

TEST(DelayRules, OpenNoteLightsEveryLaneAndALongNoteHoldsOnlyUntilItsEnd) {
    const DelayGeometry g = MakeDelayGeometry(10, 0, 0);
    ChartContext chart = Chart("bpm=120\r\nnote=k4 r4\r\n", 10, false);
    DelayPhaseState state = StartDelayPhase(chart, g, kPhaseOneNotes);
    int32_t scroll = ScrollWithFirstNotePastLine(g, 0);
    AdvanceDelayTarget(chart, state, g, scroll);
    TakeDelayPick(state, 1);
    EXPECT_EQ(JudgeDelayPick(chart, state, g, scroll, 0, 77, true), 0);
    for (const int32_t ms : state.lastHitMs) EXPECT_EQ(ms, 77);

    // A long R note of a half note (114 px), then G at 114: while the long note is held the field
    // keeps its lanes; once its end has reached the line the target's lanes come back.
    chart = Chart("bpm=120\r\nnote=[r!]2 g4 g4\r\n", 10, false);
    ASSERT_EQ(chart.notes[0].longLength, 114);
    state = StartDelayPhase(chart, g, kPhaseOneNotes);
    scroll = ScrollWithFirstNotePastLine(g, 0);
    AdvanceDelayTarget(chart, state, g, scroll);
    TakeDelayPick(state, 1);
    ASSERT_EQ(JudgeDelayPick(chart, state, g, scroll, 0, 0, true), 0);
    EXPECT_TRUE(state.holding);
    FinishDelayFrame(chart, state, g, scroll);
    AdvanceDelayTarget(chart, state, g, scroll + 100);
    EXPECT_EQ(state.fretMask, 1) << "the long note's lanes are held";
    AdvanceDelayTarget(chart, state, g, scroll + 114);
    EXPECT_FALSE(state.holding);
    EXPECT_EQ(state.fretMask, 2) << "the target's lanes after the long note's end";
    TakeDelayPick(state, 0);
    JudgeDelayPick(chart, state, g, scroll + 114, 0, 0, true);
    TakeDelayPick(state, 1);
    EXPECT_EQ(JudgeDelayPick(chart, state, g, scroll + 114, 0, 0, true), 1);
}

TEST(DelayRules, VisibleRangeStaysWithinThePhase) {
    const DelayGeometry g = MakeDelayGeometry(10, 0, 0);
    const ChartContext chart = Chart("bpm=120\r\nnote=l16 rgbyrgbyrgbyrgby\r\n", 10, false);   // 14.25 px apart
    DelayPhaseState state = StartDelayPhase(chart, g, 3);
    for (int32_t ms = 0; ms < 3000; ms += 16) FinishDelayFrame(chart, state, g, DelayScrollAt(g, ms));
    EXPECT_LE(state.notesVisible.last, 2);
    EXPECT_EQ(state.missScan, 3);
}

}  // namespace
