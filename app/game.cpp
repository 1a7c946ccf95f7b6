// Start-up in its fixed order, the scene loop dispatching on SceneId, and shutdown.
#include "app/game.h"

#include "app/direct_play.h"
#include "app/start_up.h"
#include "classic/classic_screens.h"
#include "gamestate/game_records.h"
#include "kit/audio_capture.h"
#include "kit/files.h"
#include "kit/kit.h"
#include "lang/tr.h"
#include "library/play_history.h"
#include "library/skill_summary.h"
#include "menus/menu_aliases.h"
#include "menus/option_screen.h"
#include "menus/song_select.h"
#include "menus/title_screen.h"
#include "play/play_screen.h"
#include "practice/practice_rules.h"
#include "screens/waits.h"
#include "tools/delay_config.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

void LoadSharedSounds(SharedSounds& sounds) {
    sounds.SoundCancel = LoadSoundMemBase("sound/cancel.mp3", 3, -1);
    sounds.SoundAff = LoadSoundMemBase("sound/aff.wav", 3, -1);
    sounds.SoundAffLong = LoadSoundMemBase("sound/afflong.wav", 3, -1);
    sounds.SoundDecide = LoadSoundMemBase("sound/decidefund.wav", 3, -1);
    KitSetSoundVolume(sounds.SoundAff, 100);
    KitSetSoundVolume(sounds.SoundAffLong, 70);
}

// The language before the first text is drawn: the player's choice in conf/set.conf, else (no
// choice yet) the system locale.
void ChooseStartLanguage() {
    const auto text = ReadWholeFile("conf/set.conf", 1u << 20);
    const SetFile set = ParseSetFileText(text ? &*text : nullptr);
    Language language = Language::kJapanese;
    if (!ParseLanguageCode(set.language, language))
        language = LanguageFromLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
    UseLanguage(language, kLocaleDir);
}

void ShowLoadingPause() {
    KitClearScreen();
    DrawLoadingImage();
    KitPresent();
    KitWait(1000);
}

void RunSceneLoop(int& sceneId, TitleState& title, SongSelectState& songSelect, PlayState& play,
                  PlaySelection& selection, GameRecords& game) {
    while (KitPumpMessages() == 0) {
        switch (sceneId) {
            case 0: RunTitleScreen(title, sceneId, game.PlayerMode, game.version, game.sounds); break;
            case 1: RunSongSelect(songSelect, sceneId, selection, game); break;
            case 2:
                RunClassicSongSelect(sceneId, selection, game);
                ShowLoadingPause();
                break;
            case 3:
                RunSkillSummary(game.library);
                sceneId = 0;
                ShowLoadingPause();
                break;
            case 4:
                RunOptionScreen(game);
                sceneId = 0;
                KitWait(20);
                break;
            case 5: return;
            case 6: RunClassicPlay(selection, sceneId, game); break;
            case 7: RunPlayScreen(play, sceneId, selection, game); break;
            case 8: RunPlayScreen(play, sceneId, selection, game, &songSelect.practice.chosen); break;
            default: break;
        }
    }
}

// Test and tool start: the calibration on the TIMING and AVDELAY of conf/seq.conf, written back as
// the option screen's save writes it; the program then ends.
void RunDirectDelayConfig(GameRecords& game) {
    Settings& s = game.settings;
    int32_t timing = s.TIMING;
    int32_t avDelay = s.AVDELAY;
    DelayConfig(avDelay, timing, s, game.bindings);
    s.TIMING = timing;
    s.AVDELAY = avDelay;
    if (!SaveSettings(s)) std::fprintf(stderr, "delay-config: conf/seq.conf could not be written\n");
    std::fprintf(stderr, "delay-config: TIMING=%d AVDELAY=%d\n", s.TIMING, s.AVDELAY);
}

}  // namespace

int RunGame(const CommandLine& commandLine) {
    // The run's records; the game's state records are large, so they live on the heap.
    auto game = std::make_unique<GameRecords>();
    auto title = std::make_unique<TitleState>();
    auto songSelect = std::make_unique<SongSelectState>();
    auto play = std::make_unique<PlayState>();
    PlaySelection selection;
    int sceneId = 0;
    game->PlayerMode = 0;
    game->delayConfig = DelayConfig;

    // A crash while a file was written leaves its temporary file; the file itself is whole. (The
    // song folders are cleaned the same way by the scan.)
    RemoveStaleTempFiles("conf");
    RemoveStaleTempFilesBelow("output_img");
    RemoveStaleTempFilesBelow("delay_output_img");
    bool settingsOpened = false;
    game->settings = LoadSettings(&settingsOpened);
    ChooseStartLanguage();
    KitConfigure(commandLine.kit);
    KitCaptureAudio(commandLine.captureAudio);
    if (settingsOpened && game->settings.FULLSCREEN == 1) ChangeWindowMode(1);
    KitSetWindowTitle("PlektoraVX");
    game->version.CurrentVersion = kProgramVersion;
    KitSetScreenMode(640, 480, 32, 60);
    if (KitInit() == -1) return -1;
    KitSetDrawTarget(kKitBackBuffer);
    game->ScreenSnapshot = KitMakeImage(640, 480, 0);
    LoadSharedSounds(game->sounds);
    RunLibraryScan(*game);
    game->history = LoadPlayHistory(kPlayHistoryPath);
    ApplyMenuKeyAliases(game->bindings);

    int exitCode = 0;
    if (!commandLine.playSong.empty()) {
        // Test and tool start: one chart, then the program ends instead of going to song select.
        game->directPlay = true;
        const std::string error =
            FindPlaySelection(game->library, commandLine.playSong, commandLine.playChart, selection);
        if (error.empty() && IsFiveButtonChart(selection.chartCode)) {
            // A retry chosen in the pause leaves the scene at 7: the same chart once more.
            sceneId = 7;
            PracticeSetup practice;
            practice.speedPercent = commandLine.practiceSpeed;
            practice.firstBar = commandLine.practiceFirstBar;
            practice.lastBar = commandLine.practiceLastBar;
            practice.passes = commandLine.practiceLoops;
            do RunPlayScreen(*play, sceneId, selection, *game, commandLine.practiceSpeed != 0 ? &practice : nullptr);
            while (sceneId == 7);
        } else if (error.empty()) {
            sceneId = 6;
            do RunClassicPlay(selection, sceneId, *game);
            while (sceneId == 6);
        } else {
            std::fprintf(stderr, "PlektoraVX: %s\n", error.c_str());
            exitCode = 2;
        }
    } else if (commandLine.delayConfig) {
        RunDirectDelayConfig(*game);
    } else {
        RunSceneLoop(sceneId, *title, *songSelect, *play, selection, *game);
    }

    KitUnregisterFontFile(kPrivateFontFile);
    KitEnd();
    return exitCode;
}
