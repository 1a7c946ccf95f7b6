// Stand-in until the play screen lands.
#include "app/shared_helpers.h"
#include "play/play_screen.h"

void RunPlayScreen(PlayState&, int& sceneId, const PlaySelection&, GameRecords&) {
    RunPlaceholderScreen("PLAY");
    sceneId = 1;
}
