// Drawing of the song select: the list, title, info lines, radar, panels, top bar, and the decide
// animation. Drawing changes nothing: every function takes the state as const.
#pragma once

#include <cstdint>
#include <string>

#include "gamestate/game_records.h"
#include "menus/song_select.h"

// Where the sliding parts stand during the opening, exit and decide animations (0 = in place).
struct SelectSlide {
    int rowOffset[11] = {};        // by distance from the current row, added to x
    int tabOffset = 0;             // added to y
    int panelOffset[4] = {};       // added to y, Novice .. Master
    int radarX = 20;
    int blackAlpha = 0;            // black veil over everything (exit)
};
SelectSlide OpeningSlide(int32_t t);
SelectSlide ExitSlide(int32_t t);

const SongEntry& EntrySong(const GameRecords& game, const SelectEntry& entry);
const SongEntry& CurrentSong(const SongSelectState& state, const GameRecords& game);
// Width in pixels of Shift_JIS bytes in a font.
int Cp932Width(std::string_view cp932, int font);

void DrawSongSelectFrame(const SongSelectState& state, const GameRecords& game, const SelectSlide& slide,
                         int32_t nowMs);
// The finder over the list: the search field while it is open, else the chips of the search, order
// and filters in force; the initial shown large after a jump; the notice of a filter that found
// nothing.
constexpr int kSearchFieldX = 384;
constexpr int kSearchFieldY = 26;
constexpr int kSearchFieldWidth = 252;
constexpr int kSearchFieldHeight = 20;
void DrawFinder(const SongSelectState& state, const GameRecords& game, int32_t nowMs);
// The top bar; returns the button under the pointer: 0 none, 1 edit, 2 option, 3 help, 4 practice.
int DrawTopBar(const SongSelectState& state);
// The decide animation's frame t ms after Enter (list, tab, panels and radar moving out behind it).
void DrawDecideFrame(const SongSelectState& state, const GameRecords& game, int32_t t, int32_t nowMs);
