// Title menu rules.
#include "menus/title_rules.h"

// Any selection of 1 or less wraps to the last entry, 5.
int TitleSelectionUp(int selection) { return selection <= 1 ? kTitleEntryCount : selection - 1; }
int TitleSelectionDown(int selection) { return selection >= kTitleEntryCount ? 1 : selection + 1; }

int UpdatePlayerModeSwitch(PlayerModeSwitch& state, int playerMode, bool pDown, bool twoDown, bool oneDown,
                           std::string& modeText) {
    if (playerMode == 0) {
        // armedTwo still holds the previous input frame's "2" here and is overwritten only after
        // the check. P therefore counts only in a frame after one in which 2 was already down.
        if (pDown && state.armedTwo) {
            playerMode = 2;
            modeText = "1P2PMODE";
            state.armedTwo = false;
        }
        state.armedTwo = twoDown;
    } else {
        if (pDown && state.armedOne) {
            playerMode = 0;
            modeText = "1PMODE";
            state.armedOne = false;
        }
        state.armedOne = oneDown;
    }
    return playerMode;
}

int TitleEntryAt(int x, int y) {
    if (x < 420 || x >= 620) return 0;
    // Entries are 39 pixels high but only 38 apart: the lower one wins the shared row, as drawn.
    for (int k = kTitleEntryCount; k >= 1; --k) {
        const int top = 212 + 38 * k;
        if (y >= top && y < top + 39) return k;
    }
    return 0;
}

TitleEscape TitleEscapePressed(int selection) {
    // From any other entry, Esc only moves to entry 5.
    if (selection == kTitleEntryCount) return {selection, true};
    return {kTitleEntryCount, false};
}
