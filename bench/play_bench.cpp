// The play rules per frame: the automatic player's input, the judgement step, the visible ranges
// and the combo pulse, over a dense chart (sixteenth-note chords at 200 BPM, long notes and
// wailing marks mixed in), played from the first note to the last.
#include <benchmark/benchmark.h>

#include "play/auto_play.h"
#include "play/field_view.h"
#include "play/judge.h"
#include "play/play_clock.h"

namespace {

ChartContext DenseChart(int32_t notes) {
    ChartContext chart;
    // A sixteenth at 200 BPM and hi-speed 1.0: 60 / 200 / 4 * 114 = 8.55 pixels.
    for (int32_t i = 0; i < notes; ++i) {
        NoteRecord note;
        // The mask runs from 1 to 31, so every note has at least one lane. For example, i = 2
        // gives 15, which is lanes 0 to 3. Every 50th note from the tenth is long, and every 97th
        // carries a wailing mark.
        const int32_t mask = 1 + (i * 7) % 31;
        for (int lane = 0; lane < kLaneCount; ++lane) note.lanes[lane] = (mask >> lane) & 1;
        if (i % 50 == 10) note.longLength = 34;
        if (i % 97 == 0) note.wailingType = 1;
        chart.notes.push_back(note);
        chart.notePositions.push_back(static_cast<int32_t>(i * 8.55));
    }
    // Bar lines come every 137 pixels, about sixteen sixteenths (16 x 8.55 = 136.8), and run 400
    // pixels past the last note so bars keep scrolling to the end.
    for (int32_t y = 0; y <= chart.notePositions.back() + 400; y += 137) chart.barLines.push_back(y + 2);
    // One mask per note, filled in the same order, so laneMasks stays parallel to notes.
    for (const NoteRecord& note : chart.notes) chart.laneMasks.push_back(LaneMaskOf(note));
    return chart;
}

void BM_PlayRulesFrame(benchmark::State& bench) {
    const ChartContext source = DenseChart(static_cast<int32_t>(bench.range(0)));
    const ScrollGeometry g = MakeScrollGeometry(10, false, 0, 10);
    JudgeRules rules;
    rules.judgeLineY = g.judgeLineY;
    rules.windows = MakeJudgeWindows(10);
    rules.units = MakeScoreUnits(source.noteCount());
    const AutoModes modes = AutoModesFor(3, 0);
    // The clock at which the last note reaches the judge line, plus 500 ms so its judgement can
    // finish before the pass ends.
    const int32_t endClock = ClockNoteAtJudgeLine(g, source.notePositions.back(), 100) + 500;
    int64_t frames = 0;
    for (auto _ : bench) {
        // Each pass copies the untouched chart and resets the judgement outside the timing, so
        // only the frames are measured.
        bench.PauseTiming();
        ChartContext chart = source;
        JudgeState state;
        ResetJudgement(chart, state, 0);
        VisibleRange notes = StartVisibleRange(chart.notePositions, g.scrollOrigin, false);
        VisibleRange bars = StartVisibleRange(chart.barLines, g.scrollOrigin, false);
        ComboPulse pulse;
        bench.ResumeTiming();
        // 16 ms steps, about 60 frames a second.
        for (int32_t clock = 0; clock < endClock; clock += 16) {
            const JudgeFrame frame{clock, ScrollAt(g, clock, 100), 1};
            FieldInput input;
            // Per frame, the automatic player fills the input, the input is taken, the frame is
            // judged, and then the note and bar ranges follow the scroll.
            ApplyAutoPlay(chart, state, modes, frame, rules, 10, input);
            TakeFieldInput(state, input);
            JudgeFieldFrame(chart, state, frame, rules);
            AdvanceVisibleRange(notes, chart.notePositions, frame.scrollPx, false, false);
            AdvanceVisibleRange(bars, chart.barLines, frame.scrollPx, false, true);
            benchmark::DoNotOptimize(StepComboPulse(pulse, chart.barLines, frame.scrollPx, false, 89));
            ++frames;
        }
        benchmark::DoNotOptimize(chart.score);
    }
    // The inverted rate of the frame count reports seconds per frame.
    bench.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate |
                                                                                 benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlayRulesFrame)->Arg(400)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
