// Practice: passes of a passage in song time, each after its count-in, with the counts of the pass
// over the field; no result, record or statistics.
#include "play/play_practice.h"

#include <cstdlib>

#include "kit/key_alias.h"
#include "kit/kit.h"
#include "kit/movie_clock.h"
#include "kit/script_clock.h"
#include "kit/sound_stretch.h"
#include "menus/bindings_input.h"
#include "play/music_sync.h"
#include "play/play_draw.h"
#include "play/play_pause.h"
#include "play/play_steps.h"

namespace {

// The counts of the pass just played, over the field for a moment.
void ShowPassCounts(const PlayState& state, const GameRecords& game, int32_t pass, const PassCounts& counts) {
    const int32_t start = KitNow();
    while (KitNow() - start < 1500 && KitPumpMessages() == 0 && !KitKeyDown(KitKey::Esc)) {
        KitClearScreen();
        DrawPlayBackground(state, game);
        DrawFieldLayers(state, state.fields[0], game);
        KitSetBlend(kKitBlendAlpha, 200);
        KitDrawBox(200, 170, 600, 300, KitColor(0, 0, 0), 1);
        KitSetBlend(kKitBlendNone, 255);
        KitSetFontSize(16);
        KitDrawTextFormat(215, 180, KitColor(255, 255, 255), "PASS %d", pass);
        KitDrawTextFormat(215, 205, KitColor(255, 230, 120), "PERFECT %d  GREAT %d  GOOD %d", counts.perfect, counts.great,
                          counts.good);
        KitDrawTextFormat(215, 230, KitColor(255, 230, 120), "POOR %d  MISS %d", counts.poor, counts.miss);
        const int32_t accuracy = PassAccuracyTenths(counts);
        KitDrawTextFormat(215, 260, KitColor(120, 220, 255), "ACCURACY %d.%d%%", accuracy / 10, accuracy % 10);
        KitPresent();
    }
}

// The movie shows the picture of the play clock's song time; before the movie's start, as in
// normal play, nothing of it.
void ShowPracticeMovie(PlayState& state) {
    if (!state.movieDisplay) return;
    const int32_t movieMs = PracticeMovieMs(state.clockMs, state.movieOffsetMs, state.musicTiming);
    state.moviePending = movieMs < 0;
    if (!state.moviePending) KitShowMovieAt(state.movie, movieMs);
}

// One pass: the clock runs in song time from a bar before the passage (the count-in's clicks over
// the music), the music plays stretched from the matching point, and the pass ends once the
// passage's last note is judged. START pauses as in normal play. Returns how the pass ended
// (kSongEnd: played through; kRetry: the pass is to be played again).
LoopEnd RunPracticePass(PlayState& state, const GameRecords& game, const PracticeSetup& setup,
                        const PracticeRange& range, const ChartContext& full) {
    const Settings& s = game.settings;
    PlayField& field = state.fields[0];
    field.chart = PassChart(full, range);
    StartFieldView(field);
    ResetJudgement(field.chart, field.judge, s.RISKY);
    field.gauge = kGaugeStart;
    const MusicTiming songTime{state.musicTiming.musicOffsetMs, state.musicTiming.avDelayMs, 100};
    PassClock clock{PassStartMs(range, setup.countIn), KitNow(), setup.speedPercent};
    KitScriptPlayClock(-1);
    KitPlaySoundFromAt(state.music, MusicPositionForClock(songTime, clock.passStartMs), clock.kitStartMs);
    KitDebugPrint("practice: clock %d at kit clock %d frame %lld", clock.passStartMs, clock.kitStartMs,
                  static_cast<long long>(KitFrameNumber()));
    int32_t nextClick = setup.countIn ? 0 : range.countInClicks;
    // In play the buttons play: no controller function stands in for a menu key.
    const KitKeyAliasScope aliases(kKitAliasNone);
    PauseRequest pause{IsFunctionDown(game.bindings, kFuncStart) != 0};
    StartStampedInput(state.stamped);
    state.previousClockMs = clock.passStartMs;
    while (true) {
        if (PausePressed(pause, IsFunctionDown(game.bindings, kFuncStart) != 0)) {
            const PauseChoice choice = PausePracticePass(state, game.ScreenSnapshot, clock, songTime);
            if (choice == PauseChoice::kRetry) return LoopEnd::kRetry;
            if (choice == PauseChoice::kQuit) return LoopEnd::kQuit;
            if (choice == PauseChoice::kWindowClosed) return LoopEnd::kWindowClosed;
            pause.startWasDown = true;
            // Presses made in the pause menu are not picks.
            StartStampedInput(state.stamped);
        }
        const int32_t now = KitNow();
        state.clockMs = PracticeClockMs(clock.passStartMs, now - clock.kitStartMs, clock.speedPercent);
        state.frameNowMs = now;
        ++state.frameCounter;
        if (state.clockMs >= range.passEndMs) return LoopEnd::kSongEnd;
        // Measured once the music sounds (a pass that starts before the music's first sample waits).
        if (state.music != -1 && state.clockMs >= MusicStartClockMs(songTime) && KitIsSoundPlaying(state.music) == 1) {
            const int32_t drift = MusicDriftMs(songTime, KitSoundPosition(state.music), state.clockMs);
            if (std::abs(drift) > std::abs(state.largestDriftMs)) state.largestDriftMs = drift;
            if (std::abs(drift) > kMaxMusicDriftMs) {
                const int32_t realMs = static_cast<int32_t>(
                    int64_t{MusicStartClockMs(songTime) - clock.passStartMs} * 100 / clock.speedPercent);
                KitPlaySoundFromAt(state.music, 0, clock.kitStartMs + realMs);
                ++state.resyncCount;
            }
        }
        while (nextClick < range.countInClicks && state.clockMs >= CountInClickMs(range, nextClick)) {
            PlayEffect(state.clickSound);
            ++nextClick;
        }
        if (state.clockMs >= 0)
            KitScriptScaledPlayClock(state.clockMs, KitMsAtPassClock(clock, 0), clock.speedPercent);
        KitClearScreen();
        ShowPracticeMovie(state);
        DrawPlayBackground(state, game);
        field.scrollPx = ScrollAt(field.geometry, state.clockMs, 100);
        JudgeField(state, field, s, game.bindings, true, &clock);
        UpdateFieldView(state, field, s);
        field.gauge = kGaugeStart;
        DrawFieldLayers(state, field, game);
        KitSetFontSize(14);
        KitDrawTextFormat(240, 380, KitColor(255, 230, 120), "PRACTICE %d%%  %s", setup.speedPercent,
                          BarRangeText(range).c_str());
        if (KitKeyDown(KitKey::Esc)) return LoopEnd::kEscape;
        state.previousClockMs = state.clockMs;
        KitPresent();
        if (KitPumpMessages() != 0) return LoopEnd::kWindowClosed;
    }
}

}  // namespace

void RunPractice(PlayState& state, const GameRecords& game, const PracticeSetup& setup) {
    PlayField& field = state.fields[0];
    // The range is worked out on the chart as loaded, before REVERSE turns its positions round.
    const PracticeRange range = MakePracticeRange(field.chart, field.geometry, setup.firstBar, setup.lastBar);
    const ChartContext full = field.chart;
    state.secondField = false;
    KitSetSoundStretch(state.music, setup.speedPercent);
    LoopEnd end = LoopEnd::kSongEnd;
    for (int32_t pass = 1; setup.passes == 0 || pass <= setup.passes; ++pass) {
        end = RunPracticePass(state, game, setup, range, full);
        KitScriptPlayClock(-1);
        if (end == LoopEnd::kRetry) {
            KitStopSound(state.music);
            --pass;
            continue;
        }
        if (end != LoopEnd::kSongEnd) break;
        const PassCounts counts = CountsOf(field.chart);
        KitDebugPrint("%s", PassReportLine(pass, counts).c_str());
        KitStopSound(state.music);
        ShowPassCounts(state, game, pass, counts);
        if (KitKeyDown(KitKey::Esc)) break;
    }
    KitStopSound(state.music);
    KitSetSoundStretch(state.music, 100);
    static const char* const kEndNames[] = {"passes done", "window closed", "Esc", "stage failed", "retry", "Quit"};
    KitDebugPrint("practice: ended by %s; speed %d%%, %s, music drift largest %d ms, %d resyncs",
                  kEndNames[static_cast<int>(end)], setup.speedPercent, BarRangeText(range).c_str(),
                  state.largestDriftMs, state.resyncCount);
}

