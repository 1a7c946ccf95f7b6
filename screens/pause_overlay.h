// The pause of five-button and classic play: START opens a menu of Continue, Retry and Quit over
// the frozen field. The play screens stop and restart their own clock and media around it.
#pragma once

enum class PauseChoice { kContinue, kRetry, kQuit, kWindowClosed };

constexpr int kPauseEntryCount = 3;
// The cursor over the three entries, wrapping.
int PauseCursorStep(int selected, bool upPressed, bool downPressed);
PauseChoice PauseChoiceOf(int selected);
const char* PauseChoiceName(PauseChoice choice);   // "continue", "retry", "quit", "window closed"

// START on its press: the state starts as START is on entry to the play, so a START held from the
// screen before does not pause at once.
struct PauseRequest {
    bool startWasDown = true;
};
bool PausePressed(PauseRequest& request, bool startDown);

// Runs the menu's own frame loop over frozenImage (a 640x480 copy of the last play frame) until a
// choice: Up/Down (or R/G) move, Enter (or START) chooses, Esc (or SELECT) quits. Frames are
// presented as in play, so the virtual clock advances by whole frames while paused.
PauseChoice RunPauseOverlay(int frozenImage);
