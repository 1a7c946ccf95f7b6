// Rules of the classic song select: which songs it lists, which charts exist, the R and G keys and
// the rule that moves the current chart onto one the song has. Plain functions. No SDL here.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "lang/tr.h"

// Levels of one song indexed by ChartCode 0..16; a classic chart exists when its slot is not 0.
using ClassicLevels = std::array<int32_t, 17>;
bool ClassicChartExists(const ClassicLevels& levels, int chartCode);

// The G key: the next existing difficulty of the part ((code + 3) mod 9, else (code + 6) mod 9),
// or the chart itself.
int NextClassicDifficulty(const ClassicLevels& levels, int chartCode);
// The R key: the next part of the difficulty, guitar -> bass -> open -> guitar (existing or not).
int NextClassicPart(int chartCode);
// One application of the fixing rule to a chart that does not exist; an existing chart is kept.
// Two applications always reach an existing chart when the song has one.
int FixClassicChart(const ClassicLevels& levels, int chartCode);

struct ClassicListEntry {
    int categoryIndex = 0;
    int songIndex = 0;
};
// Songs whose level slot 0 is not -1, categories from the last to the first, songs in library order.
// hasClassic[c][s] tells whether song s of category c qualifies.
std::vector<ClassicListEntry> BuildClassicList(const std::vector<std::vector<bool>>& hasClassic);

// What to press, in two lines: each group is "keyboard / controller action", the keyboard's letter
// keys named as keys (the controller's R and G are neck buttons, held with the pick).
constexpr const char* kClassicSelectHint[2] = {
    TrMark("↑↓ / R G 選曲   Enter / START 決定   Esc / SELECT 戻る"),
    TrMark("Rキー / R+ピック パート   Gキー / G+ピック 難易度"),
};

// The list's scroll: 35 pixels a row, moving 5 pixels a drawn frame towards 0.
constexpr int kClassicRowPitch = 35;
constexpr int kClassicScrollStep = 5;

// R and G on the controller: held with the pick they change the part and the difficulty; tapped
// alone (let go without a pick while held) they move the cursor up (R) or down (G), so the neck
// buttons' meaning with the pick wins and the cursor moves only when that meaning was not used.
struct ClassicNeckTap {
    bool rWasDown = false;
    bool gWasDown = false;
    bool picked = false;    // the pick was struck while R or G was held
};
// Returns -1 (cursor up), 1 (down) or 0 for this frame's R, G and pick.
int ClassicNeckTapStep(ClassicNeckTap& tap, bool r, bool g, bool pick);
