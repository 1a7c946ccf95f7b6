// Song select screen: the list of five-button songs, the chart choice, the preview music, the
// editor and help overlay, and the start of play.
#pragma once

#include <cstdint>
#include <vector>

#include "gamestate/game_records.h"
#include "menus/song_select_rules.h"
#include "practice/practice_setup.h"

// Images loaded on the first visit with songs and kept for the run.
struct SongSelectImages {
    int background = -1;
    int rowBar = -1;
    int rowLight = -1;
    int guitarTab = -1;
    int bassTab = -1;
    int panels[4][3] = {{-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}};  // Nov, Reg, Exp, Mst
    int scrollFrame = -1;
    int scrollMarker = -1;
    int radar = -1;
    int editButton[2] = {-1, -1};     // cell 0 highlighted, cell 1 normal
    int optionButton[2] = {-1, -1};
    int helpButton[2] = {-1, -1};
    int fullMark = -1;
    int excMark = -1;
    int decideDisc = -1;
    int decideTitle = -1;
    int decideLevelPlate[2] = {-1, -1};   // guitar, bass
    int decideDifficulty[4] = {-1, -1, -1, -1};
    int decideDigits[12] = {};
    int decideSmallDigits[12] = {};
    int levelDigits[13] = {};         // img/numsmall.png
    int rateDigits[13] = {};          // img/numsmallskill.png
    int decideSound = -1;             // sound/decide.mp3
};

struct SongSelectFonts {
    int list = -1;
    int title = -1;
    int decideTitle = -1;
    int small = -1;
};

// Held keys and controller functions of one frame.
struct SelectInput {
    bool up = false, down = false, right = false, left = false, keyB = false, keyY = false, keyP = false;
    bool funcR = false, funcG = false, funcB = false, funcY = false, funcP = false;
    int pick = 0;   // 2 PICK(UP), 1 PICK(DOWN), 0 none
};

// Lives for the run: the list, its order, the cursor and the chosen chart survive visits and plays.
struct SongSelectState {
    bool loaded = false;
    SongSelectImages images;
    std::vector<SelectEntry> list;
    int SortOrder = 0;
    int cursor = 0;
    int currentChart = 9;
    int PreferredChart = 9;
    ListMotion motion;
    int32_t startTimeMs = 0;
    int32_t chartChangeTimeMs = 0;
    int titleSkipBytes = 0;
    int preview = -1;
    bool previewLoaded = false;
    int32_t previewLoadTimeMs = 0;
    int mouseX = 0;
    int mouseY = 0;
    SelectInput input;
    SelectInput previousInput;
    SongSelectFonts fonts;
    PracticeChoices practice;         // the practice set-up of every chart practised in this run
};

// Runs until a chart is chosen (SceneId 7, selection written), a practice is set up (SceneId 8,
// selection and practice.chosen written) or the player leaves (SceneId 0).
void RunSongSelect(SongSelectState& state, int& sceneId, PlaySelection& selection, GameRecords& game);
