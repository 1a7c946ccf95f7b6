// Song select: entry, the frame loop with its input, chart choice and preview, leaving to the
// title and starting play.
#include "menus/song_select.h"

#include <algorithm>

#include "kit/files.h"
#include "kit/key_alias.h"
#include "kit/kit.h"
#include "kit/text_encoding.h"
#include "menus/bindings_input.h"
#include "menus/menu_keys.h"
#include "menus/option_screen.h"
#include "menus/song_info_editor.h"
#include "menus/song_select_draw.h"
#include "screens/waits.h"

namespace {

constexpr int32_t kOpeningMs = 1200;
constexpr int32_t kExitMs = 800;
constexpr int32_t kDecideMs = 1500;

void LoadSelectImages(SongSelectImages& im) {
    im.background = KitLoadImage("img/select_bg.png");
    im.rowBar = KitLoadImage("img/select.png");
    im.rowLight = KitLoadImage("img/selectlight.png");
    im.guitarTab = KitLoadImage("img/GuitarLv.png");
    im.bassTab = KitLoadImage("img/BassLv.png");
    static const char* const kPanels[4] = {"img/BscLv.png", "img/RegLv.png", "img/ExpLv.png", "img/MstLv.png"};
    for (int d = 0; d < 4; ++d) KitLoadImageCells(kPanels[d], 3, 1, 3, 145, 55, im.panels[d]);
    im.scrollFrame = KitLoadImage("img/select_bar_waku.png");
    im.scrollMarker = KitLoadImage("img/select_bar.png");
    im.radar = KitLoadImage("img/radar.png");
    KitLoadImageCells("img/edit.png", 2, 1, 2, 70, 10, im.editButton);
    KitLoadImageCells("img/option.png", 2, 1, 2, 85, 10, im.optionButton);
    KitLoadImageCells("img/Help.png", 2, 1, 2, 85, 10, im.helpButton);
    im.fullMark = KitLoadImage("img/Full.png");
    im.excMark = KitLoadImage("img/Exc.png");
    im.decideDisc = KitLoadImage("img/MusicDecide.png");
    im.decideTitle = KitLoadImage("img/MusicDecideTitle.png");
    im.decideLevelPlate[0] = KitLoadImage("img/DecideGMusicLv.png");
    im.decideLevelPlate[1] = KitLoadImage("img/DecideBMusicLv.png");
    KitLoadImageCells("img/DecideLv.png", 4, 1, 4, 88, 50, im.decideDifficulty);
    KitLoadImageCells("img/DecideNum.png", 12, 12, 1, 16, 28, im.decideDigits);
    KitLoadImageCells("img/DecideNumS.png", 12, 12, 1, 7, 12, im.decideSmallDigits);
    KitLoadImageCells("img/numsmall.png", 13, 13, 1, 10, 20, im.levelDigits);
    KitLoadImageCells("img/numsmallskill.png", 13, 13, 1, 5, 10, im.rateDigits);
    im.decideSound = LoadSoundMemBase("sound/decide.mp3", 3, -1);
    KitSetSoundVolume(im.decideSound, 60);
}

void CreateFonts(SongSelectFonts& fonts) {
    fonts.list = CreateFontToHandle("HGSｺﾞｼｯｸM", 16, 9, 3);
    fonts.title = CreateFontToHandle("しねきゃぷしょん", 35, 9, 3);
    fonts.decideTitle = CreateFontToHandle("HG創英角ｺﾞｼｯｸUB", 20, 9, 3);
    fonts.small = CreateFontToHandle("HGSｺﾞｼｯｸM", 13, 9, 3);
    KitSetFontFace("HG創英角ｺﾞｼｯｸUB");
    KitSetFontType(2);
    KitSetFontThickness(9);
    KitSetFontSize(10);
}

void DeleteFonts(SongSelectFonts& fonts) {
    for (int* font : {&fonts.list, &fonts.title, &fonts.decideTitle, &fonts.small}) {
        KitFreeFont(*font);
        *font = -1;
    }
}

std::vector<SelectEntry> BuildLibraryOrder(const SongLibrary& library) {
    std::vector<std::vector<SelectSource>> sources(library.categories.size());
    for (size_t c = 0; c < library.categories.size(); ++c) {
        const auto& songs = library.categories[c].songs;
        for (size_t s = 0; s < songs.size(); ++s) {
            sources[c].push_back({static_cast<int>(c), static_cast<int>(s), HasFiveButtonCharts(songs[s])});
        }
    }
    return BuildSelectListInLibraryOrder(sources);
}

void BuildList(SongSelectState& state, const SongLibrary& library) {
    state.list = BuildLibraryOrder(library);
    if (state.SortOrder == 1) {
        SortSelectListByTitleBytes(state.list, [&library](const SelectEntry& e) {
            return Utf8ToCp932(library.categories[e.categoryIndex].songs[e.songIndex].title);
        });
    }
}

bool SelectKeyDown(SongSelectKey key) { return MenuKeyDown(kSongSelectKeys[key]); }

void ReadSelectInput(SongSelectState& state, const Bindings& bindings) {
    state.previousInput = state.input;
    SelectInput& in = state.input;
    in.up = SelectKeyDown(kSelectPreviousSong);
    in.down = SelectKeyDown(kSelectNextSong);
    in.right = SelectKeyDown(kSelectNextOrder);
    in.left = SelectKeyDown(kSelectPreviousOrder);
    in.keyB = SelectKeyDown(kSelectNextDifficulty);
    in.keyY = SelectKeyDown(kSelectSwitchPart);
    in.keyP = SelectKeyDown(kSelectOptions);
    in.funcR = IsFunctionDown(bindings, kFuncR) != 0;
    in.funcG = IsFunctionDown(bindings, kFuncG) != 0;
    in.funcB = IsFunctionDown(bindings, kFuncB) != 0;
    in.funcY = IsFunctionDown(bindings, kFuncY) != 0;
    in.funcP = IsFunctionDown(bindings, kFuncP) != 0;
    in.pick = IsFunctionDown(bindings, kFuncPickUp) != 0 ? 2 : IsFunctionDown(bindings, kFuncPickDown) != 0 ? 1 : 0;
    KitMousePos(&state.mouseX, &state.mouseY);
}

bool Pressed(bool now, bool before) { return now && !before; }

const ChartLevels& CurrentLevels(const SongSelectState& state, const GameRecords& game) {
    return CurrentSong(state, game).levels;
}

void ChangeSortOrder(SongSelectState& state, const GameRecords& game) {
    KitWait(300);
    const int32_t nowMs = KitNow();
    state.SortOrder = (state.SortOrder + 1) % 2;
    BuildList(state, game.library);
    state.cursor = 0;
    state.currentChart = FollowPreferredChart(CurrentLevels(state, game), state.currentChart);
    state.motion.moveTimeMs = nowMs;
    state.motion.zoomTimeMs = nowMs;
    state.motion.scrollOffset = 0;
    state.motion.atRest = true;
    state.titleSkipBytes = 0;
}

void StopPreview(SongSelectState& state) {
    if (state.previewLoaded) KitStopSound(state.preview);
    state.previewLoaded = false;
}

std::string SongFolderPath(const GameRecords& game, const SelectEntry& entry) {
    const SongCategory& category = game.library.categories[entry.categoryIndex];
    return "data/" + category.folderName + "/" + category.songs[entry.songIndex].folderName + "/";
}

void UpdatePreview(SongSelectState& state, const GameRecords& game, int32_t nowMs) {
    const int32_t rest = nowMs - state.motion.moveTimeMs;
    if (rest <= kPreviewRestMs) {
        StopPreview(state);
        return;
    }
    if (!state.previewLoaded) {
        KitFreeSound(state.preview);
        state.preview = -1;
        const std::string folder = SongFolderPath(game, state.list[state.cursor]);
        for (const char* name : {"music/main.wav", "music/main.mp3", "music/main.ogg"}) {
            state.preview = LoadSoundMemBase(ResolvePath(folder + name).c_str(), 3, -1);
            if (state.preview != -1) break;
        }
        if (state.preview != -1) {
            KitSetSoundPosition(state.preview, kPreviewStartMs);
            KitSetSoundVolume(state.preview, 0);
            KitPlaySound(state.preview, kKitPlayLoop, 0);
        }
        state.previewLoadTimeMs = nowMs;
        state.previewLoaded = true;
    }
    KitSetSoundVolume(state.preview, PreviewVolume(nowMs - state.previewLoadTimeMs));
}

void UpdateMarquee(SongSelectState& state, const GameRecords& game, bool moveHeld, int32_t nowMs) {
    if (moveHeld) {
        state.titleSkipBytes = 0;
        return;
    }
    const std::string cp932 = Utf8ToCp932(CurrentSong(state, game).title);
    const int font = state.fonts.list;
    state.titleSkipBytes = MarqueeSkipBytes(cp932, state.titleSkipBytes, nowMs - state.motion.moveTimeMs, 230,
                                            [font](std::string_view t) { return Cp932Width(t, font); });
}

void RunOpening(SongSelectState& state, const GameRecords& game) {
    while (KitPumpMessages() == 0) {
        const int32_t t = KitNow() - state.startTimeMs;
        if (t >= kOpeningMs) break;
        DrawSongSelectFrame(state, game, OpeningSlide(t), KitNow());
        DrawTopBar(state);
        KitPresent();
    }
}

void RunExit(SongSelectState& state, const GameRecords& game) {
    const int32_t start = KitNow();
    while (KitPumpMessages() == 0) {
        const int32_t t = KitNow() - start;
        if (t >= kExitMs) break;
        DrawSongSelectFrame(state, game, ExitSlide(t), KitNow());
        KitPresent();
    }
}

void LoadSongPicture(GameRecords& game, const std::string& folder) {
    KitFreeImage(game.SongPicture);
    game.SongPicture = -1;
    for (const char* name : {"img/main.png", "img/main.jpg", "img/main.gif"}) {
        const std::string path = folder + name;
        if (PathExists(ResolvePath(path))) game.SongPicture = KitLoadImage(ResolvePath(path).c_str());
        if (game.SongPicture != -1) break;
    }
    game.SongPictureMissing = game.SongPicture == -1;
    if (game.SongPictureMissing) game.SongPicture = KitLoadImage("img/NoImg.png");
}

// Returns false when the window was closed during the animation.
bool StartPlay(SongSelectState& state, int& sceneId, PlaySelection& selection, GameRecords& game) {
    const SelectEntry& entry = state.list[state.cursor];
    sceneId = 7;
    selection.categoryIndex = entry.categoryIndex;
    selection.songIndex = entry.songIndex;
    selection.chartCode = state.currentChart;
    KitDebugPrint("PlaySelection %d %d %d", selection.categoryIndex, selection.songIndex, selection.chartCode);
    KitPlaySound(state.images.decideSound, kKitPlayBackground);
    LoadSongPicture(game, SongFolderPath(game, entry));
    StopPreview(state);
    const int32_t start = KitNow();
    while (KitPumpMessages() == 0) {
        const int32_t t = KitNow() - start;
        DrawDecideFrame(state, game, std::min(t, kDecideMs), KitNow());
        if (t >= kDecideMs) {
            KitGrabScreen(0, 0, 640, 480, game.ScreenSnapshot);
            KitPresent();
            return true;
        }
        KitPresent();
    }
    return false;
}

// The practice set-up over the select (T, or the PRACTICE button); true when a practice starts.
bool OpenPractice(SongSelectState& state, int& sceneId, PlaySelection& selection, GameRecords& game) {
    const SelectEntry& entry = state.list[state.cursor];
    const std::string& title = game.library.categories[entry.categoryIndex].songs[entry.songIndex].title;
    KitGrabScreen(0, 0, 640, 480, game.ScreenSnapshot);
    if (!RunPracticeSetup(state.practice, entry.categoryIndex, entry.songIndex, state.currentChart,
                          SongFolderPath(game, entry), title, game.ScreenSnapshot))
        return false;
    sceneId = 8;
    selection.categoryIndex = entry.categoryIndex;
    selection.songIndex = entry.songIndex;
    selection.chartCode = state.currentChart;
    const PracticeSetup& chosen = state.practice.chosen;
    KitDebugPrint("PracticeSelection %d %d %d speed %d bars %d-%d passes %d count-in %d", selection.categoryIndex,
                  selection.songIndex, selection.chartCode, chosen.speedPercent, chosen.firstBar, chosen.lastBar,
                  chosen.passes, chosen.countIn ? 1 : 0);
    KitPlaySound(state.images.decideSound, kKitPlayBackground);
    LoadSongPicture(game, SongFolderPath(game, entry));
    StopPreview(state);
    return true;
}

void MoveSounds(const SharedSounds& sounds, bool longSound) {
    KitStopSound(sounds.SoundAff);
    KitStopSound(sounds.SoundAffLong);
    KitPlaySound(longSound ? sounds.SoundAffLong : sounds.SoundAff, kKitPlayBackground);
}

void CleanUp(SongSelectState& state) {
    KitShowCursor(0);
    StopPreview(state);
    KitFreeSound(state.preview);
    state.preview = -1;
    DeleteFonts(state.fonts);
}

bool ShowEmptyLibrary(SongSelectState& state, int& sceneId, const GameRecords& game) {
    for (const SongCategory& category : game.library.categories) {
        for (const SongEntry& song : category.songs) {
            if (HasFiveButtonCharts(song)) return false;
        }
    }
    KitClearScreen();
    KitDrawTextFont(5, 5, "曲データがありません。", KitColor(255, 255, 255), state.fonts.list);
    WaitAnyKey();
    sceneId = 0;
    return true;
}

}  // namespace

void RunSongSelect(SongSelectState& state, int& sceneId, PlaySelection& selection, GameRecords& game) {
    // START and SELECT stand in for Enter and Esc; R, G and the pick keep this screen's own meaning.
    const KitKeyAliasScope aliases(kKitAliasConfirm);
    KitShowCursor(1);
    CreateFonts(state.fonts);
    if (!state.loaded) {
        if (ShowEmptyLibrary(state, sceneId, game)) {
            CleanUp(state);
            return;
        }
        LoadSelectImages(state.images);
        BuildList(state, game.library);
        state.cursor = 0;
        state.loaded = true;
    }
    state.cursor = std::clamp(state.cursor, 0, static_cast<int>(state.list.size()) - 1);
    state.PreferredChart = state.currentChart;
    const int32_t entryTime = KitNow();
    state.startTimeMs = entryTime;
    state.chartChangeTimeMs = entryTime;
    state.motion.moveTimeMs = entryTime;
    state.motion.zoomTimeMs = entryTime;
    state.motion.releaseTimeMs[0] = state.motion.releaseTimeMs[1] = entryTime;
    state.motion.scrollOffset = 0;
    state.motion.atRest = true;
    state.previewLoaded = false;
    state.titleSkipBytes = 0;
    state.currentChart = FollowPreferredChart(CurrentLevels(state, game), state.PreferredChart);
    ReadSelectInput(state, game.bindings);
    RunOpening(state, game);

    while (KitPumpMessages() == 0) {
        int32_t now = KitNow();
        ReadSelectInput(state, game.bindings);
        const SelectInput& in = state.input;
        const SelectInput& before = state.previousInput;

        if (SelectKeyDown(kSelectBack)) {
            sceneId = 0;
            StopPreview(state);
            KitPlaySound(game.sounds.SoundCancel, kKitPlayBackground);
            RunExit(state, game);
            break;
        }
        if (SelectKeyDown(kSelectStart)) {
            StartPlay(state, sceneId, selection, game);
            break;
        }
        if (SelectKeyDown(kSelectPractice)) {
            if (OpenPractice(state, sceneId, selection, game)) break;
            continue;
        }
        // The option screen, the editor and the help overlay return to a song select that simply
        // continues: the preview plays on, and the radar and the title marquee keep their times.
        if (in.keyP || in.funcP) {
            RunOptionScreen(game);
            continue;
        }

        const bool pickStroke = in.pick != 0 && before.pick == 0;
        if (Pressed(in.right, before.right) || Pressed(in.left, before.left) || pickStroke) {
            ChangeSortOrder(state, game);
            now = KitNow();
        }
        if (Pressed(in.keyB, before.keyB) || Pressed(in.funcB, before.funcB)) {
            state.currentChart = NextDifficultyChart(CurrentLevels(state, game), state.currentChart);
            state.PreferredChart = state.currentChart;
            state.chartChangeTimeMs = now;
        }
        if (Pressed(in.keyY, before.keyY) || Pressed(in.funcY, before.funcY)) {
            state.currentChart = SwitchGuitarBassChart(CurrentLevels(state, game), state.currentChart);
            state.PreferredChart = state.currentChart;
            state.chartChangeTimeMs = now;
        }

        const MoveResult move = UpdateListMotion(state.motion, in.up || in.funcR, in.down || in.funcG, now,
                                                 static_cast<int>(state.list.size()), state.cursor);
        if (move.moved) MoveSounds(game.sounds, move.longSound);
        if (state.motion.atRest || move.moved) {
            state.currentChart = FollowPreferredChart(CurrentLevels(state, game), state.PreferredChart);
        }
        UpdateMarquee(state, game, move.held, now);
        UpdatePreview(state, game, now);

        DrawSongSelectFrame(state, game, SelectSlide{}, now);
        SettleListScroll(state.motion);
        const int button = DrawTopBar(state);
        if (button != 0 && (KitMouseButtons() & kKitMouseLeft) != 0) {
            if (button == 4) {
                if (OpenPractice(state, sceneId, selection, game)) break;
            } else if (button == 2) {
                RunOptionScreen(game);
            } else {
                KitGrabScreen(0, 0, 640, 480, game.ScreenSnapshot);
                if (button == 1) RunSongInfoEditor(game, state.list[state.cursor], state.currentChart, state.fonts);
                else RunHelpOverlay(game, state.fonts);
            }
            continue;
        }
        KitPresent();
    }
    CleanUp(state);
}
