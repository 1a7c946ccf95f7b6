// The records that live for the whole run, kept together in one place and passed to the screens
// that use them. The scene loop owns the single instance. Plain records over the rules rooms'
// types: nothing here draws, reads a file or knows a screen.
#pragma once

#include <cstdint>
#include <string>

#include "gamestate/play_selection.h"
#include "gamestate/shared_sounds.h"
#include "library/play_history.h"
#include "library/song_library.h"
#include "menus/settings.h"
#include "update/update_rules.h"

struct GameRecords {
    Settings settings;
    Bindings bindings{};
    SetFile setFile;
    SongLibrary library;
    PlayHistory history;         // every finished play (conf/history.txt)
    VersionInfo version;         // the version check and the update server (update/update_rules.h)
    SharedSounds sounds;
    int ScreenSnapshot = -1;     // 640x480 off-screen image for the fade into play
    int SongPicture = -1;        // the chosen song's picture (song select -> play)
    bool SongPictureMissing = false;
    int PlayerMode = 0;          // 0 one player, 2 one player plus the computer-played second field
    // Test and tool hooks: --play starts one chart directly and ends the program when it returns.
    bool directPlay = false;
    // The delay calibration screen, run by the option screen on its working AVDELAY and TIMING.
    // The start-up sets it: the screen lives in a layer above the menus.
    void (*delayConfig)(int32_t& soundDelay, int32_t& controllerDelay, const Settings& settings,
                        const Bindings& bindings) = nullptr;
};
