// The song select's song information editor and help overlay: inner frame loops over a frozen
// copy of the screen (ScreenSnapshot, filled by the caller).
#pragma once

#include <string>

#include "gamestate/game_records.h"
#include "menus/song_select.h"

// Edits the texts of the song and the radar values of its chart; every stored field goes at once
// into the library and the chart's cache file.
void RunSongInfoEditor(GameRecords& game, const SelectEntry& entry, int chartCode, const SongSelectFonts& fonts);
void RunHelpOverlay(const GameRecords& game, const SongSelectFonts& fonts);

// Stores a field's typed text (fields 1..5 texts, 6..11 radar values clamped to 0..1000).
void StoreEditorField(SongEntry& song, int chartCode, int field, const std::string& typedUtf8);
std::string EditorFieldText(const SongEntry& song, int chartCode, int field);
// The field whose frame holds the point, 0 for none.
int EditorFieldAt(int x, int y);
