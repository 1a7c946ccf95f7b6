// Stand-ins until the classic style lands.
#include "app/shared_helpers.h"
#include "classic/classic_screens.h"

void RunClassicSongSelect(int& sceneId, PlaySelection&, GameRecords&) {
    RunPlaceholderScreen("CLASSIC SONG SELECT");
    sceneId = 0;
}

void RunClassicPlay(const PlaySelection&, int& sceneId, GameRecords&) {
    RunPlaceholderScreen("CLASSIC PLAY");
    // Whatever happens, the run returns to scene 2.
    sceneId = 2;
}
