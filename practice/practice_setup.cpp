// The practice set-up overlay: rows chosen with Up and Down, changed with Left and Right, Enter on
// START plays, Esc goes back to the song select. The controller's stand-ins work as in the other
// menus: R and G for Up and Down, the pick for Left and Right, START and SELECT for Enter and Esc.
#include "practice/practice_setup.h"

#include <algorithm>

#include "kit/key_alias.h"
#include "kit/kit.h"
#include "lang/tr.h"
#include "play/chart_load.h"

PracticeChartView LoadPracticeChartView(const std::string& songFolder, int32_t chartCode) {
    PracticeChartView view;
    // Hi-speed 1.0, no REVERSE: the bar lines' times do not depend on the player's settings.
    view.ok = LoadChartFile(ChartFilePath(songFolder, chartCode), 1, 10, 0, view.chart).ok;
    view.geometry = MakeScrollGeometry(10, false, 0, 0);
    return view;
}

void StepPracticeRow(PracticeSetup& setup, PracticeRow row, int32_t direction, int32_t barCount) {
    const int32_t last = setup.lastBar <= 0 ? barCount : setup.lastBar;
    switch (row) {
        case kRowSpeed: setup.speedPercent = StepPracticeSpeed(setup.speedPercent, direction); break;
        case kRowFirstBar:
            setup.firstBar = std::clamp(setup.firstBar + direction, 1, barCount);
            setup.lastBar = std::max(last, setup.firstBar);
            break;
        case kRowLastBar: setup.lastBar = std::clamp(last + direction, setup.firstBar, barCount); break;
        case kRowLoop: setup.passes = setup.passes == 0 ? 1 : 0; break;
        case kRowCountIn: setup.countIn = !setup.countIn; break;
        default: break;
    }
}

namespace {

// What to press: each keyboard key with its controller stand-in, as the other menus name them.
constexpr const char* kPracticeSetupPrompt = TrMark("↑↓ / R G 項目  ←→ / ピック 変更  Enter / START 開始  Esc / SELECT 戻る");

bool Pressed(int key, bool& wasDown) {
    const bool down = KitKeyDown(key) != 0;
    const bool pressed = down && !wasDown;
    wasDown = down;
    return pressed;
}

void DrawSetup(const PracticeSetup& setup, const PracticeRange& range, int row, const std::string& title, int backdrop) {
    KitClearScreen();
    KitDrawImage(0, 0, backdrop, 0);
    KitSetBlend(kKitBlendAlpha, 210);
    KitDrawBox(120, 110, 520, 380, KitColor(0, 0, 0), 1);
    KitSetBlend(kKitBlendNone, 255);
    KitDrawBox(120, 110, 520, 380, KitColor(255, 200, 80), 0);
    const uint32_t white = KitColor(255, 255, 255), gold = KitColor(255, 210, 90), grey = KitColor(170, 170, 170);
    KitSetFontSize(18);
    KitDrawText(140, 120, "PRACTICE", gold);
    KitSetFontSize(13);
    KitDrawText(250, 124, title.c_str(), white);
    KitSetFontSize(16);
    char values[kPracticeRowCount][64];
    std::snprintf(values[kRowSpeed], 64, "%d%%", setup.speedPercent);
    std::snprintf(values[kRowFirstBar], 64, "%d", range.firstBar);
    std::snprintf(values[kRowLastBar], 64, "%d", range.lastBar);
    std::snprintf(values[kRowLoop], 64, "%s", setup.passes == 0 ? "ON" : "OFF");
    std::snprintf(values[kRowCountIn], 64, "%s", setup.countIn ? "ON" : "OFF");
    values[kRowStart][0] = '\0';
    static const char* const kLabels[kPracticeRowCount] = {"SPEED", "START BAR", "END BAR", "LOOP", "COUNT-IN", "START"};
    for (int r = 0; r < kPracticeRowCount; ++r) {
        const int y = 152 + r * 28;
        if (r == row) KitDrawBox(136, y - 3, 504, y + 21, KitColor(90, 60, 20), 1);
        KitDrawText(150, y, kLabels[r], r == row ? gold : white);
        if (values[r][0] != '\0') KitDrawText(330, y, (r == row ? "< " + std::string(values[r]) + " >" : std::string(values[r])).c_str(), white);
    }
    KitSetFontSize(14);
    KitDrawText(150, 326, (BarRangeText(range) + "   " + RangeTimeText(range)).c_str(), KitColor(120, 220, 255));
    KitSetFontSize(12);
    KitDrawText(150, 354, Tr(kPracticeSetupPrompt), grey);
}

}  // namespace

bool RunPracticeSetup(PracticeChoices& choices, int categoryIndex, int songIndex, int chartCode,
                      const std::string& songFolder, const std::string& titleUtf8, int backdrop) {
    const PracticeChartView view = LoadPracticeChartView(songFolder, chartCode);
    if (!view.ok) return false;
    const int32_t barCount = PracticeBarCount(view.chart);
    const auto key = std::make_tuple(categoryIndex, songIndex, chartCode);
    if (choices.byChart.count(key) == 0) {
        // A chart's first visit: three-quarter speed, the whole chart, looped, with the count-in.
        PracticeSetup first;
        first.speedPercent = 75;
        first.passes = 0;
        choices.byChart[key] = first;
    }
    PracticeSetup& setup = choices.byChart[key];
    setup.firstBar = std::clamp(setup.firstBar, 1, barCount);
    if (setup.lastBar > barCount) setup.lastBar = barCount;
    // The song select keeps R, G and the pick for itself; here they move through the rows.
    const KitKeyAliasScope aliases(kKitAliasAll);
    int row = kRowStart;
    // Keys held when the overlay opens (the one that opened it) do not act until released.
    bool up = true, down = true, left = true, right = true, enter = true, esc = true;
    while (KitPumpMessages() == 0) {
        if (Pressed(KitKey::Esc, esc)) {
            // The song select reads Esc as held: returning while it is still down would leave
            // the song select as well.
            while (KitKeyDown(KitKey::Esc) != 0 && KitPumpMessages() == 0) {
                DrawSetup(setup, MakePracticeRange(view.chart, view.geometry, setup.firstBar, setup.lastBar), row,
                          titleUtf8, backdrop);
                KitPresent();
            }
            return false;
        }
        if (Pressed(KitKey::Up, up)) row = (row + kPracticeRowCount - 1) % kPracticeRowCount;
        if (Pressed(KitKey::Down, down)) row = (row + 1) % kPracticeRowCount;
        if (Pressed(KitKey::Left, left)) StepPracticeRow(setup, static_cast<PracticeRow>(row), -1, barCount);
        if (Pressed(KitKey::Right, right)) StepPracticeRow(setup, static_cast<PracticeRow>(row), 1, barCount);
        if (Pressed(KitKey::Enter, enter)) {
            if (row == kRowStart) {
                choices.chosen = setup;
                return true;
            }
            row = kRowStart;
        }
        const PracticeRange range = MakePracticeRange(view.chart, view.geometry, setup.firstBar, setup.lastBar);
        DrawSetup(setup, range, row, titleUtf8, backdrop);
        KitPresent();
    }
    return false;
}
