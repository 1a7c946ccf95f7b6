// The delay analysis' search for a group's best combination on a generated chart: six wailings
// about 3 s apart (one group), notes every 0.33 s, early and late perfects on, so every wailing
// has 21 outcomes and the group 21^6 = 85 766 121 combinations. The exhaustive enumeration is the
// reference; the fast search is what the game runs.
#include <benchmark/benchmark.h>

#include <vector>

#include "tools/analysis_rules.h"

namespace {

struct GeneratedGroup {
    std::vector<WailingRecord> records;
    DelayAnalysis analysis;
};

GeneratedGroup SixWailingChart() {
    GeneratedGroup g;
    const int notes = 6 * 9 + 20;
    g.records.resize(notes);
    for (int n = 0; n < notes; ++n) g.records[n].timeSec = 0.33 * n;
    for (int w = 0; w < 6; ++w) g.records[9 * w].wailingFlag = 1;
    g.analysis = BeginDelayAnalysis(g.records, AnalysisSettings{});
    return g;
}

void BM_GroupSearchExhaustive(benchmark::State& state) {
    GeneratedGroup g = SixWailingChart();
    const std::vector<GroupMember> members = MembersOf(g.analysis.entries, g.analysis.groups.at(0));
    for (auto _ : state) benchmark::DoNotOptimize(FindGroupBestExhaustive(members, g.analysis.sums));
    state.counters["combinations"] = static_cast<double>(CombinationCount(members));
    state.counters["options"] = static_cast<double>(members[0].options->size());
}
BENCHMARK(BM_GroupSearchExhaustive)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GroupSearchFast(benchmark::State& state) {
    GeneratedGroup g = SixWailingChart();
    const std::vector<GroupMember> members = MembersOf(g.analysis.entries, g.analysis.groups.at(0));
    for (auto _ : state) benchmark::DoNotOptimize(FindGroupBestFast(members, g.analysis.sums));
    state.counters["combinations"] = static_cast<double>(CombinationCount(members));
}
BENCHMARK(BM_GroupSearchFast)->Unit(benchmark::kMillisecond);

// The whole analysis of that chart with the fast search (values, options, groups, marks, report).
void BM_WholeAnalysisFast(benchmark::State& state) {
    GeneratedGroup g = SixWailingChart();
    for (auto _ : state) {
        std::vector<WailingRecord> records = g.records;
        benchmark::DoNotOptimize(AnalyseDelays(records, AnalysisSettings{}, GroupSearchMethod::kFast));
    }
}
BENCHMARK(BM_WholeAnalysisFast)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
