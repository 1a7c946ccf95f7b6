// Title screen and main menu.
#pragma once

#include <cstdint>
#include <string>

#include "gamestate/shared_sounds.h"
#include "lang/language.h"
#include "menus/title_rules.h"
#include "update/update_rules.h"

struct TitleState {
    bool loaded = false;
    int menuPlain[5] = {-1, -1, -1, -1, -1};      // img/menu_notselect.png, entry k + 1
    int menuSelected[5] = {-1, -1, -1, -1, -1};   // img/menu_select.png
    int titleImage = -1;
    int backgroundImage = -1;
    int selection = 1;                            // 1..5, survives visits
    double pulsePhase = 0.0;
    bool waitFlag = true;                         // pause 150 ms after the frame
    PlayerModeSwitch modeSwitch;
    std::string modeText;                         // "1P2PMODE" / "1PMODE" once switched
    std::string UpdateStatusText;                 // built once per run from the version check
    bool statusFromCheck = false;                 // it still is the version check's line
    Language statusLanguage = Language::kJapanese;  // the language it was built in
    int mouseX = 0;
    int mouseY = 0;
    int updateState = 1;                          // 1 link offered, 0 attempt failed, 2 update completed
    int statusWidth = 0;                          // pixel width of the status line (places the link)
};

// Runs until an entry is chosen; writes the next SceneId (1 to 5). 2 then P switches playerMode
// (0 one player, 2 with the computer-played second field); the update link runs the self-update
// on version.
void RunTitleScreen(TitleState& state, int& sceneId, int& playerMode, VersionInfo& version,
                    const SharedSounds& sounds);
