// Song select: entry, the frame loop with its input, chart choice and preview, leaving to the
// title and starting play.
#include "menus/song_select.h"

#include <algorithm>
#include <optional>
#include <random>
#include <unordered_map>

#include "kit/files.h"
#include "kit/key_alias.h"
#include "kit/kit.h"
#include "library/community_folder.h"
#include "lang/tr.h"
#include "kit/text_encoding.h"
#include "menus/bindings_input.h"
#include "menus/menu_keys.h"
#include "menus/option_screen.h"
#include "menus/song_info_editor.h"
#include "menus/song_preview.h"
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

FinderSong MakeFinderSong(const SongLibrary& library, const SelectEntry& entry,
                          const std::unordered_map<std::string, int64_t>& lastPlayed) {
    const SongCategory& category = library.categories[entry.categoryIndex];
    const SongEntry& song = category.songs[entry.songIndex];
    FinderSong f;
    const auto played = lastPlayed.find(HistorySongPath(category.folderName, song.folderName));
    if (played != lastPlayed.end()) f.lastPlayed = played->second;
    f.entry = entry;
    f.titleCp932 = Utf8ToCp932(song.title);
    const std::string folder = FileNameToUtf8(song.folderName);
    f.searchText = SongSearchText({song.title, song.reading, song.artist, song.designer, folder});
    f.artistFolded = FoldForSearch(song.artist);
    std::copy(song.levels.begin(), song.levels.end(), f.levels.begin());
    for (size_t c = 0; c < f.rates.size(); ++c) f.rates[c] = song.records[c].rate;
    f.bpmHundredths = BpmHundredths(song.bpmText);
    return f;
}

// The finder's view of every five-button song, from the texts, records and plays as they are now.
void BuildFinderSongs(SongFinder& finder, const GameRecords& game) {
    const auto lastPlayed = LastPlayedBySong(game.history.plays);
    finder.songs.clear();
    for (const SelectEntry& entry : BuildLibraryOrder(game.library)) {
        finder.songs.push_back(MakeFinderSong(game.library, entry, lastPlayed));
    }
    finder.orderedSort = -1;
}

// The current song as a play or the editor left it (its order stays until the order changes).
void RefreshCurrentFinderSong(SongSelectState& state, const GameRecords& game) {
    SongFinder& finder = state.finder;
    if (finder.rows.size() != state.list.size()) return;
    const auto lastPlayed = LastPlayedBySong(game.history.plays);
    finder.songs[finder.rows[state.cursor]] = MakeFinderSong(game.library, state.list[state.cursor], lastPlayed);
}

// The shown rows from the order, search and filters in force. False (the list unchanged) when they
// would leave no song. `within`: the rows a longer query only narrows.
bool RefreshRows(SongSelectState& state, const std::vector<int>* within = nullptr) {
    SongFinder& finder = state.finder;
    const bool chartMatters = state.SortOrder == kSortLevel || state.SortOrder == kSortRate;
    if (finder.orderedSort != state.SortOrder || (chartMatters && finder.orderedChart != state.PreferredChart)) {
        finder.ordered = OrderSongs(finder.songs, state.SortOrder, state.PreferredChart);
        finder.orderedSort = state.SortOrder;
        finder.orderedChart = state.PreferredChart;
        within = nullptr;
    }
    std::vector<int> rows = FilterSongs(finder.songs, finder.ordered, finder.choice, state.PreferredChart, within);
    if (rows.empty()) return false;
    finder.rows = std::move(rows);
    state.list.clear();
    for (const int i : finder.rows) state.list.push_back(finder.songs[i].entry);
    return true;
}

void BuildList(SongSelectState& state, const GameRecords& game) {
    BuildFinderSongs(state.finder, game);
    if (!RefreshRows(state)) {
        // The filters in force leave nothing (records changed since): they are dropped.
        state.finder.choice = FinderChoice{};
        RefreshRows(state);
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
    in.funcWailing = IsFunctionDown(bindings, kFuncWailing) != 0;
    in.pick = IsFunctionDown(bindings, kFuncPickUp) != 0 ? 2 : IsFunctionDown(bindings, kFuncPickDown) != 0 ? 1 : 0;
    const bool ctrl = SelectKeyDown(kSelectLeftCtrl) || SelectKeyDown(kSelectRightCtrl);
    in.search = SelectKeyDown(kSelectSearch) || (ctrl && SelectKeyDown(kSelectFindLetter));
    in.pageUp = SelectKeyDown(kSelectPageUp);
    in.pageDown = SelectKeyDown(kSelectPageDown);
    in.home = SelectKeyDown(kSelectPreviousInitial);
    in.end = SelectKeyDown(kSelectNextInitial);
    in.random = SelectKeyDown(kSelectRandom);
    in.filterChart = SelectKeyDown(kSelectFilterChart);
    in.filterUncleared = SelectKeyDown(kSelectFilterUncleared);
    KitMousePos(&state.mouseX, &state.mouseY);
}

bool Pressed(bool now, bool before) { return now && !before; }

const ChartLevels& CurrentLevels(const SongSelectState& state, const GameRecords& game) {
    return CurrentSong(state, game).levels;
}

void ChangeSortOrder(SongSelectState& state, const GameRecords& game, int direction) {
    // The list is built within the order change's 300 ms pause (a large library takes a part of it).
    const int32_t pauseStart = KitNow();
    state.SortOrder = CycleSortOrder(state.SortOrder, direction);
    BuildList(state, game);
    KitWait(std::max<int32_t>(0, 300 - (KitNow() - pauseStart)));
    const int32_t nowMs = KitNow();
    state.cursor = 0;
    state.currentChart = FollowPreferredChart(CurrentLevels(state, game), state.currentChart);
    state.motion.moveTimeMs = nowMs;
    state.motion.zoomTimeMs = nowMs;
    state.motion.scrollOffset = 0;
    state.motion.atRest = true;
    state.titleSkipBytes = 0;
}

// The cursor was put on another row by the finder: the list stands still there, as after an order
// change (the preview and the title zoom start again).
void SettleOnRow(SongSelectState& state, const GameRecords& game, int row, int32_t nowMs) {
    state.cursor = std::clamp(row, 0, static_cast<int>(state.list.size()) - 1);
    state.currentChart = FollowPreferredChart(CurrentLevels(state, game), state.PreferredChart);
    state.motion.moveTimeMs = nowMs;
    state.motion.zoomTimeMs = nowMs;
    state.motion.scrollOffset = 0;
    state.motion.atRest = true;
    state.titleSkipBytes = 0;
}

// The row of a song in the list now, or 0 when the list no longer shows it.
int RowOf(const SongSelectState& state, const SelectEntry& entry) {
    for (size_t row = 0; row < state.list.size(); ++row) {
        if (state.list[row].categoryIndex == entry.categoryIndex && state.list[row].songIndex == entry.songIndex)
            return static_cast<int>(row);
    }
    return 0;
}

// After a filter or an order that depends on the chart changed: the same song stays current when
// the list still shows it. False when the change would leave no song (nothing changes then).
bool ReshowKeepingSong(SongSelectState& state, const GameRecords& game, int32_t nowMs) {
    const SelectEntry current = state.list[state.cursor];
    if (!RefreshRows(state)) return false;
    const int row = RowOf(state, current);
    const bool same = state.list[row].categoryIndex == current.categoryIndex && state.list[row].songIndex == current.songIndex;
    if (same) state.cursor = row;
    else SettleOnRow(state, game, row, nowMs);
    return true;
}

void StopPreview(SongSelectState& state) { StopSongPreview(state.preview); }
void DropPreview(SongSelectState& state) { DropSongPreview(state.preview); }

std::string SongFolderPath(const GameRecords& game, const SelectEntry& entry) {
    const SongCategory& category = game.library.categories[entry.categoryIndex];
    return "data/" + category.folderName + "/" + category.songs[entry.songIndex].folderName + "/";
}

// A song folder with a song.ini (a community song) may name its preview's start point; read once
// per song when its preview is first asked for.
int32_t PreviewStartOf(const std::string& songFolder) {
    const std::string path = ResolvePath(songFolder + "song.ini");
    const std::optional<std::string> bytes = PathExists(path) ? ReadWholeFile(path, size_t{1} << 20) : std::nullopt;
    return bytes.has_value() ? PreviewStartFromSongIni(*bytes) : kPreviewStartMs;
}

void UpdatePreview(SongSelectState& state, const GameRecords& game, int32_t nowMs) {
    const SelectEntry& entry = state.list[state.cursor];
    const std::string folder = SongFolderPath(game, entry);
    const bool known = state.previewStartSong.categoryIndex == entry.categoryIndex &&
                       state.previewStartSong.songIndex == entry.songIndex && state.previewStartMs >= 0;
    if (!known && nowMs - state.motion.moveTimeMs > kPreviewRequestMs) {
        state.previewStartSong = entry;
        state.previewStartMs = PreviewStartOf(folder);
    }
    // Read by the time the preview can start (the rest is then past kPreviewRequestMs).
    const int32_t startMs = state.previewStartMs >= 0 ? state.previewStartMs : kPreviewStartMs;
    UpdateSongPreview(state.preview, entry, folder, startMs, nowMs - state.motion.moveTimeMs, nowMs);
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

void LoadSongPicture(GameRecords& game, const SelectEntry& entry) {
    const std::string folder = SongFolderPath(game, entry);
    const SongCategory& category = game.library.categories[entry.categoryIndex];
    const SongEntry& song = category.songs[entry.songIndex];
    KitFreeImage(game.SongPicture);
    game.SongPicture = -1;
    if (song.community) {
        // The folder's album art (album.png / .jpg, or song.ini's cover).
        const std::string picture = FindCommunitySongMedia(folder, "data/" + RecordPathBelowData(category, song)).picturePath;
        if (!picture.empty()) game.SongPicture = KitLoadImage(picture.c_str());
    }
    for (const char* name : {"img/main.png", "img/main.jpg", "img/main.gif"}) {
        if (song.community) break;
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
    LoadSongPicture(game, entry);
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

// The practice set-up over the select (T or WAILING, or the PRACTICE button); true when a practice
// starts.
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
    LoadSongPicture(game, entry);
    StopPreview(state);
    return true;
}

void MoveSounds(const SharedSounds& sounds, bool longSound) {
    KitStopSound(sounds.SoundAff);
    KitStopSound(sounds.SoundAffLong);
    KitPlaySound(longSound ? sounds.SoundAffLong : sounds.SoundAff, kKitPlayBackground);
}

// ---- The finder: search field, page, jump, random song, filters ----

constexpr int kSearchMaxBytes = 120;

void OpenSearchField(SongFinder& finder) {
    finder.fieldOpen = true;
    finder.queryBefore = finder.choice.query;
    finder.textInput = KitMakeTextInput(kSearchMaxBytes, 1, 0, 0);
    KitSetInputText(finder.textInput, finder.choice.query.c_str());
    KitActivateTextInput(finder.textInput);
    KitSetTextInputRect(kSearchFieldX, kSearchFieldY, kSearchFieldWidth, kSearchFieldHeight);
}

void CloseSearchField(SongFinder& finder) {
    KitActivateTextInput(-1);
    KitFreeTextInput(finder.textInput);
    finder.textInput = -1;
    finder.fieldOpen = false;
    finder.waitRelease = true;   // the Enter or Esc that closed it must not act on the list too
}

// Shows the songs the query finds with the first one current. False when it finds none: the list
// then stays as it was (the field says so).
bool ApplyQuery(SongSelectState& state, const GameRecords& game, const std::string& query, int32_t nowMs) {
    SongFinder& finder = state.finder;
    const bool narrows = finder.matched && QueryNarrows(FoldForSearch(finder.choice.query), FoldForSearch(query));
    const std::vector<int> before = narrows ? finder.rows : std::vector<int>{};
    finder.choice.query = query;
    finder.matched = RefreshRows(state, narrows ? &before : nullptr);
    if (finder.matched) SettleOnRow(state, game, 0, nowMs);
    return finder.matched;
}

// One frame of the open search field: every change of the text filters the list at once; Enter
// keeps the search, Esc clears it.
void UpdateSearchField(SongSelectState& state, const GameRecords& game, int32_t nowMs) {
    SongFinder& finder = state.finder;
    const std::string typed = KitGetInputText(finder.textInput);
    if (typed != finder.choice.query) ApplyQuery(state, game, typed, nowMs);
    const int inputState = KitTextInputState(finder.textInput);
    if (inputState == 0) return;
    // Enter on a search that finds nothing leaves no search behind, like Esc.
    if (inputState == 2 || !finder.matched) ApplyQuery(state, game, "", nowMs);
    CloseSearchField(finder);
}

// The initial every row is jumped by: its title's in title order, its artist's in artist order.
std::vector<char> RowInitials(const SongSelectState& state, const GameRecords& game) {
    std::vector<char> initials;
    initials.reserve(state.list.size());
    for (const SelectEntry& entry : state.list) {
        const SongEntry& song = EntrySong(game, entry);
        initials.push_back(InitialOf(state.SortOrder == kSortArtist ? song.artist : song.title));
    }
    return initials;
}

uint32_t RandomNumber() {
    static std::mt19937 generator{std::random_device{}()};
    return static_cast<uint32_t>(generator());
}

// A filter switched on or off; one that would leave no song stays off and says so.
void ToggleFilter(SongSelectState& state, const GameRecords& game, bool FinderChoice::*filter, int32_t nowMs) {
    SongFinder& finder = state.finder;
    finder.choice.*filter = !(finder.choice.*filter);
    if (ReshowKeepingSong(state, game, nowMs)) return;
    finder.choice.*filter = !(finder.choice.*filter);
    finder.noticeTimeMs = nowMs;
}

// The finder's keys and the controller's chord (R and G held together): with the pick it jumps by
// initial (a page in the other orders), with Y it picks a random song.
void HandleFinderKeys(SongSelectState& state, const GameRecords& game, int32_t nowMs) {
    const SelectInput& in = state.input;
    const SelectInput& before = state.previousInput;
    SongFinder& finder = state.finder;
    if (Pressed(in.search, before.search)) {
        OpenSearchField(finder);
        return;
    }
    const int count = static_cast<int>(state.list.size());
    const bool chord = in.funcR && in.funcG;
    const bool chordStroke = chord && in.pick != 0 && before.pick == 0;
    int row = -1;
    if (Pressed(in.pageUp, before.pageUp)) row = PageRow(state.cursor, -1, count);
    if (Pressed(in.pageDown, before.pageDown)) row = PageRow(state.cursor, 1, count);
    int jump = Pressed(in.home, before.home) ? -1 : Pressed(in.end, before.end) ? 1 : 0;
    if (chordStroke) jump = in.pick == 2 ? -1 : 1;
    if (jump != 0 && (state.SortOrder == kSortTitle || state.SortOrder == kSortArtist)) {
        const std::vector<char> initials = RowInitials(state, game);
        row = JumpToInitial(initials, state.cursor, jump);
        finder.jumpInitial = initials[row];
        finder.jumpTimeMs = nowMs;
    } else if (chordStroke) {
        row = PageRow(state.cursor, jump, count);
    }
    if (Pressed(in.random, before.random) || (chord && Pressed(in.funcY, before.funcY))) {
        row = RandomRow(state.cursor, count, RandomNumber());
    }
    if (row >= 0 && row != state.cursor) {
        SettleOnRow(state, game, row, nowMs);
        MoveSounds(game.sounds, false);
    }
    if (Pressed(in.filterChart, before.filterChart)) ToggleFilter(state, game, &FinderChoice::onlyWithChart, nowMs);
    if (Pressed(in.filterUncleared, before.filterUncleared))
        ToggleFilter(state, game, &FinderChoice::onlyUncleared, nowMs);
}

// Esc with a search or filter in force clears them instead of leaving; true when it did.
bool ClearFinder(SongSelectState& state, const GameRecords& game, int32_t nowMs) {
    SongFinder& finder = state.finder;
    if (!FinderNarrows(finder.choice)) return false;
    finder.choice = FinderChoice{};
    finder.matched = true;
    ReshowKeepingSong(state, game, nowMs);
    finder.waitRelease = true;
    return true;
}

void CleanUp(SongSelectState& state) {
    if (state.finder.fieldOpen) CloseSearchField(state.finder);
    KitShowCursor(0);
    DropPreview(state);
    DeleteFonts(state.fonts);
}

bool ShowEmptyLibrary(SongSelectState& state, int& sceneId, const GameRecords& game) {
    for (const SongCategory& category : game.library.categories) {
        for (const SongEntry& song : category.songs) {
            if (HasFiveButtonCharts(song)) return false;
        }
    }
    KitClearScreen();
    KitDrawTextFont(5, 5, Tr("曲データがありません。"), KitColor(255, 255, 255), state.fonts.list);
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
        BuildList(state, game);
        state.cursor = 0;
        state.loaded = true;
    }
    state.cursor = std::clamp(state.cursor, 0, static_cast<int>(state.list.size()) - 1);
    RefreshCurrentFinderSong(state, game);
    state.PreferredChart = state.currentChart;
    const int32_t entryTime = KitNow();
    state.startTimeMs = entryTime;
    state.chartChangeTimeMs = entryTime;
    state.motion.moveTimeMs = entryTime;
    state.motion.zoomTimeMs = entryTime;
    state.motion.releaseTimeMs[0] = state.motion.releaseTimeMs[1] = entryTime;
    state.motion.scrollOffset = 0;
    state.motion.atRest = true;
    state.preview.started = false;
    state.preview.requested = false;
    state.titleSkipBytes = 0;
    state.currentChart = FollowPreferredChart(CurrentLevels(state, game), state.PreferredChart);
    ReadSelectInput(state, game.bindings);
    RunOpening(state, game);

    while (KitPumpMessages() == 0) {
        int32_t now = KitNow();
        ReadSelectInput(state, game.bindings);
        const SelectInput& in = state.input;
        const SelectInput& before = state.previousInput;
        SongFinder& finder = state.finder;
        if (finder.waitRelease && !SelectKeyDown(kSelectStart) && !SelectKeyDown(kSelectBack)) finder.waitRelease = false;
        // R and G held together are the controller's finder chord, not a move.
        const bool chord = in.funcR && in.funcG;

        if (finder.fieldOpen) {
            UpdateSearchField(state, game, now);
        } else {
            if (SelectKeyDown(kSelectBack) && !finder.waitRelease && !ClearFinder(state, game, now)) {
                sceneId = 0;
                StopPreview(state);
                KitPlaySound(game.sounds.SoundCancel, kKitPlayBackground);
                RunExit(state, game);
                break;
            }
            if (SelectKeyDown(kSelectStart) && !finder.waitRelease) {
                StartPlay(state, sceneId, selection, game);
                break;
            }
            // WAILING counts when it is struck, not while held: a guitar held tilted would open
            // the set-up again each time it closes.
            if (SelectKeyDown(kSelectPractice) || Pressed(in.funcWailing, before.funcWailing)) {
                if (OpenPractice(state, sceneId, selection, game)) break;
                continue;
            }
            // The option screen, the editor and the help overlay return to a song select that simply
            // continues: the preview plays on, and the radar and the title marquee keep their times.
            if (in.keyP || in.funcP) {
                RunOptionScreen(game);
                continue;
            }

            const bool pickStroke = in.pick != 0 && before.pick == 0 && !chord;
            if (Pressed(in.right, before.right) || (pickStroke && in.pick == 1)) {
                ChangeSortOrder(state, game, 1);
                now = KitNow();
            } else if (Pressed(in.left, before.left) || (pickStroke && in.pick == 2)) {
                ChangeSortOrder(state, game, -1);
                now = KitNow();
            }
            const int preferredBefore = state.PreferredChart;
            if (Pressed(in.keyB, before.keyB) || (Pressed(in.funcB, before.funcB) && !chord)) {
                state.currentChart = NextDifficultyChart(CurrentLevels(state, game), state.currentChart);
                state.PreferredChart = state.currentChart;
                state.chartChangeTimeMs = now;
            }
            if (Pressed(in.keyY, before.keyY) || (Pressed(in.funcY, before.funcY) && !chord)) {
                state.currentChart = SwitchGuitarBassChart(CurrentLevels(state, game), state.currentChart);
                state.PreferredChart = state.currentChart;
                state.chartChangeTimeMs = now;
            }
            // The level and rate orders and the filters go by the chosen part and difficulty.
            if (state.PreferredChart != preferredBefore &&
                (state.SortOrder == kSortLevel || state.SortOrder == kSortRate || FinderNarrows(finder.choice))) {
                ReshowKeepingSong(state, game, now);
            }
            HandleFinderKeys(state, game, now);
        }

        const bool typing = finder.fieldOpen;
        const MoveResult move = UpdateListMotion(state.motion, !typing && (in.up || (in.funcR && !chord)),
                                                 !typing && (in.down || (in.funcG && !chord)), now,
                                                 static_cast<int>(state.list.size()), state.cursor);
        if (move.moved) MoveSounds(game.sounds, move.longSound);
        if (state.motion.atRest || move.moved) {
            state.currentChart = FollowPreferredChart(CurrentLevels(state, game), state.PreferredChart);
        }
        UpdateMarquee(state, game, move.held, now);
        UpdatePreview(state, game, now);

        DrawSongSelectFrame(state, game, SelectSlide{}, now);
        DrawFinder(state, game, now);
        SettleListScroll(state.motion);
        const int button = DrawTopBar(state);
        if (button != 0 && !finder.fieldOpen && (KitMouseButtons() & kKitMouseLeft) != 0) {
            if (button == 4) {
                if (OpenPractice(state, sceneId, selection, game)) break;
            } else if (button == 2) {
                RunOptionScreen(game);
            } else {
                KitGrabScreen(0, 0, 640, 480, game.ScreenSnapshot);
                if (button == 1) {
                    RunSongInfoEditor(game, state.list[state.cursor], state.currentChart, state.fonts);
                    // The search and the orders read the texts as the editor left them.
                    RefreshCurrentFinderSong(state, game);
                    state.finder.orderedSort = -1;
                }
                else RunHelpOverlay(game, state.fonts);
            }
            continue;
        }
        KitPresent();
    }
    CleanUp(state);
}
