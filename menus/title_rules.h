// Rules of the title menu: the wrapping selection and the hidden player-mode switch. No kit here.
#pragma once

#include <string>

constexpr int kTitleEntryCount = 5;
// Up / Down with wrapping over the entries 1..5.
int TitleSelectionUp(int selection);
int TitleSelectionDown(int selection);

// Holding 2 and then pressing P switches to the mode with the computer-played second field;
// holding 1 and then pressing P switches back. Evaluated only in frames with some input.
struct PlayerModeSwitch {
    bool armedTwo = false;   // "2" was down in the last frame with input (mode 0)
    bool armedOne = false;   // "1" was down in the last frame with input (mode 2)
};
// Returns the new PlayerMode; modeText is set when the mode changes.
int UpdatePlayerModeSwitch(PlayerModeSwitch& state, int playerMode, bool pDown, bool twoDown, bool oneDown,
                           std::string& modeText);

// The entry whose picture (200x39 at (420, 212 + 38 k)) holds the point, 1..5, or 0 for none.
int TitleEntryAt(int x, int y);
// Esc (or SELECT) on the title: the first press moves to the exit entry, a press there chooses it.
struct TitleEscape {
    int selection = 1;
    bool choose = false;
};
TitleEscape TitleEscapePressed(int selection);
