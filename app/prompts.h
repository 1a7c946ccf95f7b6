// What to press, as every waiting screen names it: the keyboard key and the controller function
// together, so the picture is the same whichever device the player uses.
#pragma once

constexpr const char* kPromptConfirm = "Enter / START";
constexpr const char* kPromptBack = "Esc / SELECT";
constexpr const char* kPromptCursor = "↑↓ / R G";
constexpr const char* kPromptSides = "←→ / ピック";
