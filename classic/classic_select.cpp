// The classic song select (scene 2): a plain list of the songs with classic charts, the part and
// difficulty chosen with the R and G keys, drawn only when something changed.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "classic/classic_screens.h"
#include "classic/classic_select_rules.h"
#include "kit/key_alias.h"
#include "kit/kit.h"
#include "kit/text_encoding.h"
#include "menus/bindings_input.h"
#include "menus/song_select_draw.h"
#include "menus/song_select_rules.h"
#include "play/play_draw.h"
#include "screens/prompts.h"
#include "screens/waits.h"

namespace {

constexpr int kKeyR = 0x13;
constexpr int kKeyG = 0x22;
constexpr int kRowTextMaxPx = 220;
constexpr int32_t kKeyPauseMs = 150;

// What the classic select keeps for the whole run: the list, the cursor and the chart survive
// visits and plays.
struct ClassicSelectState {
    bool loaded = false;
    int background = -1;
    std::vector<ClassicListEntry> list;
    int cursor = 0;
    int chartCode = 0;
};

ClassicSelectState& SelectState() {
    static ClassicSelectState state;
    return state;
}

struct SelectFonts {
    int list = -1;
    int part = -1;
    int difficulty = -1;
};

struct SelectVisit {
    SelectFonts fonts;
    int scrollOffset = 0;
    bool redraw = true;
};

const SongEntry& EntrySong(const GameRecords& game, const ClassicListEntry& entry) {
    return game.library.categories[entry.categoryIndex].songs[entry.songIndex];
}

ClassicLevels LevelsOf(const SongEntry& song) {
    ClassicLevels levels{};
    std::copy(song.levels.begin(), song.levels.end(), levels.begin());
    return levels;
}

std::vector<ClassicListEntry> ListFromLibrary(const SongLibrary& library) {
    std::vector<std::vector<bool>> hasClassic;
    for (const SongCategory& category : library.categories) {
        std::vector<bool> songs;
        for (const SongEntry& song : category.songs) songs.push_back(HasClassicCharts(song));
        hasClassic.push_back(std::move(songs));
    }
    return BuildClassicList(hasClassic);
}

SelectFonts MakeFonts() {
    return SelectFonts{CreateFontToHandle(nullptr, 20, 30, 2), CreateFontToHandle(nullptr, 17, 30, 2),
                       CreateFontToHandle(nullptr, 56, 30, 2)};
}

void FreeFonts(const SelectFonts& fonts) {
    KitFreeFont(fonts.list);
    KitFreeFont(fonts.part);
    KitFreeFont(fonts.difficulty);
}

void Alpha(int alpha) { KitSetBlend(kKitBlendAlpha, alpha); }

// A row: its black box and the song's folder name, cut to 220 pixels and centred in the box.
void DrawRow(int x1, int y1, int boxAlpha, const SongEntry& song, int font) {
    Alpha(boxAlpha);
    KitDrawBox(x1, y1, x1 + 240, y1 + 30, KitColor(0, 0, 0), 1);
    const std::string cp932 = Utf8ToCp932(FileNameToUtf8(song.folderName));
    const size_t keep =
        CutToWidth(cp932, kRowTextMaxPx, [font](std::string_view t) { return Cp932Width(t, font); });
    const std::string shown = Cp932ToUtf8(cp932.substr(0, keep));
    const int width = KitTextWidthFont(shown.c_str(), font);
    Alpha(200);
    KitDrawTextFont(x1 + (240 - width) / 2, y1 + 6, shown.c_str(), KitColor(255, 255, 255), font);
}

void DrawList(const ClassicSelectState& state, const GameRecords& game, const SelectVisit& visit) {
    const int count = static_cast<int>(state.list.size());
    const int offset = visit.scrollOffset;
    const int s = offset * 30 / kClassicRowPitch;
    const int font = visit.fonts.list;
    DrawRow(350 + std::abs(s), 180 + offset, 200, EntrySong(game, state.list[state.cursor]), font);
    for (int i = 1; i <= 9 && i < count && kClassicRowPitch * i + 145 <= 480; ++i) {
        const int shift = i == 1 && offset < 0 ? s : 0;
        DrawRow(380 + shift, 180 + kClassicRowPitch * i + offset, 200,
                EntrySong(game, state.list[(state.cursor + i) % count]), font);
    }
    for (int i = 0; i <= 6 && i < count && 215 - kClassicRowPitch * i >= 0; ++i) {
        const int shift = i == 0 && offset > 0 ? s : 0;
        DrawRow(380 + shift, 145 - kClassicRowPitch * i + offset, 128,
                EntrySong(game, state.list[((state.cursor - 1 - i) % count + count) % count]), font);
    }
}

// The part names and, for each existing difficulty of the current part, its name and level.
void DrawChartPanel(const ClassicSelectState& state, const GameRecords& game, const SelectVisit& visit) {
    const SongEntry& song = EntrySong(game, state.list[state.cursor]);
    const ClassicLevels levels = LevelsOf(song);
    const int part = state.chartCode % 3;
    const uint32_t grey = KitColor(100, 100, 100);
    Alpha(255);
    KitDrawTextFont(80, 230, "GUITAR", part == 0 ? KitColor(250, 100, 100) : grey, visit.fonts.part);
    KitDrawTextFont(155, 230, "BASS", part == 1 ? KitColor(226, 140, 20) : grey, visit.fonts.part);
    KitDrawTextFont(210, 230, "OPEN", part == 2 ? KitColor(0, 150, 250) : grey, visit.fonts.part);
    static const char* const kNames[3] = {"BSC", "ADV", "EXT"};
    static const char kDigitStyles[3] = {'g', 'y', 'r'};
    const uint32_t colours[3] = {KitColor(0, 255, 0), KitColor(255, 255, 0), KitColor(255, 0, 0)};
    for (int difficulty = 0; difficulty < 3; ++difficulty) {
        const int code = 3 * difficulty + part;
        if (!ClassicChartExists(levels, code)) continue;
        const bool selected = code == state.chartCode;
        Alpha(selected ? 200 : 120);
        KitDrawTextFont(80, 255 + 60 * difficulty, kNames[difficulty], selected ? colours[difficulty] : KitColor(255, 255, 255),
                        visit.fonts.difficulty);
        DrawNumber(250 + 60 * difficulty, levels[code], 200, selected ? kDigitStyles[difficulty] : 'w');
    }
}

// What to press, in two lines under the chart panel (the list fills the right side).
void DrawClassicSelectHint() {
    const std::string lines[2] = {
        std::string(kPromptCursor) + " 選曲   " + kPromptConfirm + " 決定   " + kPromptBack + " 戻る",
        "R パート   G 難易度   (コントローラーは R / G + ピック)"};
    KitSetFontSize(12);
    KitSetBlend(kKitBlendAlpha, 170);
    KitDrawBox(0, 442, 346, 480, KitColor(0, 0, 0), 1);
    KitSetBlend(kKitBlendNone, 255);
    KitDrawText(8, 446, lines[0].c_str(), KitColor(235, 235, 245));
    KitDrawText(8, 463, lines[1].c_str(), KitColor(235, 235, 245));
}

void DrawSelectFrame(const ClassicSelectState& state, const GameRecords& game, const SelectVisit& visit) {
    KitSetBlend(kKitBlendNone, 255);
    KitDrawImage(0, 0, state.background, 0);
    Alpha(50);
    KitDrawBox(0, 0, 640, 480, KitColor(220, 220, 110), 1);
    Alpha(200);
    KitDrawBox(70, 220, 340, 430, KitColor(0, 0, 0), 1);
    DrawList(state, game, visit);
    if (visit.redraw) DrawChartPanel(state, game, visit);
    DrawClassicSelectHint();
}

// Step 4 of a drawn frame: the list comes to rest 5 pixels a frame, drawn once more at rest.
void SettleScroll(SelectVisit& visit) {
    visit.redraw = false;
    if (visit.scrollOffset == kClassicScrollStep || visit.scrollOffset == -kClassicScrollStep) {
        KitWait(50);
        visit.redraw = true;
    }
    if (visit.scrollOffset > 0) visit.scrollOffset -= kClassicScrollStep;
    if (visit.scrollOffset < 0) visit.scrollOffset += kClassicScrollStep;
}

void ShowNoSongs(const SelectVisit& visit) {
    KitClearScreen();
    KitDrawTextFont(5, 5, "曲データがありません。", KitColor(255, 255, 255), visit.fonts.list);
    WaitAnyKey();
}

}  // namespace

void RunClassicSongSelect(int& sceneId, PlaySelection& selection, GameRecords& game) {
    ClassicSelectState& state = SelectState();
    SelectVisit visit;
    visit.fonts = MakeFonts();
    if (!state.loaded) {
        state.background = KitLoadImage("img/background.png");
        state.list = ListFromLibrary(game.library);
        state.loaded = true;
    }
    const int count = static_cast<int>(state.list.size());
    if (count == 0) {
        ShowNoSongs(visit);
        sceneId = 0;
        FreeFonts(visit.fonts);
        return;
    }
    state.cursor = std::clamp(state.cursor, 0, count - 1);
    auto currentLevels = [&]() { return LevelsOf(EntrySong(game, state.list[state.cursor])); };
    state.chartCode = FixClassicChart(currentLevels(), state.chartCode);

    // START and SELECT stand in for Enter and Esc; R and G keep their meaning with the pick.
    const KitKeyAliasScope aliases(kKitAliasConfirm);
    ClassicNeckTap tap{IsFunctionDown(game.bindings, kFuncR) != 0, IsFunctionDown(game.bindings, kFuncG) != 0, true};
    while (KitPumpMessages() == 0) {
        const bool pick = IsFunctionDown(game.bindings, kFuncPickUp) || IsFunctionDown(game.bindings, kFuncPickDown);
        const bool r = IsFunctionDown(game.bindings, kFuncR) != 0;
        const bool g = IsFunctionDown(game.bindings, kFuncG) != 0;
        const int tapStep = ClassicNeckTapStep(tap, r, g, pick);
        if ((KitKeyDown(KitKey::Up) == 1 || tapStep < 0) && visit.scrollOffset == 0) {
            state.cursor = (state.cursor - 1 + count) % count;
            visit.scrollOffset = -kClassicRowPitch;
        }
        if ((KitKeyDown(KitKey::Down) == 1 || tapStep > 0) && visit.scrollOffset == 0) {
            state.cursor = (state.cursor + 1) % count;
            visit.scrollOffset = kClassicRowPitch;
        }
        if (KitKeyDown(kKeyG) || (g && pick)) {
            state.chartCode = NextClassicDifficulty(currentLevels(), state.chartCode);
            visit.redraw = true;
            KitWait(kKeyPauseMs);
        }
        if (KitKeyDown(kKeyR) || (r && pick)) {
            state.chartCode = NextClassicPart(state.chartCode);
            visit.redraw = true;
            KitWait(kKeyPauseMs);
        }
        state.chartCode = FixClassicChart(currentLevels(), state.chartCode);
        if (visit.redraw || visit.scrollOffset != 0) {
            DrawSelectFrame(state, game, visit);
            SettleScroll(visit);
            KitSetBlend(kKitBlendNone, 255);
            KitPresent();
        } else {
            // Nothing changed: the same picture is shown again, which keeps the loop at the
            // display's pace instead of spinning.
            KitPresent();
        }
        if (KitKeyDown(KitKey::Esc)) {
            sceneId = 0;
            break;
        }
        if (KitKeyDown(KitKey::Enter)) {
            sceneId = 6;
            selection.categoryIndex = state.list[state.cursor].categoryIndex;
            selection.songIndex = state.list[state.cursor].songIndex;
            selection.chartCode = state.chartCode;
            KitDebugPrint("classic PlaySelection %d %d %d", selection.categoryIndex, selection.songIndex,
                          selection.chartCode);
            break;
        }
    }
    FreeFonts(visit.fonts);
}
