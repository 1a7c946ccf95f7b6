// Classic song select rules.
#include "classic/classic_select_rules.h"

namespace {

// Same part, the nearest other difficulty first: Basic tries Advanced then Extreme, Advanced tries
// Basic then Extreme, Extreme tries Advanced then Basic.
int NearestDifficulty(const ClassicLevels& levels, int chartCode) {
    static const int kOrder[3][2] = {{1, 2}, {0, 2}, {1, 0}};
    const int part = chartCode % 3;
    // chartCode / 3 picks the row of kOrder, so chartCode must lie in 0..8 here.
    for (const int difficulty : kOrder[chartCode / 3]) {
        const int candidate = 3 * difficulty + part;
        if (ClassicChartExists(levels, candidate)) return candidate;
    }
    // When neither other difficulty exists, the code comes back unchanged.
    return chartCode;
}

bool PartHasOtherChart(const ClassicLevels& levels, int chartCode) {
    // Adding 3 or 6 modulo 9 keeps the part and changes the difficulty: code 4 checks 7 and 1.
    return ClassicChartExists(levels, (chartCode + 3) % 9) || ClassicChartExists(levels, (chartCode + 6) % 9);
}

}  // namespace

bool ClassicChartExists(const ClassicLevels& levels, int chartCode) {
    // Slot 0 set to -1 marks a song with no classic charts, so every code then reads as missing.
    // Codes above 8 never count, although the array has 17 slots.
    return chartCode >= 0 && chartCode < 9 && levels[chartCode] != 0 && levels[0] != -1;
}

int NextClassicDifficulty(const ClassicLevels& levels, int chartCode) {
    if (ClassicChartExists(levels, (chartCode + 3) % 9)) return (chartCode + 3) % 9;
    if (ClassicChartExists(levels, (chartCode + 6) % 9)) return (chartCode + 6) % 9;
    return chartCode;
}

// Example: 2 (open) wraps to 0 and 4 steps to 5, so the difficulty row never changes.
int NextClassicPart(int chartCode) { return (chartCode + 1) % 3 == 0 ? chartCode - 2 : chartCode + 1; }

int FixClassicChart(const ClassicLevels& levels, int chartCode) {
    if (ClassicChartExists(levels, chartCode)) return chartCode;
    if (PartHasOtherChart(levels, chartCode)) return NearestDifficulty(levels, chartCode);
    const int next = NextClassicPart(chartCode);
    if (ClassicChartExists(levels, next)) return next;
    if (PartHasOtherChart(levels, next)) return NearestDifficulty(levels, next);
    // When neither part tried has a chart, the third part comes back unchecked. The caller's next
    // application then finds its chart, if the song has one.
    return NextClassicPart(next);
}

std::vector<ClassicListEntry> BuildClassicList(const std::vector<std::vector<bool>>& hasClassic) {
    std::vector<ClassicListEntry> list;
    for (int c = static_cast<int>(hasClassic.size()) - 1; c >= 0; --c) {
        for (int s = 0; s < static_cast<int>(hasClassic[c].size()); ++s)
            if (hasClassic[c][s]) list.push_back(ClassicListEntry{c, s});
    }
    return list;
}

int ClassicNeckTapStep(ClassicNeckTap& tap, bool r, bool g, bool pick) {
    // The latch stays set until both buttons are up, so releasing R or G after a pick moves no
    // cursor.
    if (pick && (r || g)) tap.picked = true;
    int step = 0;
    if (!tap.picked) {
        if (tap.rWasDown && !r) step = -1;
        else if (tap.gWasDown && !g) step = 1;
    }
    tap.rWasDown = r;
    tap.gWasDown = g;
    if (!r && !g) tap.picked = false;
    return step;
}
