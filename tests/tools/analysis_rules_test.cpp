// The delay analysis: note values, wailing options per setting, groups, marks, one whole report
// worked out by hand, and the fast group search against the exhaustive one on generated charts.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tools/analysis_report.h"
#include "tests/tools/analysis_legends.h"
#include "tools/analysis_rules.h"

namespace {

std::vector<WailingRecord> Records(const std::vector<double>& times, const std::vector<int>& wailingNotes) {
    std::vector<WailingRecord> records(times.size());
    for (size_t n = 0; n < times.size(); ++n) records[n].timeSec = times[n];
    for (const int n : wailingNotes) records[n].wailingFlag = 1;
    return records;
}

AnalysisSettings Perfects(bool early, bool late, bool wailingNoteLate = true, int32_t overMs = 20) {
    AnalysisSettings s;
    s.earlyPerfect = early;
    s.delayPerfect = late;
    s.delayWailingNotePerfect = wailingNoteLate;
    s.overTheoreticalMs = overMs;
    return s;
}

TEST(AnalysisValues, FundAndLastNoteAndTheirSum) {
    EXPECT_EQ(FundOf(100), 264);
    EXPECT_EQ(NoteValues(100).back(), 16600);
    EXPECT_EQ(FundOf(10), 18181);
    EXPECT_EQ(NoteValues(10).back(), 181855);
    EXPECT_EQ(FundOf(0), 0);
    EXPECT_TRUE(NoteValues(0).empty());
    for (const int32_t n : {1, 2, 10, 49, 50, 51, 100, 777, 20000}) {
        const std::vector<int32_t> v = NoteValues(n);
        int64_t sum = 0;
        for (const int32_t x : v) sum += x;
        EXPECT_EQ(sum, 1000000) << n;
    }
    // Notes before the 50th are worth fund x (n + 1), later ones 50 x fund.
    const std::vector<int32_t> v = NoteValues(100);
    EXPECT_EQ(v[0], 264);
    EXPECT_EQ(v[48], 49 * 264);
    EXPECT_EQ(v[49], 50 * 264);
    EXPECT_EQ(v[98], 50 * 264);
}

TEST(AnalysisWindows, WailingWindowLength) {
    EXPECT_DOUBLE_EQ(MakeAnalysisTimes(Perfects(true, true, false, 20)).windowSec, 1.0);
    EXPECT_DOUBLE_EQ(MakeAnalysisTimes(Perfects(true, true, true, 20)).windowSec, 1.02);
    EXPECT_DOUBLE_EQ(MakeAnalysisTimes(Perfects(true, true, true, 20)).overSec, 0.02);
}

// Notes at 0 (wailing), 0.5, 1.03, 2.0, 3.5: base = (k - j3) + (l - i) + 1 = (4 - 3) + (1 - 0) + 1 = 3,
// and note 2 at 1.03 can be hit early (1.03 <= W + O = 1.04) before the window closes.
TEST(AnalysisOptions, CountsAndKindsPerPerfectSetting) {
    const std::vector<WailingRecord> r = Records({0.0, 0.5, 1.03, 2.0, 3.5}, {0});
    const ValueSums sums(NoteValues(5));
    struct Case {
        bool early, late, wailingNoteLate;
        size_t count;
        std::vector<int32_t> kinds;
    };
    const Case cases[] = {
        {true, true, true, 10, {-1, -1, -1, 0, 0, 0, 1, 1, 1, -1}},
        {true, false, true, 7, {-1, -1, -1, 0, 0, 0, -1}},
        {false, true, true, 6, {0, 0, 0, 1, 1, 1}},
        {false, false, true, 3, {0, 0, 0}},
        // W = 1.0: note 2 is past W + O = 1.02, so there is no extra option.
        {true, true, false, 9, {-1, -1, -1, 0, 0, 0, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        const AnalysisSettings s = Perfects(c.early, c.late, c.wailingNoteLate);
        const std::vector<WailingOption> options = BuildWailingOptions(r, 0, sums, s, MakeAnalysisTimes(s));
        ASSERT_EQ(options.size(), c.count) << c.early << c.late << c.wailingNoteLate;
        for (size_t k = 0; k < options.size(); ++k) EXPECT_EQ(options[k].kind, c.kinds[k]) << k;
    }
    const AnalysisSettings s = Perfects(true, true);
    const std::vector<WailingOption> o = BuildWailingOptions(r, 0, sums, s, MakeAnalysisTimes(s));
    // The extra option: from t(l + 1) - O to t + W, note l + 1 in the combo.
    EXPECT_DOUBLE_EQ(o[9].earliest, 1.03 - 0.02);
    EXPECT_DOUBLE_EQ(o[9].latest, 1.02);
    EXPECT_EQ(o[9].comboNote, 2);
    EXPECT_EQ(o[9].boostEnd, 4);
    // On-time block: cut at x = t(4) - 3 = 0.5 (boost; a tie goes to the combo note at 0.5), then at
    // the window's end; the early block's combo cut lies O earlier, at 0.48.
    EXPECT_DOUBLE_EQ(o[3].earliest, 0.0);
    EXPECT_DOUBLE_EQ(o[3].latest, 0.5);
    EXPECT_EQ(o[3].comboNote, 0);
    EXPECT_EQ(o[3].boostEnd, 3);
    EXPECT_DOUBLE_EQ(o[0].latest, 0.48);
    EXPECT_DOUBLE_EQ(o[1].latest, 0.5);
    EXPECT_EQ(o[1].comboNote, 1);
    EXPECT_EQ(o[1].boostEnd, 3);
}

TEST(AnalysisOptions, ComboBonusStopsAt50000) {
    // Notes 10 s apart: every wailing has one outcome, with the notes up to its own judged.
    std::vector<double> times;
    for (int n = 0; n < 600; ++n) times.push_back(10.0 * n);
    const std::vector<WailingRecord> r = Records(times, {});
    const ValueSums sums(NoteValues(600));
    const AnalysisSettings s = Perfects(false, false);
    const struct {
        int32_t note;
        int32_t score;
    } cases[] = {{498, 49900}, {499, 50000}, {550, 50000}, {0, 100}};
    for (const auto& c : cases) {
        const std::vector<WailingOption> o = BuildWailingOptions(r, c.note, sums, s, MakeAnalysisTimes(s));
        ASSERT_EQ(o.size(), 1u);
        EXPECT_EQ(o[0].score, c.score) << c.note;
    }
}

TEST(AnalysisGroups, GroupedOnlyWhenLessThanWPlus3Apart) {
    const AnalysisTimes times = MakeAnalysisTimes(Perfects(true, true, false));  // W = 1.0
    const struct {
        double second;
        bool grouped;
    } cases[] = {{4.0, false}, {3.999, true}, {0.5, true}, {10.0, false}};
    for (const auto& c : cases) {
        std::vector<WailingEntry> entries(2);
        entries[1].timeSec = c.second;
        const std::vector<WailingGroup> groups = FindWailingGroups(entries, times);
        EXPECT_EQ(groups.size(), c.grouped ? 1u : 0u) << c.second;
        EXPECT_EQ(entries[0].grouped, c.grouped);
        EXPECT_EQ(entries[1].grouped, c.grouped);
    }
    // A run of three with a gap after it, then a lone wailing, then a pair.
    std::vector<WailingEntry> entries(6);
    const double t[6] = {0, 2, 4, 20, 40, 42};
    for (int i = 0; i < 6; ++i) entries[i].timeSec = t[i];
    const std::vector<WailingGroup> groups = FindWailingGroups(entries, times);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].members, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(groups[1].members, (std::vector<int32_t>{4, 5}));
    EXPECT_FALSE(entries[3].grouped);
}

WailingOption Option(double earliest, double latest, int32_t a, int32_t b, int32_t kind = 0, int32_t score = 0) {
    WailingOption o;
    o.earliest = earliest;
    o.latest = latest;
    o.comboNote = a;
    o.boostEnd = b;
    o.kind = kind;
    o.score = score;
    return o;
}

// Two wailings on notes 0 and 2 of notes worth 100000, 200000, 300000, 400000 (N = 4): boosts
// 1..3 and 3..3 overlap, and note 3 counts once: 100 + 300 + 900000.
TEST(AnalysisGroups, OverlappingBoostsCountOnceAndShowUnderTheLaterWailing) {
    std::vector<WailingRecord> records = Records({0.0, 0.5, 2.5, 3.2}, {0, 2});
    const ValueSums sums(NoteValues(4));
    std::vector<WailingEntry> entries(2);
    entries[0].note = 0;
    entries[0].number = 1;
    entries[0].options = {Option(0.2, 0.5, 0, 3)};
    entries[1].note = 2;
    entries[1].number = 2;
    entries[1].timeSec = 2.5;
    entries[1].options = {Option(2.5, 3.2, 2, 3)};
    WailingGroup group;
    group.members = {0, 1};
    for (const GroupBest& best : {FindGroupBestExhaustive(MembersOf(entries, group), sums),
                                  FindGroupBestFast(MembersOf(entries, group), sums)})
        EXPECT_EQ(best.total, 900400);
    const GroupBest best = FindGroupBestExhaustive(MembersOf(entries, group), sums);
    ApplyGroupBest(entries, group, best, records);
    const std::string section = DelayReportGroupSection(entries, group, best.total, records);
    // The earlier member's doubled range stops at the later member's combo note (e = 2).
    EXPECT_EQ(section,
              "\r\nnum= 1 2 score = 900400\r\n"
              "1  0.200  0.500 2 3  0.500  2.500 (0) (2) \r\n"
              "3  0.000  0.700 4 4  0.700  0.700 (0) (1) \r\n");
    EXPECT_EQ(records[0].options[0].score, 900400);
    EXPECT_EQ(records[2].options[0].score, 0);
    EXPECT_EQ(records[0].options[0].mark, 2);
    for (int n = 0; n < 4; ++n) EXPECT_EQ(records[n].boostFlag, n >= 1 ? 1 : 0) << n;
}

// With a window longer than the boost a wailing may judge notes past its boost's end (a > b): its
// doubled range is empty, worth nothing rather than a negative sum. Notes are worth 264 x (n + 1).
TEST(AnalysisGroups, RangeEndingBeforeItsComboNoteCountsNothing) {
    const ValueSums sums(NoteValues(100));
    std::vector<WailingEntry> entries(2);
    entries[0].note = 0;
    entries[0].options = {Option(0, 1, 0, 0), Option(1, 2, 2, 1)};
    entries[1].note = 5;
    entries[1].timeSec = 2.0;
    entries[1].options = {Option(2, 3, 5, 6)};
    WailingGroup group;
    group.members = {0, 1};
    // Bonuses 300 + 600 and note 6 doubled.
    for (const GroupBest& best : {FindGroupBestExhaustive(MembersOf(entries, group), sums),
                                  FindGroupBestFast(MembersOf(entries, group), sums)}) {
        EXPECT_EQ(best.total, 300 + 600 + 264 * 7);
        EXPECT_EQ(best.options, (std::vector<int32_t>{1, 0}));
    }
}

TEST(AnalysisMarks, OnTimeFirstThenTheWidestWindow) {
    struct Case {
        std::vector<WailingOption> options;
        std::vector<int32_t> marks;
    };
    const Case cases[] = {
        {{Option(0, 0.5, 0, 1, -1, 10), Option(0, 0.2, 0, 1, 0, 10), Option(0.2, 0.6, 0, 1, 0, 10),
          Option(0.6, 1.0, 0, 1, 0, 5), Option(0, 0.9, 0, 1, 1, 10)},
         {0, 1, 2, 0, 0}},
        {{Option(0, 0.3, 0, 1, -1, 10), Option(0, 0.5, 0, 1, 1, 10), Option(0.5, 1.0, 0, 1, 0, 5)}, {1, 2, 0}},
        // Equal widths: the first one in list order.
        {{Option(0, 0.4, 0, 1, 0, 7), Option(0.4, 0.8, 0, 1, 0, 7)}, {2, 1}},
    };
    for (const Case& c : cases) {
        std::vector<WailingRecord> records = Records({0.0, 0.5, 5.0}, {0});
        WailingEntry entry;
        entry.options = c.options;
        ChooseIsolatedMarks(entry, records);
        ASSERT_EQ(records[0].options.size(), c.marks.size());
        for (size_t k = 0; k < c.marks.size(); ++k) EXPECT_EQ(records[0].options[k].mark, c.marks[k]) << k;
        EXPECT_EQ(records[1].boostFlag, 1);
    }
}


// Worked by hand: notes at 0, 0.5, 2.5, 3.2 worth 100000, 200000, 300000, 400000; W = 1.0, no
// early or late perfects.
// Wailing on note 0 alone: cuts at t(3) - 3 = 0.2 and t(1) = 0.5, so [0, 0.2] a 0 b 2 (500100),
// [0.2, 0.5] a 0 b 3 (900100, chosen), [0.5, 1.0] a 1 b 3 (700200).
TEST(AnalysisReport, IsolatedWailingWholeReport) {
    std::vector<WailingRecord> records = Records({0.0, 0.5, 2.5, 3.2}, {0});
    const std::string report = AnalyseDelays(records, Perfects(false, false, false), GroupSearchMethod::kFast);
    const std::string expected = std::string("combo = 4 \r\nfund = 100000 \r\nlast_note = 400000 \r\nover_time = 0.020s\r\n") +
                                 kGroupLegend + kIsolatedLegend +
                                 "\r\nnum=1 (1)\r\n"
                                 " 0.000  0.200 500100  2 3  0.500  2.500 (0) (2) [0] \r\n"
                                 " 0.200  0.500 900100  2 4  0.500  3.200 (0) (3) [2] \r\n"
                                 " 0.500  1.000 700200  3 4  2.500  3.200 (1) (2) [0] \r\n";
    EXPECT_EQ(report, expected);
    EXPECT_EQ(records[2].value, 300000);
    for (int n = 0; n < 4; ++n) EXPECT_EQ(records[n].boostFlag, n >= 1 ? 1 : 0) << n;
}

// The same chart with a second wailing on note 2 (2.5 s later, inside W + 3): its options are
// [2.5, 3.2] a 2 b 3 and [3.2, 3.5] a 3 b 3. Of the six combinations, note 0's [0.2, 0.5] with
// note 2's [3.2, 3.5] scores most: 100 + 400 + 900000.
TEST(AnalysisReport, GroupWholeReport) {
    for (const GroupSearchMethod method : {GroupSearchMethod::kExhaustive, GroupSearchMethod::kFast}) {
        std::vector<WailingRecord> records = Records({0.0, 0.5, 2.5, 3.2}, {0, 2});
        const std::string report = AnalyseDelays(records, Perfects(false, false, false), method);
        const std::string expected =
            std::string("combo = 4 \r\nfund = 100000 \r\nlast_note = 400000 \r\nover_time = 0.020s\r\n") +
            kGroupLegend +
            "\r\nnum= 1 2 score = 900500\r\n"
            "1  0.200  0.500 2 4  0.500  3.200 (0) (3) \r\n"
            "3  0.700  1.000 5 4 -----  0.700 (1) (0) \r\n" +
            kIsolatedLegend;
        EXPECT_EQ(report, expected);
        // Note 0's first window now reaches to note 1 (0.5); the chosen ones carry the total once.
        EXPECT_DOUBLE_EQ(records[0].options[0].latest, 0.5);
        EXPECT_EQ(records[0].options[1].mark, 2);
        EXPECT_EQ(records[0].options[1].score, 900500);
        EXPECT_EQ(records[2].options[1].mark, 2);
        EXPECT_EQ(records[2].options[1].score, 0);
    }
}

TEST(AnalysisReport, LastNoteWailingAndChartsWithoutWailingsOrNotes) {
    std::vector<WailingRecord> one = Records({0.0}, {0});
    const std::string report = AnalyseDelays(one, Perfects(true, true), GroupSearchMethod::kFast);
    const std::string lastSection = "\r\nnum=1 (1)\r\n 0.000  1.020 100 --LastNote--\r\n";
    ASSERT_GT(report.size(), lastSection.size());
    EXPECT_EQ(report.substr(report.size() - lastSection.size()), lastSection);
    // The on-time option is the chosen one.
    EXPECT_EQ(one[0].options[1].mark, 2);

    std::vector<WailingRecord> none = Records({0.0, 1.0}, {});
    EXPECT_EQ(AnalyseDelays(none, Perfects(true, true), GroupSearchMethod::kFast),
              std::string("combo = 2 \r\nfund = 333333 \r\nlast_note = 666667 \r\nover_time = 0.020s\r\n") +
                  kGroupLegend + kIsolatedLegend);
    std::vector<WailingRecord> empty;
    EXPECT_EQ(AnalyseDelays(empty, Perfects(true, true), GroupSearchMethod::kFast),
              std::string("combo = 0 \r\nfund = 0 \r\nover_time = 0.020s\r\n") + kGroupLegend + kIsolatedLegend);
}

// A long chart with a wailing every 97 notes, the last note one of them: every wailing is
// reported, the last one as "--LastNote--", and every chosen option's boost is flagged.
TEST(AnalysisReport, TwentyThousandNotes) {
    std::vector<double> times;
    for (int n = 0; n < 20000; ++n) times.push_back(n * 0.075);
    std::vector<int> wailings;
    for (int n = 0; n < 19900; n += 97) wailings.push_back(n);
    wailings.push_back(19999);
    std::vector<WailingRecord> records = Records(times, wailings);
    const std::string report = AnalyseDelays(records, AnalysisSettings{}, GroupSearchMethod::kFast);
    EXPECT_NE(report.find("num=" + std::to_string(wailings.size()) + " (20000)\r\n"), std::string::npos);
    EXPECT_EQ(report.substr(report.size() - 14), "--LastNote--\r\n");
    int marked = 0;
    for (const int n : wailings)
        for (const WailingOption& o : records[n].options) marked += o.mark == 2;
    EXPECT_EQ(marked, static_cast<int>(wailings.size()));
}

// Charts on a coarse time grid (so that many combinations tie) with random wailings and settings:
// the fast search must leave the same report, marks, windows and boost flags as the exhaustive one.
TEST(AnalysisSearch, FastSearchMatchesExhaustiveOnGeneratedCharts) {
    std::mt19937 rng(12345);
    int compared = 0;
    int groupsSeen = 0;
    for (int round = 0; round < 600; ++round) {
        const int n = std::uniform_int_distribution<int>(1, 45)(rng);
        std::vector<double> times;
        double t = 0.0;
        const double steps[] = {0.0, 0.125, 0.25, 0.25, 0.5, 0.5, 1.0, 1.5, 3.0};
        for (int i = 0; i < n; ++i) {
            times.push_back(t);
            t += steps[std::uniform_int_distribution<int>(0, 8)(rng)];
        }
        std::vector<int> wailings;
        for (int i = 0; i < n; ++i)
            if (std::uniform_int_distribution<int>(0, 3)(rng) == 0) wailings.push_back(i);
        // A tolerance above 2 s makes windows longer than the boost, where a wailing can judge
        // notes past the end of its own boost.
        const int32_t overs[] = {0, 20, 20, 50, 125, 250, 2500};
        const AnalysisSettings s =
            Perfects(rng() % 2 == 0, rng() % 2 == 0, rng() % 2 == 0, overs[std::uniform_int_distribution<int>(0, 6)(rng)]);
        std::vector<WailingRecord> fast = Records(times, wailings);
        // Keep the exhaustive side small.
        {
            std::vector<WailingRecord> probe = fast;
            DelayAnalysis a = BeginDelayAnalysis(probe, s);
            bool small = true;
            for (const WailingGroup& g : a.groups) small = small && CombinationCount(MembersOf(a.entries, g)) <= 40000;
            if (!small) continue;
            groupsSeen += static_cast<int>(a.groups.size());
        }
        std::vector<WailingRecord> exhaustive = fast;
        const std::string reportFast = AnalyseDelays(fast, s, GroupSearchMethod::kFast);
        const std::string reportExhaustive = AnalyseDelays(exhaustive, s, GroupSearchMethod::kExhaustive);
        ASSERT_EQ(reportFast, reportExhaustive) << "round " << round;
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(fast[i].boostFlag, exhaustive[i].boostFlag) << round << " note " << i;
            ASSERT_EQ(fast[i].options.size(), exhaustive[i].options.size());
            for (size_t k = 0; k < fast[i].options.size(); ++k) {
                const WailingOption& x = fast[i].options[k];
                const WailingOption& y = exhaustive[i].options[k];
                ASSERT_EQ(x.mark, y.mark) << round << " note " << i << " option " << k;
                ASSERT_EQ(x.score, y.score);
                ASSERT_EQ(x.latest, y.latest);
            }
        }
        ++compared;
    }
    EXPECT_GT(compared, 400);
    EXPECT_GT(groupsSeen, 300);
}

}  // namespace
