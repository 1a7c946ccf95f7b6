// A whole analysis report worked out by hand with early and late perfects on and a longer window
// (OVER_THEORETICAL_SEC 150: O = 0.15 s, W = 1.15 s), in which a late option wins its group and a
// tie between equal totals is decided by the key, not by the order the combinations are met.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/analysis_legends.h"
#include "tools/analysis_rules.h"

namespace {

// Six notes at 0 (wailing), 0.5, 2.0, 4.1 (wailing), 4.2 and 7.3 s. N = 6: fund = 1000000 / 21 =
// 47619, v(n) = 47619 (n + 1) for n < 5 (47619, 95238, 142857, 190476, 238095) and the last note
// 6 x 47619 - 42 x 47619 / 2 + 1000000 = 285715.
//
// Wailing on note 0 (t 0): j3 = 2 (notes within 3 s), k = 3 (within W + 3 = 4.15), l = 1 (within
// 1.15), note 2 (2.0) is past W + O, so base = 1 + 1 + 1 = 3 and 9 options. Breakpoints: combo
// t(1) + p O (0.35, 0.5, 0.65), boost t(3) - 3 = 1.1, then combo t(2) + p O (1.85 ... 2.15):
//   each block p: [0, 0.5 + p O] a 0 b 2 (v1 + v2 + 100 = 238195), [.., 1.1] a 1 b 2 (v2 + 200 =
//   143057), [1.1, 1.15] a 1 b 3 (v2 + v3 + 200 = 333533).
// Wailing on note 3 (t 4.1, 4.1 s after note 0: less than W + 3, so the two form a group): j3 = 4,
// k = 5, l = 4, base 3. Combo t(4) + p O = 4.05, 4.2, 4.35; boost t(5) - 3 = 4.3:
//   early: [4.1, 4.05] a 3 b 4, [4.05, 4.3] a 4 b 4, [4.3, 5.25] a 4 b 5;
//   on time: [4.1, 4.2] a 3 b 4, [4.2, 4.3] a 4 b 4, [4.3, 5.25] a 4 b 5;
//   late: [4.1, 4.3] a 3 b 4, [4.3, 4.35] a 3 b 5 (v4 + v5 + 400 = 524210: note 4 is hit late, so
//   it is still doubled while note 5 already is), [4.35, 5.25] a 4 b 5.
// The best total: note 0 with a 1 b 3 and note 3's late a 3 b 5: bonus 200 + 400, doubled notes
// 2..3 and 4..5: 600 + 333333 + 523810 = 857743. Note 0 reaches it with its early, on-time and
// late last options (2, 5, 8); the odometer meets (2, 7) first with key 1 + 1 + 1 = 3 (early, the
// window starting 1.1 s in, late), but (5, 7) has key 2 and wins.
TEST(AnalysisReport, EarlyAndLatePerfectsWithALongerWindow) {
    for (const GroupSearchMethod method : {GroupSearchMethod::kExhaustive, GroupSearchMethod::kFast}) {
        std::vector<WailingRecord> records(6);
        const double times[6] = {0.0, 0.5, 2.0, 4.1, 4.2, 7.3};
        for (int n = 0; n < 6; ++n) records[n].timeSec = times[n];
        records[0].wailingFlag = 1;
        records[3].wailingFlag = 1;
        AnalysisSettings settings;
        settings.earlyPerfect = true;
        settings.delayPerfect = true;
        settings.delayWailingNotePerfect = true;
        settings.overTheoreticalMs = 150;
        const std::string report = AnalyseDelays(records, settings, method);
        // Note 0's chosen window [1.1, 1.15] keeps its end (it starts after the first second); its
        // shown doubled range ends at note 3 (4 < note 3's a + 1). Note 3's late window [4.3, 4.35]
        // ends after note 4 (4.2), so it keeps its end too.
        const std::string expected =
            std::string("combo = 6 \r\nfund = 47619 \r\nlast_note = 285715 \r\nover_time = 0.150s\r\n") + kGroupLegend +
            "\r\nnum= 1 2 score = 857743\r\n"
            "1  1.100  1.150 3 4  2.000  4.100 (1) (2) \r\n"
            "4  0.200  0.250 5 6  0.100  3.200 (0) (2) 遅\r\n" +
            kIsolatedLegend;
        EXPECT_EQ(report, expected);
        ASSERT_EQ(records[0].options.size(), 9u);
        ASSERT_EQ(records[3].options.size(), 9u);
        for (int k = 0; k < 9; ++k) {
            EXPECT_EQ(records[0].options[k].mark, k == 5 ? 2 : 0) << k;
            EXPECT_EQ(records[3].options[k].mark, k == 7 ? 2 : 0) << k;
        }
        EXPECT_EQ(records[0].options[5].kind, 0);
        EXPECT_EQ(records[3].options[7].kind, 1);
        EXPECT_EQ(records[0].options[5].score, 857743);
        EXPECT_EQ(records[3].options[7].score, 0);
        // Windows that reached past the first second are cut at it: note 0's middle options.
        EXPECT_DOUBLE_EQ(records[0].options[4].latest, 1.0);
        for (int n = 0; n < 6; ++n) EXPECT_EQ(records[n].boostFlag, n >= 2 ? 1 : 0) << n;
    }
}

}  // namespace
