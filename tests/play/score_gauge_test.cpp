// Score units over whole plays, and the excite gauge with stage failure.
#include <gtest/gtest.h>

#include "play_fixture.h"

namespace {

// The expected units equal 1000000 divided by the sum of the combo weights 1..n, each weight
// capped at 50: the sum is 55 for 10 notes, giving 18181; 1275 for 50, giving 784; and 1275 + 50 x
// 50 = 3775 for 100, giving 264.
TEST(ScoreUnits, PerfectUnitFromTheNoteCount) {
    const struct {
        int32_t n;
        int64_t unit;
    } cases[] = {{10, 18181}, {49, 816}, {50, 784}, {100, 264}, {1000, 20}};
    for (const auto& c : cases) EXPECT_EQ(MakeScoreUnits(c.n).perfectUnit, c.unit) << c.n;
}

// An all-PERFECT play: the final note adds the remainder, whatever the note count.
TEST(ScoreUnits, FinalNoteAddsTheRemainder) {
    for (const int32_t n : {1, 2, 10, 49, 50, 51, 100, 999, 1000, 3000}) {
        SCOPED_TRACE(n);
        ChartContext chart = MakeEvenChart(n, 1 | 2);
        const JudgeRules rules = MakeRules(chart);
        JudgeState state;
        ResetJudgement(chart, state, 0);
        for (int32_t i = 0; i < n; ++i)
            Frame(chart, state, rules, Hold(1 | 2, 1 + i % 2), i, ScrollOnLine(rules, chart.notePositions[i]));
        EXPECT_EQ(chart.perfect, n);
        EXPECT_EQ(chart.combo, n);
        EXPECT_EQ(chart.score, 1000000);
    }
}

TEST(ScoreUnits, GreatAndGoodUnitsAreTruncatedFractions) {
    const ScoreUnits units = MakeScoreUnits(10);
    // 9090 is half of the PERFECT unit 18181 and 3636 a fifth of it, both truncated.
    EXPECT_EQ(units.greatUnit, 9090);
    EXPECT_EQ(units.goodUnit, 3636);
    EXPECT_EQ(MakeScoreUnits(0).finalValue, 0);
}

TEST(Gauge, StepsFromTheNoteCount) {
    const GaugeSteps s400 = MakeGaugeSteps(400);
    // For 400 notes the PERFECT step is 200000 / 400 and GREAT is half of it; the 3-note case
    // below gives 66666 the same way.
    EXPECT_EQ(s400.step[kPerfect], 500);
    EXPECT_EQ(s400.step[kGreat], 250);
    EXPECT_EQ(s400.step[kGood], 0);
    EXPECT_EQ(s400.step[kPoor], -1000);
    EXPECT_EQ(s400.step[kMiss], -2000);
    const GaugeSteps none = MakeGaugeSteps(0);
    EXPECT_EQ(none.step[kMiss], 0);
}

TEST(Gauge, ThirtyFiveMissesEmptyItAndFailTheStage) {
    const GaugeSteps steps = MakeGaugeSteps(400);
    int32_t gauge = kGaugeStart;
    for (int32_t i = 0; i < 34; ++i) gauge = UpdateGauge(gauge, steps, kMiss, i * 17, i * 17, false);
    // 34 misses of 2000 leave 2000, so the start value is 70000, and the 35th miss brings it to 0.
    EXPECT_EQ(gauge, 2000);
    EXPECT_FALSE(StageFailed(false, 0, 0, gauge));
    gauge = UpdateGauge(gauge, steps, kMiss, 999, 999, false);
    EXPECT_EQ(gauge, 0);
    EXPECT_TRUE(StageFailed(false, 0, 0, gauge));
    // STAGEFAILED 1 plays on; an empty gauge never rises again.
    EXPECT_FALSE(StageFailed(false, 0, 1, gauge));
    EXPECT_EQ(UpdateGauge(gauge, steps, kPerfect, 1010, 1010, false), 0);
}

TEST(Gauge, ChangesOnlyOnTheJudgementFrameAndClamps) {
    const GaugeSteps steps3 = MakeGaugeSteps(3);
    EXPECT_EQ(steps3.step[kPerfect], 66666);
    // The last two arguments match, so this is the judgement's own frame; 70000 plus two steps of
    // 66666 passes the maximum and is held at it.
    int32_t gauge = UpdateGauge(kGaugeStart, steps3, kPerfect, 100, 100, false);
    gauge = UpdateGauge(gauge, steps3, kPerfect, 117, 117, false);
    EXPECT_EQ(gauge, kGaugeMax);
    // A later frame without a judgement, or a frozen gauge (AUTO 3, the adjust modes), keeps it.
    EXPECT_EQ(UpdateGauge(50000, steps3, kMiss, 100, 117, false), 50000);
    EXPECT_EQ(UpdateGauge(50000, steps3, kMiss, 117, 117, true), 50000);
}

TEST(Gauge, RiskyLivesEndThePlayOnTheFirstMiss) {
    ChartContext chart = MakeEvenChart(5);
    const JudgeRules rules = MakeRules(chart);
    JudgeState state;
    ResetJudgement(chart, state, 1);
    Frame(chart, state, rules, Hold(1, 1), 0, ScrollOnLine(rules, chart.notePositions[0], 12));
    EXPECT_EQ(chart.poor, 1);
    EXPECT_FALSE(StageFailed(state.livesActive, state.lives, 1, 50000)) << "a POOR costs no life";
    Frame(chart, state, rules, Hold(2, 2), 17, ScrollOnLine(rules, chart.notePositions[1]));
    EXPECT_EQ(chart.miss, 1);
    // With lives active, this one MISS fails the stage even though the gauge still reads 50000 and
    // STAGEFAILED is 1.
    EXPECT_TRUE(StageFailed(state.livesActive, state.lives, 1, 50000));
    ResetJudgement(chart, state, 0);
    EXPECT_FALSE(StageFailed(state.livesActive, state.lives, 1, 50000)) << "RISKY 0 has no lives";
}

}  // namespace
