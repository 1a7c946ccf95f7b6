// The classic song select (scene 2): a plain list of the songs with classic charts, the part and
// difficulty chosen with the R and G keys, drawn only when something changed.
#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "classic/classic_screens.h"
#include "classic/classic_select_rules.h"
#include "kit/key_alias.h"
#include "kit/kit.h"
#include "lang/tr.h"
#include "kit/text_encoding.h"
#include "menus/bindings_input.h"
#include "menus/song_finder.h"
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
    std::vector<ClassicListEntry> list;   // the rows shown: every classic song, or those the search finds
    int cursor = 0;
    int chartCode = 0;
    std::vector<ClassicListEntry> all;    // every classic song in list order
    std::vector<std::string> searchTexts; // folded search text of each song of `all`
    std::string query;                    // the search in force (UTF-8), empty for none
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

// The finder's keys, read as presses.
enum ClassicFinderKey { kFinderSearch, kFinderPageUp, kFinderPageDown, kFinderHome, kFinderEnd, kFinderRandom,
                        kFinderKeyCount };

struct SelectVisit {
    SelectFonts fonts;
    int scrollOffset = 0;
    bool redraw = true;
    int textInput = -1;                   // the search field while it is open
    bool searchFound = true;              // the text in the field finds some song
    std::string typedBefore;              // the field's text as last applied
    bool waitRelease = false;             // the Enter or Esc that closed the field or a search
    bool finderKeysBefore[kFinderKeyCount] = {};
    int32_t jumpTimeMs = -100000;
    char jumpInitial = 0;
};

constexpr int kClassicSearchMaxBytes = 120;
constexpr int32_t kClassicJumpShownMs = 700;

const SongEntry& EntrySong(const GameRecords& game, const ClassicListEntry& entry) {
    return game.library.categories[entry.categoryIndex].songs[entry.songIndex];
}

ClassicLevels LevelsOf(const SongEntry& song) {
    ClassicLevels levels{};
    std::copy(song.levels.begin(), song.levels.end(), levels.begin());
    return levels;
}

// The shown name of a row: the song's folder name.
std::string FolderNameOf(const GameRecords& game, const ClassicListEntry& entry) {
    return FileNameToUtf8(EntrySong(game, entry).folderName);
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
    const std::string lines[3] = {Tr(kClassicSelectHint[0]), Tr(kClassicSelectHint[1]),
                                  Tr("F3 検索   PgUp/PgDn ページ   Home/End 頭文字   F5 ランダム")};
    KitSetFontSize(12);
    KitSetBlend(kKitBlendAlpha, 170);
    KitDrawBox(0, 432, 346, 480, KitColor(0, 0, 0), 1);
    KitSetBlend(kKitBlendNone, 255);
    for (int i = 0; i < 3; ++i) KitDrawText(8, 434 + 15 * i, lines[i].c_str(), KitColor(235, 235, 245));
}

void DrawClassicFinder(const ClassicSelectState& state, const SelectVisit& visit);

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
    DrawClassicFinder(state, visit);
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

// ---- Search and jump ----

// The songs the query finds, the first current; false (nothing changes) when it finds none.
bool ApplyClassicQuery(ClassicSelectState& state, const std::string& query) {
    const std::vector<std::string> words = SearchWords(query);
    std::vector<ClassicListEntry> rows;
    for (size_t i = 0; i < state.all.size(); ++i) {
        if (HoldsEveryWord(state.searchTexts[i], words)) rows.push_back(state.all[i]);
    }
    if (rows.empty()) return false;
    state.query = query;
    state.list = std::move(rows);
    state.cursor = 0;
    return true;
}

void CloseClassicSearch(SelectVisit& visit) {
    KitActivateTextInput(-1);
    KitFreeTextInput(visit.textInput);
    visit.textInput = -1;
    visit.waitRelease = true;
}

// One frame of the open field: the list follows every change of the text; Enter keeps the search,
// Esc (or Enter on a text that finds nothing) clears it.
void UpdateClassicSearch(ClassicSelectState& state, SelectVisit& visit) {
    const std::string typed = KitGetInputText(visit.textInput);
    if (typed != visit.typedBefore) {
        visit.typedBefore = typed;
        visit.searchFound = ApplyClassicQuery(state, typed);   // "" finds every song
    }
    const bool found = visit.searchFound;
    visit.redraw = true;
    const int inputState = KitTextInputState(visit.textInput);
    if (inputState == 0) return;
    if (inputState == 2 || !found) ApplyClassicQuery(state, "");
    CloseClassicSearch(visit);
}

// The finder's keys: F3 (or Ctrl+F) opens the search, PageUp / PageDown move a page, Home / End jump
// to the previous or next initial of the folder names, F5 picks a random song.
void HandleClassicFinderKeys(ClassicSelectState& state, const GameRecords& game, SelectVisit& visit) {
    const bool ctrl = KitKeyDown(KitKey::LeftCtrl) != 0 || KitKeyDown(0x9D) != 0;
    const bool down[kFinderKeyCount] = {
        KitKeyDown(0x3D) != 0 || (ctrl && KitKeyDown(0x21) != 0), KitKeyDown(KitKey::PageUp) != 0,
        KitKeyDown(KitKey::PageDown) != 0, KitKeyDown(KitKey::Home) != 0, KitKeyDown(KitKey::End) != 0,
        KitKeyDown(0x3F) != 0};
    bool pressed[kFinderKeyCount];
    for (int k = 0; k < kFinderKeyCount; ++k) {
        pressed[k] = down[k] && !visit.finderKeysBefore[k];
        visit.finderKeysBefore[k] = down[k];
    }
    if (pressed[kFinderSearch]) {
        visit.textInput = KitMakeTextInput(kClassicSearchMaxBytes, 1, 0, 0);
        visit.searchFound = true;
        visit.typedBefore = state.query;
        KitSetInputText(visit.textInput, state.query.c_str());
        KitActivateTextInput(visit.textInput);
        KitSetTextInputRect(350, 10, 280, 20);
        visit.redraw = true;
        return;
    }
    const int count = static_cast<int>(state.list.size());
    int row = -1;
    if (pressed[kFinderPageUp]) row = PageRow(state.cursor, -1, count);
    if (pressed[kFinderPageDown]) row = PageRow(state.cursor, 1, count);
    if (pressed[kFinderHome] || pressed[kFinderEnd]) {
        std::vector<char> initials;
        for (const ClassicListEntry& entry : state.list) initials.push_back(InitialOf(FolderNameOf(game, entry)));
        row = JumpToInitial(initials, state.cursor, pressed[kFinderHome] ? -1 : 1);
        visit.jumpInitial = initials[row];
        visit.jumpTimeMs = KitNow();
    }
    static std::mt19937 generator{std::random_device{}()};
    if (pressed[kFinderRandom]) row = RandomRow(state.cursor, count, static_cast<uint32_t>(generator()));
    if (row >= 0) {
        state.cursor = row;
        visit.redraw = true;
    }
}

void DrawClassicFinder(const ClassicSelectState& state, const SelectVisit& visit) {
    const uint32_t blue = KitColor(120, 200, 255);
    KitSetFontSize(12);
    if (visit.textInput != -1) {
        Alpha(225);
        KitDrawBox(350, 10, 630, 30, KitColor(10, 10, 30), 1);
        KitSetBlend(kKitBlendNone, 255);
        KitDrawBox(350, 10, 630, 30, blue, 0);
        const std::string text = "search: " + KitGetInputText(visit.textInput);
        KitDrawText(355, 14, text.c_str(), KitColor(255, 255, 255));
        const int caretX = 355 + KitTextWidth(text.c_str());
        if (KitNow() % 800 < 400) KitDrawBox(caretX, 14, caretX + 1, 27, KitColor(255, 255, 255), 1);
        const std::string count = visit.searchFound ? TrFormat("%zu曲", state.list.size()) : Tr("0曲");
        KitDrawText(625 - KitTextWidth(count.c_str()), 14, count.c_str(),
                    visit.searchFound ? KitColor(180, 180, 200) : KitColor(255, 80, 80));
    } else if (!state.query.empty()) {
        const std::string chip = "search: " + state.query;
        const int width = KitTextWidth(chip.c_str());
        Alpha(200);
        KitDrawBox(626 - width, 10, 634, 28, KitColor(20, 20, 40), 1);
        KitSetBlend(kKitBlendNone, 255);
        KitDrawBox(626 - width, 10, 634, 28, blue, 0);
        KitDrawText(630 - width, 13, chip.c_str(), blue);
    }
    const int32_t sinceJump = KitNow() - visit.jumpTimeMs;
    if (visit.jumpInitial != 0 && sinceJump >= 0 && sinceJump < kClassicJumpShownMs) {
        const char letter[2] = {visit.jumpInitial, 0};
        Alpha(200);
        KitDrawBox(420, 60, 540, 150, KitColor(0, 0, 0), 1);
        KitDrawTextFont(480 - KitTextWidthFont(letter, visit.fonts.difficulty) / 2, 75, letter, KitColor(255, 255, 255),
                        visit.fonts.difficulty);
        KitSetBlend(kKitBlendNone, 255);
    }
}

void ShowNoSongs(const SelectVisit& visit) {
    KitClearScreen();
    KitDrawTextFont(5, 5, Tr("曲データがありません。"), KitColor(255, 255, 255), visit.fonts.list);
    WaitAnyKey();
}

}  // namespace

void RunClassicSongSelect(int& sceneId, PlaySelection& selection, GameRecords& game) {
    ClassicSelectState& state = SelectState();
    SelectVisit visit;
    visit.fonts = MakeFonts();
    if (!state.loaded) {
        state.background = KitLoadImage("img/background.png");
        state.all = ListFromLibrary(game.library);
        for (const ClassicListEntry& entry : state.all) {
            const SongEntry& song = EntrySong(game, entry);
            state.searchTexts.push_back(SongSearchText({FolderNameOf(game, entry), song.title, song.artist}));
        }
        state.list = state.all;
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
        if (visit.waitRelease && KitKeyDown(KitKey::Esc) == 0 && KitKeyDown(KitKey::Enter) == 0) visit.waitRelease = false;
        if (visit.textInput != -1) {
            // The field takes the typing: the list's keys rest meanwhile.
            UpdateClassicSearch(state, visit);
            state.chartCode = FixClassicChart(currentLevels(), state.chartCode);
            DrawSelectFrame(state, game, visit);
            visit.redraw = true;
            KitSetBlend(kKitBlendNone, 255);
            KitPresent();
            continue;
        }
        const int cursorBefore = state.cursor;
        HandleClassicFinderKeys(state, game, visit);
        if (state.cursor != cursorBefore) state.chartCode = FixClassicChart(currentLevels(), state.chartCode);
        // The initial of a jump fades out: drawn every frame until it is gone.
        if (KitNow() - visit.jumpTimeMs <= kClassicJumpShownMs + 50) visit.redraw = true;
        const bool pick = IsFunctionDown(game.bindings, kFuncPickUp) || IsFunctionDown(game.bindings, kFuncPickDown);
        const bool r = IsFunctionDown(game.bindings, kFuncR) != 0;
        const bool g = IsFunctionDown(game.bindings, kFuncG) != 0;
        const int tapStep = ClassicNeckTapStep(tap, r, g, pick);
        const int count = static_cast<int>(state.list.size());   // a search changes it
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
        if (KitKeyDown(KitKey::Esc) && !visit.waitRelease) {
            // Esc with a search in force clears it; without one it leaves.
            if (!state.query.empty()) {
                const ClassicListEntry current = state.list[state.cursor];
                ApplyClassicQuery(state, "");
                for (size_t row = 0; row < state.list.size(); ++row) {
                    if (state.list[row].categoryIndex == current.categoryIndex && state.list[row].songIndex == current.songIndex)
                        state.cursor = static_cast<int>(row);
                }
                visit.waitRelease = true;
                visit.redraw = true;
                continue;
            }
            sceneId = 0;
            break;
        }
        if (KitKeyDown(KitKey::Enter) && !visit.waitRelease) {
            sceneId = 6;
            selection.categoryIndex = state.list[state.cursor].categoryIndex;
            selection.songIndex = state.list[state.cursor].songIndex;
            selection.chartCode = state.chartCode;
            KitDebugPrint("classic PlaySelection %d %d %d", selection.categoryIndex, selection.songIndex,
                          selection.chartCode);
            break;
        }
    }
    if (visit.textInput != -1) CloseClassicSearch(visit);
    FreeFonts(visit.fonts);
}
