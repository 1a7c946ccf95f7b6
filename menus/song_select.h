// Song select screen: the list of five-button songs, the chart choice, the preview music, the
// editor and help overlay, and the start of play.
#pragma once

#include <cstdint>
#include <vector>

#include "gamestate/game_records.h"
#include "menus/song_finder.h"
#include "menus/song_preview.h"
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
    bool funcWailing = false;   // opens the practice set-up, as T does
    int pick = 0;   // 2 PICK(UP), 1 PICK(DOWN), 0 none
    // The finder's keys.
    bool search = false, pageUp = false, pageDown = false, home = false, end = false, random = false;
    bool filterChart = false, filterUncleared = false;
};

// The finder of the song select: the search, filters and order in force, what the list was built
// from, the open search field and the letter shown while jumping.
struct SongFinder {
    FinderChoice choice;
    std::vector<FinderSong> songs;    // every five-button song, in scan order
    std::vector<int> ordered;         // songs in SortOrder
    int orderedSort = -1;             // the SortOrder and chart `ordered` was made for
    int orderedChart = -1;
    std::vector<int> rows;            // songs shown, in list order (list[i] is songs[rows[i]].entry)
    bool matched = true;              // the query finds some song (else the list shows the last that did)
    bool fieldOpen = false;           // the search field takes the typing
    int textInput = -1;
    std::string queryBefore;          // the query the field opened with (Esc goes back to none)
    bool waitRelease = false;         // Enter or Esc that closed something: ignored until let go
    char jumpInitial = 0;             // shown large for a moment after a jump
    int32_t jumpTimeMs = 0;
    int32_t noticeTimeMs = -100000;   // "no song" notice after a filter that would leave nothing
};

// Lives for the run: the list, its order, the cursor and the chosen chart survive visits and plays.
struct SongSelectState {
    bool loaded = false;
    SongSelectImages images;
    std::vector<SelectEntry> list;
    int SortOrder = 0;                // SongSortOrder; 0 and 1 are the two orders of old
    int cursor = 0;
    int currentChart = 9;
    int PreferredChart = 9;
    ListMotion motion;
    int32_t startTimeMs = 0;
    int32_t chartChangeTimeMs = 0;
    int titleSkipBytes = 0;
    SongPreview preview;              // preview, its loaded flag and load (start) time
    SelectEntry previewStartSong;     // the song whose preview start point previewStartMs is
    int32_t previewStartMs = -1;      // -1 not read yet
    int mouseX = 0;
    int mouseY = 0;
    SelectInput input;
    SelectInput previousInput;
    SongSelectFonts fonts;
    PracticeChoices practice;         // the practice set-up of every chart practised in this run
    SongFinder finder;
};

// Runs until a chart is chosen (SceneId 7, selection written), a practice is set up (SceneId 8,
// selection and practice.chosen written) or the player leaves (SceneId 0).
void RunSongSelect(SongSelectState& state, int& sceneId, PlaySelection& selection, GameRecords& game);
