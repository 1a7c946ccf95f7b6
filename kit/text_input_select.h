// Text entry with its text selected: the next typed character replaces the whole text (as a
// field opened for a new value expects), Backspace or Delete empties it, and a caret key keeps
// the text and ends the selection. Kept apart from kit.h so that few files depend on it.
#pragma once

// Selects the whole text of an input (after KitSetInputText); KitSetInputText clears the selection.
void KitSelectInputText(int input);
// Whether the input's text is selected.
bool KitIsInputTextSelected(int input);
