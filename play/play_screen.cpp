// The five-button play screen: its phases from loading to the end of play, and the frame loop.
// The judgement steps are play_judge.cpp, the practice passes play_practice.cpp, the second field
// second_field.cpp, the pause play_pause.cpp and the timing display timing_display_draw.cpp.
#include "play/play_screen.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/key_alias.h"
#include "kit/kit.h"
#include "kit/script_clock.h"
#include "lang/tr.h"
#include "library/chart_statistics.h"
#include "library/community_folder.h"
#include "library/result_screen.h"
#include "menus/bindings_input.h"
#include "play/chart_load.h"
#include "play/music_sync.h"
#include "play/play_draw.h"
#include "play/play_input.h"
#include "play/play_modes.h"
#include "play/play_pause.h"
#include "play/play_practice.h"
#include "play/play_steps.h"
#include "play/second_field.h"
#include "play/timing_display_draw.h"
#include "screens/waits.h"

// Copies the player's settings one to one into a field's options; SPEED goes in unchanged as the
// hi-speed in tenths, so a SPEED of 25 plays at 2.5 times.
FieldOptions PlayerFieldOptions(const Settings& s) {
    FieldOptions o;
    o.hiSpeedTenths = s.SPEED;
    o.dark = s.DARK;
    o.reverse = s.REVERSE;
    o.left = s.LEFT;
    o.judge = s.JUDGE;
    o.timing = s.TIMING;
    o.inShutter = s.INSHUTTER;
    o.outShutter = s.OUTSHUTTER;
    o.hidsud = s.HIDSUD;
    o.position = s.POSITION;
    o.combo = s.COMBO;
    o.risky = s.RISKY;
    o.random = s.RANDOM;
    o.autoValue = s.AUTO;
    return o;
}

// Frees the song's four handles and sets them to -1, which is the value LoadCommunityMedia,
// PlayFinished and the movie test in LoadPlayerChart read as "nothing loaded". Images, name
// letters and field options are left as they are, and both fields lose their chart and judgement
// tables and are marked inactive.
void ReleasePlayResources(PlayState& state) {
    KitFreeImage(state.movie);
    KitFreeSound(state.music);
    KitFreeSound(state.bombSound);
    KitFreeSound(state.clickSound);
    state.movie = state.music = state.bombSound = state.clickSound = -1;
    for (PlayField& field : state.fields) {
        field.chart = ChartContext{};
        field.judge = JudgeState{};
        field.active = false;
    }
}

// Prints the message to the debug output and draws it first, then releases the play. It then waits
// for a key and puts the loading image up, so the song select is entered on that image.
void ShowLoadError(PlayState& state, int& sceneId, const std::string& messageUtf8) {
    KitDebugPrint("play: %s", messageUtf8.c_str());
    KitClearScreen();
    KitDrawTextFormat(0, 0, KitColor(255, 255, 255), "%s", messageUtf8.c_str());
    ReleasePlayResources(state);
    sceneId = 1;
    WaitAnyKey();
    DrawLoadingImage();
    KitPresent();
    KitWait(200);
}

// The picture and sound load on the first call only and stay for the whole run. The transparent
// colour is set to black before the picture is loaded.
void ShowStageFailed() {
    static int picture = -1;
    static int sound = -1;
    static bool loaded = false;
    if (!loaded) {
        KitSetTransColor(0, 0, 0);
        picture = KitLoadImage("img/StageFailed.png");
        sound = LoadSoundMemBase("sound/stagefailed.wav", 3, -1);
        loaded = true;
    }
    KitPlaySound(sound, kKitPlayBackground, 1);
    KitClearScreen();
    KitDrawImage(0, 0, picture, 1);
    KitPresent();
    KitWait(3000);
}

namespace {

// The chart statistics run on the parsed chart, before the shuffle.
ChartParsedHook PlayChartParsedHook(GameRecords& game) {
    // The hook holds a reference to game, so it must be used only while that GameRecords lives;
    // FinishChartLoad runs it on the parsed chart.
    return [&game](const ChartContext& chart) { UpdateChartStatistics(game.library, chart); };
}

// Phase 1: fresh per-play state; images, letters and the run's handles stay.
void ResetPlayState(PlayState& state, const GameRecords& game) {
    // The previous play's handles are freed before the fields are overwritten; without this step
    // they would be lost. The second field always sits 379 px to the right, and both fields start
    // from a default PlayField, so both gauges start at 0.
    ReleasePlayResources(state);
    state.fields[0] = PlayField{};
    state.fields[1] = PlayField{};
    state.fields[0].options = PlayerFieldOptions(game.settings);
    state.fields[1].options = SecondPlayerFieldOptions(game.settings);
    state.fields[1].xShift = 379;
    state.secondField = game.PlayerMode == 2;
    state.clockStartMs = state.clockMs = state.frameCounter = 0;
    state.startState = 0;
    // The music offset set to 0 here is replaced in LoadPlayerChart once the song's media is
    // known.
    state.musicTiming = MusicTiming{0, game.settings.AVDELAY, SafeDivisor(game.settings.MSPEED)};
    state.movieOffsetMs = 0;
    state.movieDisplay = false;
    state.moviePending = true;
    state.scoreBoost = 1;
    // PLAYMODE 1 and 2 are the ADJUST modes, which RunFrameLoop serves through RunAdjustStep.
    state.adjustRequested = game.settings.PLAYMODE == 1 || game.settings.PLAYMODE == 2;
    state.adjustChangeMs = 0;
    state.clickIndex = 0;
    state.largestDriftMs = 0;
    state.resyncCount = 0;
}

// A missing effect sound is reported and the play goes on without it.
int LoadEffectSound(const char* path, const char* line1, const char* line2) {
    const int sound = LoadSoundMemBase(path, 3, -1);
    if (sound == -1) {
        KitClearScreen();
        KitDrawText(0, 0, line1, KitColor(255, 255, 255));
        KitDrawText(0, 20, line2, KitColor(255, 255, 255));
        WaitAnyKey();
        KitClearScreen();
        DrawLoadingImage();
        KitPresent();
    }
    return sound;
}

// A community song's music is its stems mixed live, its movie the folder's video (else the shared
// default movie), its offsets from song.ini (or the player's own adjustment).
void LoadCommunityMedia(PlayState& state, const SongCategory& category, const SongEntry& song) {
    state.communityRecordFolder = RecordPathBelowData(category, song);
    // The media search is given both the song folder and the record folder below data/.
    const CommunitySongMedia media = FindCommunitySongMedia(state.songFolder, "data/" + state.communityRecordFolder);
    std::vector<std::string> leftOut;
    // With no stems the music stays -1, so the play ends when the last note has scrolled past.
    // Stems that could not be mixed are only reported on stderr.
    if (!media.stemPaths.empty()) state.music = KitLoadSoundStems(media.stemPaths, 3, &leftOut);
    for (const std::string& stem : leftOut) std::fprintf(stderr, "play: stem left out: %s\n", stem.c_str());
    state.musicTiming.musicOffsetMs = media.musicOffsetMs;
    if (!media.moviePath.empty()) state.movie = KitLoadImage(media.moviePath.c_str());
    // The shared default movie is used both when the folder has no movie and when its movie fails
    // to load.
    if (state.movie == -1) state.movie = KitLoadImage("img/default.avi");
    state.movieOffsetMs = media.movieOffsetMs;
}

// Returns false with sceneId set to 1 in three cases: indices out of range (no message), a failed
// read, and a failed parse. In the last two cases ShowLoadError also frees whatever was already
// loaded, including the effect sounds. The chart is loaded in two stages: ReadChartForPlay fills
// text, and FinishChartLoad parses that text into the first field's chart, using the play's random
// source and the hook.
bool LoadPlayerChart(PlayState& state, int& sceneId, const PlaySelection& selection, GameRecords& game,
                     bool practice) {
    const Settings& s = game.settings;
    if (selection.categoryIndex < 0 || selection.categoryIndex >= static_cast<int>(game.library.categories.size()) ||
        selection.songIndex < 0 ||
        selection.songIndex >= static_cast<int>(game.library.categories[selection.categoryIndex].songs.size())) {
        sceneId = 1;
        return false;
    }
    const SongCategory& category = game.library.categories[selection.categoryIndex];
    const SongEntry& song = category.songs[selection.songIndex];
    state.songFolder = SongFolderPath(category.folderName, song.folderName);
    state.songTitle = song.title;
    state.levelHundredths = song.levels[selection.chartCode];

    ChartLoadRequest request;
    request.songFolder = state.songFolder;
    request.chartCode = selection.chartCode;
    request.player = 1;
    request.categoryIndex = selection.categoryIndex;
    request.songIndex = selection.songIndex;
    request.hiSpeedTenths = s.SPEED;
    request.reverse = s.REVERSE;
    request.random = s.RANDOM;
    PlayField& field = state.fields[0];
    ChartFileText text;
    const ChartLoadResult read = ReadChartForPlay(request, text);
    if (!read.ok) {
        KitSetFontSize(12);
        ShowLoadError(state, sceneId, read.message);
        return false;
    }
    // The effect sounds load only after the chart text was read, so a failed read shows its error
    // before any sound prompt.
    state.bombSound = LoadEffectSound("sound/bomb.wav", Tr("sound\\bomb.wavを読み込めません。またはsoundフォルダがありません。"),
                                      Tr("ワイリングで効果音は鳴りません。"));
    state.clickSound = LoadEffectSound("sound/po.wav", Tr("sound\\po.wavを読み込めません。またはsoundフォルダがありません。"),
                                       Tr("ADJUST+EFFECTで効果音は鳴りません。"));
    // Practice leaves the chart's statistics file alone.
    const ChartParsedHook hook = practice ? ChartParsedHook([](const ChartContext&) {}) : PlayChartParsedHook(game);
    const ChartLoadResult loaded = FinishChartLoad(request, text, field.chart, PlayRandom(), hook);
    if (!loaded.ok) {
        KitSetFontSize(12);
        ShowLoadError(state, sceneId, loaded.message);
        return false;
    }
    KitSetSoundVolume(state.bombSound, 200);
    KitSetSoundVolume(state.clickSound, 255);
    if (song.community) {
        LoadCommunityMedia(state, category, song);
    } else {
        state.communityRecordFolder.clear();
        // An own song without a music path keeps music at -1; its offsets still come from the
        // chart load.
        if (!loaded.musicPath.empty()) state.music = LoadSoundMemBase(loaded.musicPath.c_str(), 3, -1);
        state.musicTiming.musicOffsetMs = loaded.musicOffsetMs;
        if (!loaded.moviePath.empty()) state.movie = KitLoadImage(loaded.moviePath.c_str());
        state.movieOffsetMs = loaded.movieOffsetMs;
    }
    KitSetSoundVolume(state.music, 100);
    KitSetMovieVolume(state.movie, 0);
    // The movie is shown only when MOVIE is on and a movie actually loaded. RunPlayScreen turns it
    // off again at any music speed but 100.
    state.movieDisplay = s.MOVIE != 0 && state.movie != -1;
    // The field is set up only after the chart is parsed.
    SetUpField(field, game.settings);
    return true;
}

// Phase 5: the song select's last frame fades to black.
void FadeOutSnapshot(const GameRecords& game) {
    // Enter shortens the fade by 32 ms a frame, but the alpha is still scaled to 500 ms, so the
    // fade is cut off rather than sped up. For example, with a duration cut to 340 the loop stops
    // at alpha 340*255/500 = 173. A closed window also ends the loop.
    KitSetDrawTarget(kKitBackBuffer);
    int32_t duration = 500;
    const int32_t start = KitNow();
    while (KitPumpMessages() == 0) {
        const int32_t elapsed = KitNow() - start;
        if (elapsed >= duration) break;
        if (KitKeyDown(KitKey::Enter)) duration -= 32;
        KitClearScreen();
        KitDrawImage(0, 0, game.ScreenSnapshot, 0);
        KitSetBlend(kKitBlendAlpha, elapsed * 255 / 500);
        KitDrawBox(0, 0, 640, 480, KitColor(0, 0, 0), 1);
        KitSetBlend(kKitBlendNone, 255);
        KitPresent();
    }
    KitWait(100);
}

// The fade-in and the gauge intro: in movie mode black with the panels and lanes (the movie has not
// started yet), else the static background.
void DrawStillField(const PlayState& state, const GameRecords& game) {
    if (state.movieDisplay) {
        KitDrawBox(0, 0, 640, 480, KitColor(0, 0, 0), 1);
        DrawMoviePanels(state, game);
    } else {
        KitDrawImage(0, 0, state.images.staticBackground, 0);
    }
}

// Phase 6: the play field fades in.
void FadeInField(const PlayState& state, const GameRecords& game) {
    // Works like FadeOutSnapshot in reverse: alpha 255 - elapsed*255/700, so at 350 ms the black
    // box is at 128. The second gauge frame is drawn at x 400 only when the second field is shown.
    int32_t duration = 700;
    const int32_t start = KitNow();
    while (KitPumpMessages() == 0) {
        const int32_t elapsed = KitNow() - start;
        if (elapsed >= duration) break;
        if (KitKeyDown(KitKey::Enter)) duration -= 32;
        KitClearScreen();
        DrawStillField(state, game);
        KitDrawImage(43, 0, state.images.gaugeFrame, 1);
        if (state.secondField) KitDrawImage(400, 0, state.images.gaugeFrame, 1);
        KitSetBlend(kKitBlendAlpha, 255 - elapsed * 255 / 700);
        KitDrawBox(0, 0, 640, 480, KitColor(0, 0, 0), 1);
        KitSetBlend(kKitBlendNone, 255);
        KitPresent();
    }
}

// Phase 12: the gauge fills to 70000 (twice as fast while Enter is held).
void GaugeIntro(PlayState& state, const GameRecords& game) {
    PlayField& first = state.fields[0];
    PlayField& second = state.fields[1];
    // Any mode but normal play skips the intro and starts both gauges full at once.
    if (game.settings.PLAYMODE != 0) {
        first.gauge = second.gauge = kGaugeStart;
        return;
    }
    // The first gauge gains 1000 a frame, or 2000 with Enter held, while the second always gains
    // 1000. The loop therefore lasts kGaugeStart/1000 frames whenever the second field is shown,
    // whatever the player does.
    while (KitPumpMessages() == 0 &&
           (first.gauge < kGaugeStart || (state.secondField && second.gauge < kGaugeStart))) {
        KitClearScreen();
        first.gauge += KitKeyDown(KitKey::Enter) ? 2000 : 1000;
        if (first.gauge > kGaugeStart) first.gauge = kGaugeStart;
        if (state.secondField) second.gauge = std::min(second.gauge + 1000, kGaugeStart);
        DrawStillField(state, game);
        DrawIntroField(state, first);
        if (state.secondField) DrawIntroField(state, second);
        KitPresent();
    }
}

// Step 4: the music's start and the synchronisation of chart and music. The music is started at
// the sample that belongs to the play clock, and a resync puts it back on the same line.
void SyncMusic(PlayState& state, const Settings& s) {
    const MusicTiming& timing = state.musicTiming;
    // While a start is pending, StartMusicOnClock starts the music on the play clock. musicFirst
    // is read before that call because the call is given startState.
    if (state.startState != 0) {
        const bool musicFirst = state.startState == 2;
        StartMusicOnClock(state.music, timing, state.startState, state.clockStartMs, state.clockMs);
        // With a music offset, the movie start is moved later. Example: a movie offset of 0, a
        // music offset of 1500 and an AV delay of 20 give -1520, so UpdateMovie waits until the
        // clock passes 1520.
        if (musicFirst) state.movieOffsetMs -= timing.musicOffsetMs + timing.avDelayMs;
    } else if (state.music != -1 && MusicHasStarted(timing, state.clockMs) && KitIsSoundPlaying(state.music) == 1) {
        const int32_t position = KitSoundPosition(state.music);
        const int32_t drift = MusicDriftMs(timing, position, state.clockMs);
        // Measured every frame for the figure printed at the end; acted on every SYNCHRO_INTERVAL.
        if (s.SYNCHRONISM == 0 && std::abs(drift) > std::abs(state.largestDriftMs)) state.largestDriftMs = drift;
        // The return skips both the resync and the clock-from-music step on all frames between
        // intervals.
        if (state.frameCounter % SafeDivisor(s.SYNCHRO_INTERVAL) != 0) return;
        if (s.SYNCHRONISM == 0) {
            // With SYNCHRONISM 0 the music is moved back to the clock only when |drift| exceeds
            // kMaxMusicDriftMs; any other value does the opposite and takes the clock from the
            // music position.
            if (std::abs(drift) > kMaxMusicDriftMs) {
                ResyncMusicToClock(state.music, timing, state.clockStartMs);
                ++state.resyncCount;
            }
        } else {
            state.clockMs = ClockFromMusic(timing, position);
        }
    }
}

// Step 6: the movie starts once (at its offset) and loops; then the background is drawn.
void UpdateMovie(PlayState& state) {
    if (!state.movieDisplay) return;
    // A positive offset seeks into the movie and starts it at once. A zero or negative offset
    // waits until the clock passes -offset; for example, -1520 starts the movie at clock 1521.
    if (state.moviePending) {
        if (state.movieOffsetMs > 0) {
            KitSeekMovie(state.movie, state.movieOffsetMs);
            KitPlayMovie(state.movie, 1, 0);
            state.moviePending = false;
        } else if (state.clockMs > -state.movieOffsetMs) {
            KitPlayMovie(state.movie, 1, 0);
            state.moviePending = false;
        }
    } else if (KitMovieState(state.movie) == 0) {
        KitSeekMovie(state.movie, 0);
        KitPlayMovie(state.movie, 1, 0);
    }
}

// A chart with no notes counts as finished at once when there is no music. With music, the play
// also waits until the start has finished and the sound has stopped.
bool PlayFinished(const PlayState& state) {
    const PlayField& field = state.fields[0];
    const int32_t n = field.chart.noteCount();
    const bool lastGone = n == 0 || LastNoteGone(field.geometry, field.chart.notePositions[n - 1], field.scrollPx);
    if (state.music == -1) return lastGone;
    return state.startState == 0 && KitIsSoundPlaying(state.music) == 0 && lastGone;
}

// CPU time spent in the frame loop, for the frame-cost measurement printed at the end of a play.
struct LoopCost {
    std::clock_t cpuStart = 0;
    int32_t frames = 0;
    // Example: 2 s of CPU over 1000 frames gives 2000 µs. With no frames the result is 0 rather
    // than a division by zero.
    double cpuMicrosPerFrame() const {
        const double cpu = static_cast<double>(std::clock() - cpuStart) * 1e6 / CLOCKS_PER_SEC;
        return frames > 0 ? cpu / frames : 0.0;
    }
};

// Each frame runs in this order: end test, pause, adjust step, clock, music sync, script clock,
// movie and background, scroll, judgement, click, field view, drawing, second field, Esc,
// stage-failed test, present, then message pump. pause starts from whether Start is already down,
// and after a pause that resumes, the Start press that closed the menu is marked as down.
LoopEnd RunFrameLoop(PlayState& state, GameRecords& game) {
    const Settings& s = game.settings;
    const bool adjustMode = s.PLAYMODE == 1 || s.PLAYMODE == 2;
    PlayField& first = state.fields[0];
    // In play the buttons play: no controller function stands in for a menu key.
    const KitKeyAliasScope aliases(kKitAliasNone);
    PauseRequest pause{IsFunctionDown(game.bindings, kFuncStart) != 0};
    while (true) {
        if (PlayFinished(state)) return LoopEnd::kSongEnd;
        if (PausePressed(pause, IsFunctionDown(game.bindings, kFuncStart) != 0)) {
            const PauseChoice choice = PauseFiveButtonPlay(state, game.ScreenSnapshot);
            if (choice == PauseChoice::kRetry) return LoopEnd::kRetry;
            if (choice == PauseChoice::kQuit) return LoopEnd::kEscape;
            if (choice == PauseChoice::kWindowClosed) return LoopEnd::kWindowClosed;
            pause.startWasDown = true;
            // Presses made in the pause menu are not picks: the play reads on from the input as it is now.
            StartStampedInput(state.stamped);
        }
        if (adjustMode) RunAdjustStep(state, game);
        const int32_t now = KitNow();
        state.clockMs = now - state.clockStartMs;
        ++state.frameCounter;
        // SyncMusic may move clockStartMs when a waiting music start restarts the clock, so the
        // value from before the call is kept for FrameNowMs.
        const int32_t clockStartBefore = state.clockStartMs;
        SyncMusic(state, s);
        // A music start that waits restarts the clock; SYNCHRONISM 1 only replaces this frame's clock.
        state.frameNowMs = FrameNowMs(now, clockStartBefore, state.clockStartMs, state.clockMs);
        KitScriptPlayClock(state.clockMs);
        // The screen is cleared only in normal play; the ADJUST modes draw over the previous
        // frame.
        if (s.PLAYMODE == 0) KitClearScreen();
        UpdateMovie(state);
        DrawPlayBackground(state, game);
        // Scroll and judgement use the clock after SyncMusic, so with SYNCHRONISM 1 they follow
        // the music position.
        first.scrollPx = ScrollAt(first.geometry, state.clockMs, s.MSPEED);
        JudgeField(state, first, s, game.bindings, true);
        // In ADJUST+EFFECT the click sounds whenever AdvanceClick reports a note passed, using
        // state.clickIndex as its running place in the chart.
        if (s.PLAYMODE == 2 &&
            AdvanceClick(first.chart, state.clickIndex, JudgeFrame{state.clockMs, first.scrollPx, 1}, first.rules,
                         first.options.hiSpeedTenths, s.AVDELAY))
            PlayEffect(state.clickSound);
        UpdateFieldView(state, first, s);
        DrawFieldLayers(state, first, game);
        DrawTimingDisplay(state, first, s.TIMING_DISPLAY, state.timingFont);
        if (state.secondField && s.PLAYMODE == 0) PlaySecondField(state, game);
        // Esc is tested after drawing but before KitPresent, so that last frame is never shown.
        if (KitKeyDown(KitKey::Esc)) return LoopEnd::kEscape;
        if (StageFailed(first.judge.livesActive, first.judge.lives, s.STAGEFAILED, first.gauge))
            return LoopEnd::kStageFailed;
        // Saved before the next frame reads a new clock, so the judgement can tell which span of
        // time the next frame covers.
        state.previousClockMs = state.clockMs;
        KitPresent();
        if (KitPumpMessages() != 0) return LoopEnd::kWindowClosed;
    }
}

void FinishPlay(PlayState& state, int& sceneId) {
    ReleasePlayResources(state);
    sceneId = 1;
}

}  // namespace

// Images load once per PlayState. A failed chart load returns to the song select with the script
// clock cleared. Practice and the export modes (PLAYMODE 3 and 4) leave after the fade-in. Normal
// and ADJUST play run the frame loop, print their measurements, and then branch on how the loop
// ended.
void RunPlayScreen(PlayState& state, int& sceneId, const PlaySelection& selection, GameRecords& game,
                   const PracticeSetup* practice) {
    const Settings& s = game.settings;
    ResetPlayState(state, game);
    if (state.imagesNotLoaded) {
        LoadPlayImages(state.images);
        state.imagesNotLoaded = false;
    }
    state.playerName = NamePlateName(game.setFile.name);
    LoadNamePlateLetters(state.nameLetters, SkillTier(game.library.TotalSkill));
    if (!LoadPlayerChart(state, sceneId, selection, game, practice != nullptr)) {
        KitScriptPlayClock(-1);
        sceneId = 1;
        return;
    }
    ComposeStaticBackground(state, game, selection.chartCode);
    FadeOutSnapshot(game);
    FadeInField(state, game);
    if (practice != nullptr) {
        KitWait(1000);
        RunPractice(state, game, *practice);
        FinishPlay(state, sceneId);
        return;
    }
    if (s.PLAYMODE == 3 || s.PLAYMODE == 4) {
        RunExportMode(state, selection, game);
        FinishPlay(state, sceneId);
        KitClearScreen();
        DrawLoadingImage();
        KitPresent();
        KitWait(200);
        return;
    }
    // The wailing records start empty for each play.
    state.fields[0].chart.wailingRecords = std::vector<WailingRecord>();
    StartFieldView(state.fields[0]);
    KitWait(1000);
    ResetJudgement(state.fields[0].chart, state.fields[0].judge, s.RISKY);
    // A failed second chart returns with only the script clock cleared here, and the loaded first
    // chart is not released on this path.
    if (state.secondField && !LoadSecondChart(state, sceneId, selection, s)) {
        KitScriptPlayClock(-1);
        return;
    }
    if (state.secondField) ResetJudgement(state.fields[1].chart, state.fields[1].judge, 0);
    GaugeIntro(state, game);
    KitWait(200);
    // The playback frequency scales with MSPEED: 80 gives 44100*80/100 = 35280 Hz.
    if (s.MSPEED != 100) {
        KitSetSoundFrequency(state.music, SafeDivisor(s.MSPEED) * 44100 / 100);
        state.movieDisplay = false;
    }
    // startState is 1 when the music offset is below 1 ms and 2 otherwise; in the latter case
    // SyncMusic moves the movie offset.
    state.startState = state.musicTiming.musicOffsetMs < 1 ? 1 : 2;
    // The clock and stamped input start together just before the loop, so presses made during the
    // intro are not picks.
    state.clockStartMs = KitNow();
    state.previousClockMs = 0;
    StartStampedInput(state.stamped);

    LoopCost cost;
    cost.cpuStart = std::clock();
    // The timing font is made for each play and freed right after the loop.
    state.timingFont = CreateFontToHandle(nullptr, 14, 9, 3, 1);
    const LoopEnd end = RunFrameLoop(state, game);
    KitFreeFont(state.timingFont);
    state.timingFont = -1;
    cost.frames = state.frameCounter;
    KitScriptPlayClock(-1);
    KitStopSound(state.music);
    // Where the play clock stood on the kit clock, so that a recording of the sound can be laid
    // against the chart.
    KitDebugPrint("play: clock 0 at kit clock %d ms", state.clockStartMs);
    // Indexed by LoopEnd's value, so this order must match the enum's.
    static const char* const kEndNames[] = {"song end", "window closed", "Esc", "stage failed", "retry"};
    const KitAudioReport audio = KitAudioStatus();
    KitDebugPrint("play: ended by %s at clock %d; music drift largest %d ms, %d resyncs; %d frames, %.0f us CPU a frame; "
                  "audio buffer %d frames at %d Hz, %d underruns",
                  kEndNames[static_cast<int>(end)], state.clockMs, state.largestDriftMs, state.resyncCount, cost.frames,
                  cost.cpuMicrosPerFrame(), audio.bufferFrames, audio.deviceHz, audio.underruns);
    KitDebugPrint("%s", TimingSummaryLine(SummariseTiming(state.fields[0].timing.offsetsMs)).c_str());
    const ChartContext& counted = state.fields[0].chart;
    KitDebugPrint("judgements: perfect %d great %d good %d poor %d miss %d", counted.perfect, counted.great,
                  counted.good, counted.poor, counted.miss);
    if (end == LoopEnd::kRetry) {
        // The same chart again from its beginning: the scene loop runs the play once more.
        FinishPlay(state, sceneId);
        // Scene 7 runs the play again from the beginning.
        sceneId = 7;
        return;
    }
    if (end == LoopEnd::kEscape || end == LoopEnd::kWindowClosed) {
        // Esc, and a window closed mid-song, leave without a result or a record.
        FinishPlay(state, sceneId);
        return;
    }
    PlayField& first = state.fields[0];
    // A stage failure, or a gauge at 0 at song end, keeps a record with 0 in normal play only, and
    // then shows the failed screen.
    if (end == LoopEnd::kStageFailed || first.gauge == 0) {
        if (s.PLAYMODE == 0) KeepFinishedPlay(first.chart, 0, game);
        ShowStageFailed();
        FinishPlay(state, sceneId);
        return;
    }
    // The combo still running at the song's end is folded into maxCombo here, for both fields.
    first.chart.maxCombo = std::max(first.chart.maxCombo, first.chart.combo);
    if (state.secondField) state.fields[1].chart.maxCombo = std::max(state.fields[1].chart.maxCombo, state.fields[1].chart.combo);
    const ChartContext& c = first.chart;
    const int32_t total = c.perfect + c.great + c.good + c.poor + c.miss;
    // Results appear only in normal play with at least one judgement; otherwise the loading image
    // shows for 300 ms.
    if (total > 0 && s.PLAYMODE == 0) {
        // The timing panel shows the player's own picks; an automatic pick has no timing to show.
        ResultTiming timing{first.timing.offsetsMs, first.options.hiSpeedTenths, SafeDivisor(s.MSPEED)};
        const bool handPicked = !first.autoModes.pick;
        RunResultSequence(first.chart, state.secondField ? &state.fields[1].chart : nullptr, game,
                          handPicked ? &timing : nullptr);
    } else {
        DrawLoadingImage();
        KitWait(300);
    }
    FinishPlay(state, sceneId);
}
