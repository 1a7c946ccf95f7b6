// Classic judgement and score: the held kind against the note's kind, the windows, the second
// candidate, the combo cap of the score, POOR and MISS, RISKY, the scans and the covers.
#include <gtest/gtest.h>

#include <vector>

#include "classic/classic_judge.h"

namespace {

// SPEED 1.0, normal scroll: judgement line at y 90; windows 5, 8, 11, 14 and 22 pixels.
ClassicRules RulesAt(int32_t difficulty, bool risky = false) {
    ClassicRules rules;
    rules.geometry = MakeClassicGeometry(10, false);
    rules.windows = MakeClassicWindows(10);
    rules.difficulty = difficulty;
    rules.risky = risky;
    return rules;
}

ClassicChart ChartOf(std::vector<int32_t> kinds, std::vector<int32_t> positions) {
    ClassicChart chart;
    chart.kinds = std::move(kinds);
    chart.positions = std::move(positions);
    return chart;
}

// The scroll that puts a note at position p at screen y.
int32_t ScrollFor(int32_t p, int32_t y) { return p - y; }

int32_t Pick(const ClassicChart& chart, ClassicJudgeState& state, const ClassicRules& rules, int32_t held,
             int32_t scroll, int32_t pickState = 1) {
    // Recording the pick state before judging is what lets a repeated state go unjudged, as the
    // once-per-pick test below shows.
    TakeClassicPick(state, pickState);
    // Every pick is judged at clock 1000, which is the value lastJudgeMs reports afterwards. The
    // result is the grade, or -1 when the pick state gives nothing to judge.
    return JudgeClassicPick(chart, state, rules, held, 1000, scroll);
}

TEST(ClassicJudge, GeometryAndWindowsFollowTheHiSpeed) {
    // The expected windows at hi-speed 25 are 0.5, 0.8, 1.1, 1.4 and 2.2 times the hi-speed
    // rounded down, which also matches 5, 8, 11, 14 and 22 at hi-speed 10.
    const ClassicWindows w = MakeClassicWindows(25);
    EXPECT_EQ(w.perfect, 12);
    EXPECT_EQ(w.great, 20);
    EXPECT_EQ(w.good, 27);
    EXPECT_EQ(w.poor, 35);
    EXPECT_EQ(w.missed, 55);
    // Both origins agree with the intro test's formulas: -90 - 10 * 106 / 10 = -196 for normal
    // scroll, and 10 * 106 / 10 - 386 = -280 for REVERSE.
    EXPECT_EQ(MakeClassicGeometry(10, false).scrollOrigin, -196);
    EXPECT_EQ(MakeClassicGeometry(10, true).scrollOrigin, -280);
    EXPECT_EQ(MakeClassicGeometry(10, true).judgeLineY, 387);
    // 114 pixels a second at SPEED 1.0: the note at 0 reaches the line after 106 pixels.
    const ClassicGeometry g = MakeClassicGeometry(10, false);
    // A note's screen y is its position minus the scroll. At clock t the note at 0 is on the line
    // at 90, and one ms earlier it is one pixel lower at 91, so notes rise towards the line in
    // normal scroll.
    const int32_t t = ClassicClockAtJudgeLine(g, 0, 100);
    EXPECT_EQ(0 - ClassicScrollAt(g, t, 100), 90);
    EXPECT_EQ(0 - ClassicScrollAt(g, t - 1, 100), 91);
    const ClassicGeometry r = MakeClassicGeometry(10, true);
    // In REVERSE the line sits at 387, and the note at -57 is brought down to it.
    const int32_t tr = ClassicClockAtJudgeLine(r, -57, 100);
    EXPECT_EQ(-57 - ClassicScrollAt(r, tr, 100), 387);
}

struct PickCase {
    const char* name;
    int32_t noteKind;
    int32_t held;
    int32_t distance;   // note y minus the line
    int32_t grade;      // -1: MISS
};

TEST(ClassicJudge, HeldKindAndDistanceGiveTheGrade) {
    // Taken together, the cases put the edges here: a distance of 4 is PERFECT, 5 GREAT, 8 GOOD,
    // 11 and 14 POOR, and 15 MISS. So the first three windows exclude their edge, while POOR
    // includes 14.
    const PickCase cases[] = {
        {"R+G held on R+G at the line", kClassicRG, ClassicHeldKind(true, true, false), 0, kClassicPerfect},
        {"R+G+B held on R+G", kClassicRG, ClassicHeldKind(true, true, true), 0, kClassicMiss},
        {"nothing held on open", kClassicOpen, ClassicHeldKind(false, false, false), 0, kClassicPerfect},
        {"R held on open", kClassicOpen, ClassicHeldKind(true, false, false), 0, kClassicMiss},
        {"4 early", kClassicB, ClassicHeldKind(false, false, true), 4, kClassicPerfect},
        {"5 late", kClassicB, ClassicHeldKind(false, false, true), -5, kClassicGreat},
        {"8", kClassicG, ClassicHeldKind(false, true, false), 8, kClassicGood},
        {"11", kClassicG, ClassicHeldKind(false, true, false), 11, kClassicPoor},
        {"14", kClassicG, ClassicHeldKind(false, true, false), -14, kClassicPoor},
        {"15", kClassicG, ClassicHeldKind(false, true, false), 15, kClassicMiss},
    };
    for (const PickCase& c : cases) {
        // A single note at 500; ScrollFor places it at 90 plus the case's distance.
        const ClassicChart chart = ChartOf({c.noteKind}, {500});
        ClassicJudgeState state = ResetClassicJudgement(1, 0);
        EXPECT_EQ(Pick(chart, state, RulesAt(0), c.held, ScrollFor(500, 90 + c.distance)), c.grade) << c.name;
        EXPECT_EQ(state.counts[c.grade], 1) << c.name;
        // A MISS leaves the note unhit and the target on it. Any other grade marks it hit and
        // moves the target on to 1.
        EXPECT_EQ(state.hit[0], c.grade == kClassicMiss ? 0 : 1) << c.name;
        EXPECT_EQ(state.target, c.grade == kClassicMiss ? 0 : 1) << c.name;
    }
}

TEST(ClassicJudge, HeldKindTable) {
    EXPECT_EQ(ClassicHeldKind(true, true, true), kClassicRGB);
    EXPECT_EQ(ClassicHeldKind(true, true, false), kClassicRG);
    EXPECT_EQ(ClassicHeldKind(true, false, true), kClassicRB);
    EXPECT_EQ(ClassicHeldKind(false, true, true), kClassicGB);
    EXPECT_EQ(ClassicHeldKind(true, false, false), kClassicR);
    EXPECT_EQ(ClassicHeldKind(false, true, false), kClassicG);
    EXPECT_EQ(ClassicHeldKind(false, false, true), kClassicB);
    EXPECT_EQ(ClassicHeldKind(false, false, false), kClassicOpen);
}

TEST(ClassicJudge, EmptyPickIsAMissThatCostsARiskyLife) {
    // With scroll 0 the note sits at y 1000, far outside every window, so the pick finds no note
    // and is judged a MISS.
    const ClassicChart chart = ChartOf({kClassicR}, {1000});
    ClassicJudgeState state = ResetClassicJudgement(1, 1);
    state.combo = 7;
    EXPECT_EQ(Pick(chart, state, RulesAt(0, true), kClassicR, 0), kClassicMiss);
    EXPECT_EQ(state.counts[kClassicMiss], 1);
    EXPECT_EQ(state.combo, 0);
    EXPECT_EQ(state.maxCombo, 7);
    EXPECT_EQ(state.riskyLeft, 0);
    // The second argument of ResetClassicJudgement sets riskyLeft. This one MISS takes it from 1
    // to 0, and with RISKY on the stage has failed.
    EXPECT_TRUE(ClassicStageFailed(state, true));
    EXPECT_EQ(state.lastKind, kClassicMiss);
    EXPECT_EQ(state.lastJudgeMs, 1000);
    // RISKY off: the miss counts, the allowance stays.
    ClassicJudgeState off = ResetClassicJudgement(1, 0);
    Pick(chart, off, RulesAt(0), kClassicR, 0);
    EXPECT_EQ(off.riskyLeft, 0);
    EXPECT_FALSE(ClassicStageFailed(off, false));
}

TEST(ClassicJudge, OnePickIsJudgedOnceUntilItChanges) {
    // The notes are 2 pixels apart, so whichever one is the target lies inside the PERFECT window.
    // Each new pick takes the next note, and the combo ends at 3.
    const ClassicChart chart = ChartOf({kClassicR, kClassicR, kClassicR}, {500, 502, 504});
    ClassicJudgeState state = ResetClassicJudgement(3, 0);
    const ClassicRules rules = RulesAt(0);
    // The same nonzero state twice is one pick. Going from 1 to 2 counts as a new pick without a
    // release, and 0 is a release that judges nothing.
    EXPECT_EQ(Pick(chart, state, rules, kClassicR, ScrollFor(500, 90), 1), kClassicPerfect);
    EXPECT_EQ(Pick(chart, state, rules, kClassicR, ScrollFor(500, 90), 1), -1) << "held pick";
    EXPECT_EQ(Pick(chart, state, rules, kClassicR, ScrollFor(500, 90), 2), kClassicPerfect) << "up to down";
    EXPECT_EQ(Pick(chart, state, rules, kClassicR, ScrollFor(500, 90), 0), -1) << "released";
    EXPECT_EQ(Pick(chart, state, rules, kClassicR, ScrollFor(500, 90), 2), kClassicPerfect) << "picked again";
    EXPECT_EQ(state.combo, 3);
}

TEST(ClassicJudge, TheNoteAfterTheTargetIsTheSecondCandidate) {
    // The target is a G note the player skipped; the R note after it is hit.
    const ClassicChart chart = ChartOf({kClassicG, kClassicR, kClassicR}, {500, 510, 600});
    ClassicJudgeState state = ResetClassicJudgement(3, 0);
    const ClassicRules rules = RulesAt(0);
    // Note 0 sits at y 80, 10 above the line, and holding R does not match G. The next note, on
    // the line, is judged PERFECT, and the target moves past both notes, leaving note 0 unhit.
    EXPECT_EQ(Pick(chart, state, rules, kClassicR, ScrollFor(510, 90)), kClassicPerfect);
    EXPECT_EQ(state.target, 2);
    EXPECT_EQ(state.hit[0], 0);
    EXPECT_EQ(state.hit[1], 1);
    // Only two candidates: with the target on note 0, note 2 cannot be hit.
    ClassicJudgeState far = ResetClassicJudgement(3, 0);
    // Note 2 is on the line, but the candidates are only note 0 and note 1, which is 90 pixels
    // away, so the pick is a MISS.
    EXPECT_EQ(Pick(chart, far, rules, kClassicR, ScrollFor(600, 90)), kClassicMiss);
}

TEST(ClassicJudge, ScoreStepsByDifficultyUpToTheComboCap) {
    const struct {
        int32_t difficulty;
        int32_t grade;
        int32_t step;
    } steps[] = {{0, 0, 350}, {0, 1, 200}, {0, 2, 50}, {1, 0, 550}, {1, 1, 450},
                 {1, 2, 250}, {2, 0, 700}, {2, 1, 600}, {2, 2, 400}};
    // The combo is 9 before the pick and the hit makes it 10, so the score gains the step times
    // 10. Distances 0, 6 and 9 fall in the PERFECT, GREAT and GOOD windows.
    for (const auto& c : steps) {
        const ClassicChart chart = ChartOf({kClassicR}, {500});
        ClassicJudgeState state = ResetClassicJudgement(1, 0);
        state.combo = 9;
        const int32_t distance[3] = {0, 6, 9};
        EXPECT_EQ(Pick(chart, state, RulesAt(c.difficulty), kClassicR, ScrollFor(500, 90 + distance[c.grade])), c.grade);
        EXPECT_EQ(state.score, int64_t{c.step} * 10) << c.difficulty << " " << c.grade;
    }
    // The 500th PERFECT of a combo at Basic adds 350 x 500, and so does every later one.
    const ClassicChart chart = ChartOf({kClassicR, kClassicR, kClassicR}, {500, 600, 700});
    ClassicJudgeState state = ResetClassicJudgement(3, 0);
    state.combo = 499;
    const ClassicRules rules = RulesAt(0);
    // From combo 499 the hit makes 500, adding 350 x 500 = 175000. The later hits at combos 501
    // and 502 add the same amount, so the multiplier stops at 500. The pick states alternate 1, 2,
    // 1 so that each one is a new pick.
    Pick(chart, state, rules, kClassicR, ScrollFor(500, 90), 1);
    EXPECT_EQ(state.score, 350 * 500);
    Pick(chart, state, rules, kClassicR, ScrollFor(600, 90), 2);
    EXPECT_EQ(state.score, 2 * 350 * 500);
    Pick(chart, state, rules, kClassicR, ScrollFor(700, 90), 1);
    EXPECT_EQ(state.score, 3 * 350 * 500);
    EXPECT_EQ(state.combo, 502);
}

TEST(ClassicJudge, PoorBreaksTheComboAndLeavesNoMissBehind) {
    const ClassicChart chart = ChartOf({kClassicR, kClassicR}, {500, 600});
    ClassicJudgeState state = ResetClassicJudgement(2, 0);
    const ClassicRules rules = RulesAt(1);
    // At difficulty 1, a PERFECT from combo 0 adds 550 x 1.
    Pick(chart, state, rules, kClassicR, ScrollFor(500, 90), 1);
    // A distance of 12 lies past GOOD (11) but within POOR (14). POOR adds no score and resets the
    // combo, but it still marks the note hit.
    EXPECT_EQ(Pick(chart, state, rules, kClassicR, ScrollFor(600, 90 + 12), 2), kClassicPoor);
    EXPECT_EQ(state.combo, 0);
    EXPECT_EQ(state.maxCombo, 1);
    EXPECT_EQ(state.score, 550);
    // Both notes scroll far past the line: the scan finds hit marks only.
    for (int frame = 0; frame < 10; ++frame) EXPECT_FALSE(ScanClassicNotes(chart, state, rules, 5000, 1000));
    EXPECT_EQ(state.counts[kClassicMiss], 0);
    EXPECT_EQ(state.missScan, 2);
}

TEST(ClassicJudge, UnhitNotesArePassedByTheTargetAndCountedByTheScan) {
    const ClassicChart chart = ChartOf({kClassicR, kClassicG}, {500, 520});
    ClassicJudgeState state = ResetClassicJudgement(2, 3);
    const ClassicRules rules = RulesAt(0, true);
    state.combo = 4;
    // Note 0 at 15 pixels past the line: beyond POOR (target moves), not beyond 22 (no miss yet).
    EXPECT_FALSE(ScanClassicNotes(chart, state, rules, 100, ScrollFor(500, 90 - 15)));
    EXPECT_EQ(state.target, 1);
    EXPECT_EQ(state.missScan, 0);
    EXPECT_FALSE(ScanClassicNotes(chart, state, rules, 100, ScrollFor(500, 90 - 22)));
    // 23 pixels past exceeds the MISS window. riskyLeft drops from 3 to 2, the combo of 4 goes
    // into maxCombo, and lastJudgeMs takes the clock 120 given to the scan. Note 1 is at y 87 and
    // not yet past, so missScan stops at 1.
    EXPECT_TRUE(ScanClassicNotes(chart, state, rules, 120, ScrollFor(500, 90 - 23)));
    EXPECT_EQ(state.counts[kClassicMiss], 1);
    EXPECT_EQ(state.riskyLeft, 2);
    EXPECT_EQ(state.maxCombo, 4);
    EXPECT_EQ(state.combo, 0);
    EXPECT_EQ(state.missScan, 1);
    EXPECT_EQ(state.lastJudgeMs, 120);
}

TEST(ClassicJudge, ReversePassesNotesDownwards) {
    ClassicRules rules;
    rules.geometry = MakeClassicGeometry(10, true);
    rules.windows = MakeClassicWindows(10);
    const ClassicChart chart = ChartOf({kClassicR}, {-500});
    ClassicJudgeState state = ResetClassicJudgement(1, 0);
    // The scroll puts the note at y 390, 3 pixels below the line at 387, which is PERFECT.
    EXPECT_EQ(Pick(chart, state, rules, kClassicR, -500 - 387 - 3), kClassicPerfect);
    ClassicJudgeState passed = ResetClassicJudgement(1, 0);
    // y 410 is 23 pixels below the line, so in REVERSE a note is passed downwards.
    EXPECT_TRUE(ScanClassicNotes(chart, passed, rules, 0, -500 - (387 + 23)));
    // The last note counts as gone at y 494 but not at 493, which is 480 + 14.
    EXPECT_TRUE(ClassicLastNoteGone(chart, rules, -500 - (480 + 14)));
    EXPECT_FALSE(ClassicLastNoteGone(chart, rules, -500 - (480 + 13)));
}

TEST(ClassicCovers, HiddenAndSuddenAlphaByScreenY) {
    const struct {
        int32_t y;
        int32_t hidsud;
        bool reverse;
        int32_t alpha;
    } cases[] = {
        {300, 0, false, 255}, {180, 1, false, 0},    {195, 1, false, 127}, {211, 1, false, 255},
        {224, 2, false, 255}, {225, 2, false, 255},  {259, 2, false, 7},   {260, 2, false, -1},
        {100, 3, false, 0},   {215, 3, false, 255},  {300, 3, false, -1},  {265, 1, true, 255},
        {266, 1, true, 255},  {281, 1, true, 127},   {296, 1, true, 0},    {252, 2, true, 255},
        {251, 2, true, 255},  {217, 2, true, 7},     {216, 2, true, -1},   {300, 4, false, -1},
    };
    // -1 means the note is not drawn, and 0 to 255 is its alpha. Cover 1 fades from 0 at 180 to
    // 255 at 211, cover 2 stops drawing at 260 after alpha 7 at 259, and cover 3 shows both
    // effects. REVERSE mirrors both covers, while value 4 draws nothing at 300.
    for (const auto& c : cases)
        EXPECT_EQ(ClassicNoteAlpha(c.y, c.hidsud, c.reverse), c.alpha) << c.y << " " << c.hidsud << " " << c.reverse;
}

TEST(ClassicCovers, JudgementTextFadesInOver40Ms) {
    // For the first 40 ms the brightness is ms x 255 / 40 rounded down: 20 gives 127 and 39 gives
    // 248. It stays at 255 up to 129 ms and is -1 from 130 on, as it is also for a clock measured
    // from kClassicNeverMs.
    EXPECT_EQ(ClassicJudgementBrightness(0), 0);
    EXPECT_EQ(ClassicJudgementBrightness(20), 127);
    EXPECT_EQ(ClassicJudgementBrightness(39), 248);
    EXPECT_EQ(ClassicJudgementBrightness(40), 255);
    EXPECT_EQ(ClassicJudgementBrightness(129), 255);
    EXPECT_EQ(ClassicJudgementBrightness(130), -1);
    EXPECT_EQ(ClassicJudgementBrightness(1000 - kClassicNeverMs), -1);
}

}  // namespace
