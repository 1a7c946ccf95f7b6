// The self-update's screen: the attempt runs beside a frame loop on the title's picture that shows
// its step and the download's progress and lets the player cancel it.
#pragma once

#include <string>

#include "update/update_rules.h"

// The title's pictures, as the title loaded them (img/top_bg.png, img/title.png).
struct UpdateBackdrop {
    int backgroundImage = -1;
    int titleImage = -1;
};

// Runs one attempt in programFolder (RunSelfUpdate) on a thread of its own while the frame loop
// draws, each frame, the step's message at (5, 460) in white and, while downloading, the bytes and
// per cent received above it. Esc cancels the attempt until its files start moving (the partial
// download is removed); a closed window or SIGTERM cancels it the same way and returns at once
// the attempt has stopped, within a second while it downloads. Returns true when the update
// completed; UpdateStatusText then holds the attempt's final message.
bool RunUpdateScreen(const UpdateBackdrop& backdrop, const std::string& programFolder, const VersionInfo& version,
                     std::string& UpdateStatusText);
