// The classic play screen (scene 6): loading, the still field, the frame loop against the music,
// and the result with its Enter wait. Always returns to the classic song select.
#include "classic/classic_play.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "classic/classic_load.h"
#include "classic/classic_pause.h"
#include "classic/classic_press.h"
#include "classic/classic_result.h"
#include "classic/classic_screens.h"
#include "kit/key_alias.h"
#include "kit/kit.h"
#include "kit/text_encoding.h"
#include "menus/bindings_input.h"
#include "play/chart_load.h"
#include "play/lane_shuffle.h"
#include "play/music_sync.h"
#include "play/play_input.h"
#include "play/play_screen.h"
#include "screens/waits.h"

namespace {

// The classic screen keeps its music in step with fixed values, whatever the settings say.
constexpr int32_t kSyncIntervalFrames = 30;
// Checked every 30th frame. A drift of 25 ms either way (abs 25 > 20) resyncs the music; 20 ms or
// less is left alone.
constexpr int32_t kMaxDriftMs = 20;

// Loaded on the first play only (RunClassicPlay tests loaded) and kept for later plays.
ClassicImages& Images() {
    static ClassicImages images;
    return images;
}

// The note animation runs on across plays, one cell a frame.
int& AnimationCell() {
    static int cell = 0;
    return cell;
}

// RunClassicPlay's kEndNames is indexed by these values, so its order must match this one.
enum class LoopEnd { kSongEnd, kWindowClosed, kEscape, kStageFailed, kRetry };

// Leaving, on every path: the music and the chart go, the loading image shows for 200 ms.
void LeaveClassicPlay(ClassicPlayState& state, int& sceneId) {
    // LeaveClassicPlay stops the script clock and frees the music before the state is reset. The
    // reset puts music back to -1 and drops the chart's tables.
    KitScriptPlayClock(-1);
    KitStopSound(state.music);
    KitFreeSound(state.music);
    state = ClassicPlayState{};
    sceneId = 2;
    DrawLoadingImage();
    KitPresent();
    KitWait(200);
}

// Returns false for an out-of-range category or song index, a non-classic chart code, or a failed
// load, whose message is shown first. A missing music file is not a failure: music stays -1 and
// the play runs on the clock alone.
bool LoadClassicPlay(ClassicPlayState& state, const PlaySelection& selection, const GameRecords& game) {
    const Settings& s = game.settings;
    const SongLibrary& library = game.library;
    if (selection.categoryIndex < 0 || selection.categoryIndex >= static_cast<int>(library.categories.size()) ||
        !IsClassicChart(selection.chartCode))
        return false;
    const SongCategory& category = library.categories[selection.categoryIndex];
    if (selection.songIndex < 0 || selection.songIndex >= static_cast<int>(category.songs.size())) return false;
    KitSetFontSize(12);
    ClassicLoadRequest request;
    request.songFolder = SongFolderPath(category.folderName, category.songs[selection.songIndex].folderName);
    request.chartCode = selection.chartCode;
    request.hiSpeedTenths = s.SPEED;
    request.random = s.RANDOM;
    ShuffleRandom rng(PlayShuffleSeed());
    // The RANDOM redraws take their numbers from a shuffle generator seeded for this play.
    const ClassicLoadResult loaded = LoadClassicChart(request, [&rng] { return rng.Next(); }, state.chart);
    if (!loaded.ok) {
        ShowMessageAndWait(loaded.message.c_str());
        return false;
    }
    if (!loaded.musicPath.empty()) state.music = LoadSoundMemBase(loaded.musicPath.c_str(), 3, -1);
    state.timing = MusicTiming{loaded.musicOffsetMs, 0, SafeDivisor(s.MSPEED)};
    return true;
}

// Must run after loading. With REVERSE it negates every note and bar position in place, so
// ClassicItemY (position minus scroll) still works while the scroll moves the other way. The
// scroll starts at the origin, its value at clock 0.
void SetUpField(ClassicPlayState& state, const PlaySelection& selection, const Settings& s) {
    state.rules.geometry = MakeClassicGeometry(s.SPEED, s.REVERSE != 0);
    state.rules.windows = MakeClassicWindows(s.SPEED);
    state.rules.difficulty = ClassicDifficulty(selection.chartCode);
    state.rules.risky = s.RISKY != 0;
    if (s.REVERSE != 0) {
        for (int32_t& y : state.chart.positions) y = -y;
        for (int32_t& y : state.chart.barLines) y = -y;
    }
    state.scrollPx = state.rules.geometry.scrollOrigin;
}

// Start of play: the still field for a second, the reset, another second, then the clock starts.
void StartClassicPlay(ClassicPlayState& state, const Settings& s) {
    KitClearScreen();
    DrawClassicIntro(state, Images(), s.DARK, s.REVERSE, AnimationCell());
    KitPresent();
    KitWait(1000);
    state.judge = ResetClassicJudgement(state.chart.noteCount(), s.RISKY);
    // LEFT mirrors the lanes: R moves to x 90 and B to x 26, while G stays at 58.
    state.laneX = s.LEFT != 0 ? std::array<int32_t, 3>{90, 58, 26} : std::array<int32_t, 3>{26, 58, 90};
    KitWait(1000);
    // Playback runs faster or slower with MSPEED: 150 sets 150 * 44100 / 100 = 66150 Hz.
    if (s.MSPEED != 100) KitSetSoundFrequency(state.music, SafeDivisor(s.MSPEED) * 44100 / 100);
    // A positive music offset gives start state 2, otherwise 1. SyncMusic hands this value to
    // StartMusicOnClock until the music runs.
    state.startState = state.timing.musicOffsetMs > 0 ? 2 : 1;
    // The clock starts only after both one-second waits, so the intro is not play time. Stamped
    // input starts at the same moment, so earlier presses are not read as picks.
    state.clockStartMs = KitNow();
    state.previousClockMs = 0;
    StartStampedInput(state.stamped);
}

// Without music, the end depends only on the last note leaving the field. With music, the music
// must also have been started (startState 0) and have stopped, so a song that runs past its last
// note plays out.
bool PlayFinished(const ClassicPlayState& state) {
    const bool lastGone = ClassicLastNoteGone(state.chart, state.rules, state.scrollPx);
    if (state.music == -1) return lastGone;
    return lastGone && state.startState == 0 && KitIsSoundPlaying(state.music) == 0;
}

// Music start and synchronisation as in five-button play with SYNCHRONISM 0, on the fixed interval
// and drift limit, without AVDELAY.
void SyncMusic(ClassicPlayState& state) {
    const MusicTiming& timing = state.timing;
    if (state.startState != 0) {
        StartMusicOnClock(state.music, timing, state.startState, state.clockStartMs, state.clockMs);
    } else if (state.music != -1 && state.frameCounter % kSyncIntervalFrames == 0 &&
               MusicHasStarted(timing, state.clockMs) && KitIsSoundPlaying(state.music) == 1) {
        const int32_t drift = MusicDriftMs(timing, KitSoundPosition(state.music), state.clockMs);
        if (std::abs(drift) > kMaxDriftMs) ResyncMusicToClock(state.music, timing, state.clockStartMs);
    }
}

void ReadButtons(ClassicPlayState& state, const Bindings& bindings) {
    // The lane functions are consecutive from kFuncR, so lanes 0, 1 and 2 read R, G and B.
    for (int lane = 0; lane < 3; ++lane) state.held[lane] = IsFunctionDown(bindings, kFuncR + lane) != 0;
}

// With JUDGE_AT_PRESS 1, the picks of this frame's changes are judged at their own moments first.
void JudgeStampedChanges(ClassicPlayState& state, const GameRecords& game) {
    // The frame's changes are taken every frame whatever the setting. With JUDGE_AT_PRESS off they
    // are only finished, not judged.
    TakeFrameChanges(state.stamped);
    if (game.settings.JUDGE_AT_PRESS != 1) {
        FinishFrameChanges(state.stamped);
        return;
    }
    const std::vector<TimedFieldInput> changes =
        TakeTimedChanges(state.stamped, game.bindings, state.clockMs, state.frameNowMs, state.previousClockMs);
    // This runs before the frame's own TakeClassicPick. A pick already judged at its press moment
    // leaves no new pick state for the frame to judge again.
    JudgeClassicChangesAtPress(state.chart, state.judge, state.rules, changes, game.settings.MSPEED, state.clockMs);
}

// The pick is judged before the scan, so a note still inside a window can be hit this frame before
// the scan steps past it or counts a MISS.
void JudgeFrame(ClassicPlayState& state) {
    const int32_t held = ClassicHeldKind(state.held[0], state.held[1], state.held[2]);
    JudgeClassicPick(state.chart, state.judge, state.rules, held, state.clockMs, state.scrollPx);
    ScanClassicNotes(state.chart, state.judge, state.rules, state.clockMs, state.scrollPx);
}

LoopEnd RunFrameLoop(ClassicPlayState& state, const GameRecords& game) {
    const Settings& s = game.settings;
    // In play the buttons play: no controller function stands in for a menu key.
    const KitKeyAliasScope aliases(kKitAliasNone);
    // Seeded with Start's current state, so a Start still held on entry does not open the pause at
    // once.
    PauseRequest pause{IsFunctionDown(game.bindings, kFuncStart) != 0};
    while (true) {
        if (PlayFinished(state)) return LoopEnd::kSongEnd;
        if (PausePressed(pause, IsFunctionDown(game.bindings, kFuncStart) != 0)) {
            const PauseChoice choice = PauseClassicPlay(state, game.ScreenSnapshot);
            if (choice == PauseChoice::kRetry) return LoopEnd::kRetry;
            if (choice == PauseChoice::kQuit) return LoopEnd::kEscape;
            if (choice == PauseChoice::kWindowClosed) return LoopEnd::kWindowClosed;
            // The Start press that closed the menu is marked as down, so it does not reopen the
            // pause.
            pause.startWasDown = true;
            // Presses made in the pause menu are not picks: the play reads on from the input as it is now.
            StartStampedInput(state.stamped);
        }
        const int32_t now = KitNow();
        state.clockMs = now - state.clockStartMs;
        ++state.frameCounter;
        // SyncMusic may move the clock origin. FrameNowMs gets the origin from before and after it
        // to recover the KitNow reading this frame's clock stands for.
        const int32_t clockStartBefore = state.clockStartMs;
        SyncMusic(state);
        state.frameNowMs = FrameNowMs(now, clockStartBefore, state.clockStartMs, state.clockMs);
        KitScriptPlayClock(state.clockMs);
        KitClearScreen();
        // The scroll is set before any judging, because the picks and the scans measure notes
        // against this frame's scroll.
        state.scrollPx = ClassicScrollAt(state.rules.geometry, state.clockMs, s.MSPEED);
        JudgeStampedChanges(state, game);
        TakeClassicPick(state.judge, ReadPickState(game.bindings));
        ReadButtons(state, game.bindings);
        JudgeFrame(state);
        AdvanceClassicRange(state.notesVisible, state.chart.positions, state.scrollPx, state.rules.geometry.reverse);
        AdvanceClassicRange(state.barsVisible, state.chart.barLines, state.scrollPx, state.rules.geometry.reverse);
        DrawClassicPlayFrame(state, Images(), s, AnimationCell());
        // Keeps the cell in 0..15, one of the 16 note animation cells per colour; 15 wraps to 0.
        AnimationCell() = (AnimationCell() + 1) % 16;
        state.previousClockMs = state.clockMs;
        KitPresent();
        // These tests come after the present, so the last frame is on screen when play leaves on
        // Esc, a failed stage or a closed window.
        if (KitKeyDown(KitKey::Esc)) return LoopEnd::kEscape;
        if (ClassicStageFailed(state.judge, state.rules.risky)) return LoopEnd::kStageFailed;
        if (KitPumpMessages() != 0) return LoopEnd::kWindowClosed;
    }
}

// The result frame stays until Enter; each poll shows the same frame again so the loop keeps the
// display's pace instead of spinning.
void WaitForEnter() {
    while (KitPumpMessages() == 0 && KitKeyDown(KitKey::Enter) == 0) KitPresent();
}

void ShowResult(const ClassicJudgeState& judge, const PlaySelection& selection, const GameRecords& game) {
    const SongEntry& song = game.library.categories[selection.categoryIndex].songs[selection.songIndex];
    ClassicResultChart chart;
    // A song without a title shows its folder name converted to UTF-8.
    chart.titleUtf8 = song.title.empty() ? FileNameToUtf8(song.folderName) : song.title;
    chart.chartCode = selection.chartCode;
    chart.level = song.levels[selection.chartCode];
    const int32_t* c = judge.counts;
    ShowClassicResult(chart, c[0], c[1], c[2], c[3], c[4], judge.maxCombo, judge.score);
    // The final score, with any completion bonuses, is computed again here only for the log line.
    const ClassicResultNumbers numbers =
        ComputeClassicResult(ClassicCounts{c[0], c[1], c[2], c[3], c[4], judge.maxCombo, judge.score});
    KitDebugPrint("classic result: perfect %d great %d good %d poor %d miss %d maxcombo %d score %lld", c[0], c[1], c[2],
                  c[3], c[4], judge.maxCombo, static_cast<long long>(numbers.finalScore));
}

}  // namespace

void RunClassicPlay(const PlaySelection& selection, int& sceneId, GameRecords& game) {
    const Settings& s = game.settings;
    ClassicPlayState state;
    KitSetTransColor(0, 0, 0);
    if (!Images().loaded) LoadClassicImages(Images());
    KitClearScreen();
    if (!LoadClassicPlay(state, selection, game)) {
        LeaveClassicPlay(state, sceneId);
        return;
    }
    SetUpField(state, selection, s);
    StartClassicPlay(state, s);
    const LoopEnd end = RunFrameLoop(state, game);
    KitScriptPlayClock(-1);
    // The music stops before any result screen but is freed only in LeaveClassicPlay.
    KitStopSound(state.music);
    static const char* const kEndNames[] = {"song end", "window closed", "Esc", "stage failed", "retry"};
    KitDebugPrint("classic play: clock 0 at kit clock %d ms", state.clockStartMs);
    KitDebugPrint("classic play: ended by %s at clock %d", kEndNames[static_cast<int>(end)], state.clockMs);
    // LeaveClassicPlay sets scene 2; changing it to 6 makes the scene loop start this play again
    // from a fresh state.
    if (end == LoopEnd::kRetry) {
        // The same chart again from its beginning: the scene loop runs the play once more.
        LeaveClassicPlay(state, sceneId);
        sceneId = 6;
        return;
    }
    if (end == LoopEnd::kStageFailed) {
        ShowStageFailed();
    } else if (end != LoopEnd::kEscape) {
        // A combo still running at the end counts toward the max combo shown in the result.
        state.judge.maxCombo = std::max(state.judge.maxCombo, state.judge.combo);
        const int32_t* c = state.judge.counts;
        // The result is shown only when at least one judgement was counted. After a closed window
        // it is drawn but not waited on, and Esc skips it entirely.
        if (c[0] + c[1] + c[2] + c[3] + c[4] > 0) ShowResult(state.judge, selection, game);
        if (end != LoopEnd::kWindowClosed) WaitForEnter();
    }
    LeaveClassicPlay(state, sceneId);
}
