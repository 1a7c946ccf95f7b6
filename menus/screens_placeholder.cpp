// Stand-ins until the menu screens land.
#include "app/shared_helpers.h"
#include "menus/option_screen.h"
#include "menus/song_select.h"
#include "menus/title_screen.h"
#include "kit/kit.h"

// Each of these screen entry points shows a placeholder screen with the screen's label through
// RunPlaceholderScreen, ignores its state arguments and, where it has one, sets sceneId to a fixed
// value.
void RunTitleScreen(TitleState&, int& sceneId, GameRecords&) {
    RunPlaceholderScreen("TITLE");
    sceneId = 5;
}

void RunSongSelect(SongSelectState&, int& sceneId, PlaySelection&, GameRecords&) {
    RunPlaceholderScreen("SONG SELECT");
    sceneId = 0;
}

void RunOptionScreen(GameRecords&) { RunPlaceholderScreen("OPTION"); }
