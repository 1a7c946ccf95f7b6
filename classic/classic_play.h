// Classic play screen: the state of one play, the images kept for the run, and the drawing of the
// three-lane field. Draw functions take const state and change nothing but the screen.
#pragma once

#include <array>
#include <cstdint>

#include "classic/classic_chart.h"
#include "classic/classic_judge.h"
#include "menus/settings.h"
#include "menus/stamped_input.h"
#include "play/play_clock.h"

struct ClassicImages {
    bool loaded = false;
    std::array<std::array<int, 16>, 3> notes{};   // R, G, B: 16 animation cells each
    std::array<int, 5> judgements{};              // JudgeKind order
    std::array<int, 5> lights{};                  // cells 0, 1, 2: the R, G, B button lights
    int background = -1;
    int open = -1;
};
void LoadClassicImages(ClassicImages& images);

struct ClassicPlayState {
    ClassicChart chart;
    ClassicJudgeState judge;
    ClassicRules rules;
    std::array<int32_t, 3> laneX{26, 58, 90};     // R, G, B (LEFT swaps R and B)
    ClassicRange notesVisible;
    ClassicRange barsVisible;
    std::array<bool, 3> held{};                   // R, G, B held this frame
    int32_t scrollPx = 0;
    int32_t clockStartMs = 0;
    int32_t clockMs = 0;
    int32_t frameCounter = 0;
    int32_t frameNowMs = 0;                       // the KitNow reading this frame's clock stands for
    int32_t previousClockMs = 0;
    StampedInput stamped;                         // the player's input changes, stamped
    int32_t startState = 0;                       // 2 or 1 at the start, 0 once the music runs
    MusicTiming timing;                           // no AVDELAY here
    int music = -1;
};

// The lane top cap, the three judge markers and (DARK 0 only) the lane lines and base line.
void DrawClassicFrame(int32_t dark, int32_t reverse);
// The still field before play: background, lanes, the notes and bar lines in view at clock 0.
void DrawClassicIntro(const ClassicPlayState& state, const ClassicImages& images, int32_t dark, int32_t reverse,
                      int animationCell);
// One frame of play in its drawing order: background, lights, notes, combo, score, bar lines, frame
// and judgement text.
void DrawClassicPlayFrame(const ClassicPlayState& state, const ClassicImages& images, const Settings& settings,
                          int animationCell);
