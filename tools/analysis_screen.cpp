// WriteDelayReport: the analysis steps with the progress screen between the search steps.
#include "tools/analysis_screen.h"

#include <limits>

#include "kit/files.h"
#include "kit/kit.h"
#include "kit/text_encoding.h"
#include "lang/tr.h"

namespace {

// Search progress over all groups; counts and total are filled once before any search, so the
// percentage covers the whole run rather than one group.
struct Progress {
    std::vector<int64_t> counts;  // combinations of every group
    int64_t total = 0;            // their sum, saturating
    int64_t processed = 0;
    // Starts at -1 so the first check, at 0 %, already counts as a change and draws.
    int32_t shownPercent = -1;
    int32_t group = 0;            // from 1
};

// Clamps at the int64 maximum instead of wrapping: with a = max - 5 and b = 10, a exceeds max - b,
// so the result is max.
int64_t SaturatingAdd(int64_t a, int64_t b) {
    return a > std::numeric_limits<int64_t>::max() - b ? std::numeric_limits<int64_t>::max() : a + b;
}

int32_t PercentOf(const Progress& p) {
    // The 128-bit product keeps processed * 100 from overflowing near the top of the range;
    // processed 50 of total 200 gives 25. Callers make sure total is not zero.
    return static_cast<int32_t>(static_cast<__int128>(p.processed) * 100 / p.total);
}

void DrawAnalysisProgress(const Progress& p) {
    const uint32_t white = KitColor(255, 255, 255);
    const uint32_t red = KitColor(255, 0, 0);
    const int groups = static_cast<int>(p.counts.size());
    KitClearScreen();
    KitDrawText(10, 10, TrFormat("処理経過 %d/%d  %d%%", p.group, groups, p.shownPercent).c_str(), white);
    KitDrawText(10, 25, Tr("組み合わせ数"), white);
    // One count line per group, 15 px apart from y 40; with 3 groups they sit at 40, 55 and 70,
    // and the two red lines below go to 15 * 3 + 55 = 100 and 115.
    for (int k = 1; k <= groups; ++k) {
        const std::string count = TrFormat("%d: %lld通り", k, static_cast<long long>(p.counts[k - 1]));
        KitDrawText(10, 40 + 15 * (k - 1), count.c_str(), white);
    }
    const char* const slow = Tr("処理時間が長いなら、EARLY_PERFECTまたはDELAY_PERFECTの項目をOFFにして下さい。");
    const char* const stop = Tr("Escボタン長押しで処理を強制終了します。");
    KitDrawText(TranslatedTextX(20, 320, KitTextWidth(slow)), 15 * groups + 55, slow, red);
    KitDrawText(TranslatedTextX(160, 320, KitTextWidth(stop)), 15 * groups + 70, stop, red);
    KitPresent();
}

// Redraws when the percentage has moved; true when Esc is down at that redraw.
bool ShowProgressAndCheckEsc(Progress& p) {
    if (p.total == 0) return false;
    const int32_t percent = PercentOf(p);
    // Redraws, and so reads Esc, only when the whole percentage grows, not on every search step.
    if (percent <= p.shownPercent) return false;
    p.shownPercent = percent;
    DrawAnalysisProgress(p);
    return KitKeyDown(KitKey::Esc) != 0;
}

enum class SearchEnd { kDone, kStopped };

// One group's search, a step at a time between window pumps and progress redraws. A closed window
// ends it with the starting best (option 0 for every member, total 0).
SearchEnd SearchGroup(const std::vector<GroupMember>& members, const ValueSums& sums, Progress& p, GroupBest& best) {
    // group is 1-based, so counts[group - 1] is this group's combination count.
    const int64_t count = p.counts[p.group - 1];
    const int64_t before = p.processed;
    GroupSearch search(members, sums);
    while (!search.Done()) {
        // A closed window still counts the whole group as processed and returns kDone, so the
        // caller finishes it with the starting best.
        if (KitPumpMessages() != 0) {
            best = StartingGroupBest(members.size());
            p.processed = SaturatingAdd(before, count);
            return SearchEnd::kDone;
        }
        // Progress inside the group grows with the steps; with count 1000 and 3 of 4 steps done,
        // 750 is added to before.
        p.processed = before + static_cast<int64_t>(static_cast<__int128>(count) * search.StepsDone() / search.StepCount());
        if (ShowProgressAndCheckEsc(p)) return SearchEnd::kStopped;
        search.Step();
    }
    best = search.Result();
    p.processed = SaturatingAdd(before, count);
    return SearchEnd::kDone;
}

bool WriteReportFile(const std::string& path, const std::string& reportUtf8) {
    // The UTF-8 report is converted to CP932 before writing; a failed write returns false without
    // the debug line.
    if (!WriteFileAtomic(path, Utf8ToCp932(reportUtf8))) return false;
    KitDebugPrint("export: %s", path.c_str());
    return true;
}

}  // namespace

DelayReportEnd WriteDelayReport(const std::string& path, std::vector<WailingRecord>& records,
                                const AnalysisSettings& settings) {
    DelayAnalysis analysis = BeginDelayAnalysis(records, settings);
    Progress progress;
    for (const WailingGroup& group : analysis.groups) {
        progress.counts.push_back(CombinationCount(MembersOf(analysis.entries, group)));
        progress.total = SaturatingAdd(progress.total, progress.counts.back());
    }
    for (size_t g = 0; g < analysis.groups.size(); ++g) {
        // Set before SearchGroup, which reads it to index counts and to show it on screen.
        progress.group = static_cast<int32_t>(g) + 1;
        GroupBest best;
        if (SearchGroup(MembersOf(analysis.entries, analysis.groups[g]), analysis.sums, progress, best) ==
            SearchEnd::kStopped) {
            // On Esc the analysis is stopped and the partial report is still written; a failed
            // write turns kStopped into kNotWritten.
            StopDelayAnalysis(analysis);
            return WriteReportFile(path, analysis.report) ? DelayReportEnd::kStopped : DelayReportEnd::kNotWritten;
        }
        // Each group is finished as soon as its search ends; wailings outside any group are
        // handled only after all groups.
        FinishGroup(analysis, g, best, records);
    }
    FinishIsolatedWailings(analysis, records);
    return WriteReportFile(path, analysis.report) ? DelayReportEnd::kFinished : DelayReportEnd::kNotWritten;
}
