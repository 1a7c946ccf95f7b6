// libFuzzer target: a classic chart file of any bytes through the header reader, the classic
// parser with each RANDOM variant, and a play of it judged by the classic rules with picks on every
// frame. Nothing may crash, hang or grow without bound.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "classic/classic_chart.h"
#include "classic/classic_judge.h"
#include "classic/classic_result.h"
#include "play/chart_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int32_t hiSpeed = 1 + data[0] % 100;   // SPEED 0.1 ... 10.0
    const int32_t random = data[1] % 4;
    const bool openPart = (data[1] & 4) != 0;
    const bool reverse = (data[1] & 8) != 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);
    const ChartFileText file = ReadChartFileText(bytes);
    uint32_t seed = static_cast<uint32_t>(size);
    const ClassicRandom draw = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int32_t>((seed >> 16) & 0x7FFF);
    };
    ClassicChart chart;
    const ClassicParseResult parsed =
        ParseClassicChartText(file.chartText, file.bpm > 0 ? file.bpm : 120, hiSpeed, random == 1, draw, chart);
    if (parsed.error != kClassicParseOk) return 0;
    if (random == 2) RedrawClassicKindsSran(chart.kinds, draw);
    if (random == 3) RedrawClassicKindsHran(chart.kinds, openPart, draw);
    for (const int32_t kind : chart.kinds)
        if (kind < 0 || kind >= kClassicKindCount) __builtin_trap();

    // A short play: the notes that fit into a few thousand frames, picked with a changing hand.
    if (reverse) {
        for (int32_t& y : chart.positions) y = -y;
        for (int32_t& y : chart.barLines) y = -y;
    }
    ClassicRules rules;
    rules.geometry = MakeClassicGeometry(hiSpeed, reverse);
    rules.windows = MakeClassicWindows(hiSpeed);
    rules.difficulty = data[0] % 3;
    rules.risky = false;
    ClassicJudgeState state = ResetClassicJudgement(chart.noteCount(), 0);
    ClassicRange notes, bars;
    for (int32_t frame = 0; frame < 3000; ++frame) {
        const int32_t clock = frame * 16;
        const int32_t scroll = ClassicScrollAt(rules.geometry, clock, 100);
        TakeClassicPick(state, frame % 3);
        JudgeClassicPick(chart, state, rules, static_cast<int32_t>(draw() % kClassicKindCount), clock, scroll);
        ScanClassicNotes(chart, state, rules, clock, scroll);
        AdvanceClassicRange(notes, chart.positions, scroll, reverse);
        AdvanceClassicRange(bars, chart.barLines, scroll, reverse);
        if (ClassicLastNoteGone(chart, rules, scroll)) break;
    }
    const ClassicCounts counts{state.counts[0], state.counts[1], state.counts[2], state.counts[3], state.counts[4],
                               state.maxCombo, state.score};
    if (counts.total() > 0) ComputeClassicResult(counts);
    return 0;
}
