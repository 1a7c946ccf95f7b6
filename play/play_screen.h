// Five-button play screen: the state of one play (both fields, the clock, the song's sounds and
// movie, the adjust mode) and the screen routine.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "gamestate/game_records.h"
#include "library/skill_colours.h"
#include "menus/stamped_input.h"
#include "play/auto_play.h"
#include "play/chart.h"
#include "play/field_view.h"
#include "play/hit_timing.h"
#include "play/judge.h"
#include "play/play_clock.h"
#include "play/score.h"

// The option values one field plays with: the player's settings, or the fixed values of the
// computer-played second field.
struct FieldOptions {
    int32_t hiSpeedTenths = 10;
    int32_t dark = 0;
    int32_t reverse = 0;
    int32_t left = 0;
    int32_t judge = 0;
    int32_t timing = 0;
    int32_t inShutter = 0;
    int32_t outShutter = 0;
    int32_t hidsud = 0;
    int32_t position = 0;      // judgement text position, 3 none
    int32_t combo = 0;         // 0 shown
    int32_t risky = 0;
    int32_t random = 0;
    int32_t autoValue = 0;
};
FieldOptions PlayerFieldOptions(const Settings& settings);
FieldOptions SecondPlayerFieldOptions(const Settings& settings);

struct PlayField {
    FieldOptions options;
    int32_t xShift = 0;            // 0 the player's field, 379 the second field
    bool active = false;
    ChartContext chart;
    JudgeState judge;
    ScrollGeometry geometry;
    JudgeRules rules;
    GaugeSteps gaugeSteps;
    AutoModes autoModes;
    int32_t gauge = 0;
    int32_t scrollPx = 0;
    VisibleRange notesVisible;
    VisibleRange barsVisible;
    ComboPulse pulse;
    bool pulseFrame = false;
    bool dangerActive = false;
    int32_t dangerStartMs = 0;
    HitTiming timing;              // offsets of the judged picks
};

// Images of the play screen, loaded once per run.
struct PlayImages {
    std::array<int, 5> heads{-1, -1, -1, -1, -1};
    std::array<int, 5> longBodies{-1, -1, -1, -1, -1};
    std::array<int, 5> explosions{-1, -1, -1, -1, -1};
    int open = -1;
    std::array<int, 3> wailingMarks{-1, -1, -1};
    int noteBack = -1;
    int background = -1;
    std::array<int, 12> perfect{};
    std::array<int, 12> great{};
    std::array<int, 5> good{};
    std::array<int, 6> poor{};
    std::array<int, 6> miss{};
    int gaugeFrame = -1;
    int gaugeLettering = -1;
    int gaugeBar = -1;
    int gaugeDangerBar = -1;
    int dangerTile = -1;
    std::array<int, 3> fire{-1, -1, -1};
    int namePlate = -1;
    int titlePlate = -1;
    std::array<int, 4> difficultyPlates{-1, -1, -1, -1};
    std::array<int, 2> partLabels{-1, -1};
    std::array<int, 11> levelDigits{};
    std::array<int, 11> levelDigitsSmall{};
    // Composed once per play.
    int staticBackground = -1;     // 640 x 480
    int infoPanel = -1;            // 157 x 161
    int titlePanel = -1;           // 157 x 65
};

struct PlayState {
    bool imagesNotLoaded = true;
    PlayImages images;
    NamePlateLetters nameLetters;
    std::array<PlayField, 2> fields;   // [0] the player, [1] the computer-played second field
    bool secondField = false;          // PlayerMode 2

    // Song and chart of this play.
    std::string songFolder;            // "data/<category>/<song>/" (raw bytes)
    // A community song folder keeps its AdjustTimer.txt beside its records, in this folder below
    // data/ (ending in "/"); empty for our own songs (music/AdjustTimer.txt).
    std::string communityRecordFolder;
    std::string songTitle;             // UTF-8
    int32_t levelHundredths = 0;
    std::string playerName;            // Shift_JIS bytes of the name plate

    // Timing.
    int32_t clockStartMs = 0;
    int32_t clockMs = 0;
    int32_t frameCounter = 0;
    int32_t frameNowMs = 0;            // the KitNow reading this frame's clock stands for
    int32_t previousClockMs = 0;       // the clock of the frame before
    StampedInput stamped;              // the player's input changes, stamped
    int timingFont = -1;               // the timing text (TIMING_DISPLAY), made for each play
    int32_t startState = 0;            // 2, 1, then 0 while running
    MusicTiming musicTiming;
    int32_t movieOffsetMs = 0;
    bool movieDisplay = false;
    bool moviePending = true;
    int32_t scoreBoost = 1;

    // Per-play resources.
    int music = -1;
    int movie = -1;
    int bombSound = -1;
    int clickSound = -1;

    // ADJUST and ADJUST+EFFECT.
    bool adjustRequested = false;
    int32_t adjustChangeMs = 0;
    int32_t clickIndex = 0;

    // Largest |drift| between music and clock seen by the synchronisation (ms), for measurements.
    int32_t largestDriftMs = 0;
    int32_t resyncCount = 0;
};

struct PracticeSetup;

// Plays the chart of the selection; leaves SceneId at 1 (song select), or 7 when the pause chose
// Retry. With a practice set-up: passes of a passage at the practice speed, without result,
// records or statistics.
void RunPlayScreen(PlayState& state, int& sceneId, const PlaySelection& selection, GameRecords& game,
                   const PracticeSetup* practice = nullptr);

// Frees the movie, the music, both effect sounds and every chart table of both fields.
void ReleasePlayResources(PlayState& state);
// Shows a load error at the top left, releases the play, waits for a key and sets SceneId to 1.
void ShowLoadError(PlayState& state, int& sceneId, const std::string& messageUtf8);
// The stage-failed picture and sound, 3000 ms.
void ShowStageFailed();
