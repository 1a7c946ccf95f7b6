// What to press, as every waiting screen names it: the keyboard key and the controller function
// together, so the picture is the same whichever device the player uses.
#pragma once

#include "lang/tr.h"

constexpr const char* kPromptConfirm = "Enter / START";
constexpr const char* kPromptBack = "Esc / SELECT";
constexpr const char* kPromptCursor = "↑↓ / R G";
constexpr const char* kPromptSides = TrMark("←→ / ピック");  // shown through Tr

// One line of prompts, right-aligned at y (the bottom line by default) on a dark strip, in the
// default font at size 12 (which it leaves set).
void DrawPromptLine(const char* text, int y = 465);
