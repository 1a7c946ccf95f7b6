// The self-update's progress frames on the title's picture.
#pragma once

#include <string>

// Clears the screen, draws img/top_bg.png and img/title.png (as the title loaded them), the message
// at (5, 460) in white, and presents the frame.
void ShowUpdateMessage(int backgroundImage, int titleImage, const std::string& message);
