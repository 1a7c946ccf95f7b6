// Drawing of the five-button play field: images, the lane frame, digits, the static background
// composed once per play, and the per-frame layers. Draw functions take const state and change
// nothing but the screen.
#pragma once

#include <cstdint>

#include "gamestate/game_records.h"
#include "play/play_screen.h"

// Loads the play images (once per run) and makes the three off-screen images.
void LoadPlayImages(PlayImages& images);

// The lane frame, judge line and lane heads of the player's field, by DARK, JUDGE, REVERSE, LEFT.
void DrawLaneFrame(int32_t dark, int32_t judge, int32_t reverse, int32_t left);
// The same for the computer-played second field (379 pixels to the right).
void DrawSecondLaneFrame(int32_t dark, int32_t judge, int32_t reverse);
// One lane's hit explosion elapsedMs after the hit: the cell at (laneX - 19, judgeImageY - 17)
// brightening for 40 ms (added to the field, never darkening it), then eaten by a growing black
// circle until 80 ms; nothing after.
void DrawHitExplosion(int laneX, int judgeImageY, int image, int32_t elapsedMs);
// Digits of a non-negative number. style: 'c' combo, 's' small, 'o' score, 'w' 'g' 'y' 'r' large.
void DrawNumber(int y, int32_t value, int x, char style);

// Composes the background (movie display off) or the info and title panels (on).
void ComposeStaticBackground(const PlayState& state, const GameRecords& game, int32_t chartCode);

// Movie mode: the title and info panels, the lane back images, separators and lane frames.
void DrawMoviePanels(const PlayState& state, const GameRecords& game);
// Step 6 of the frame loop without the movie's start (the screen does that): the background
// image, or the movie with the panels, the lane back images and the lane heads.
void DrawPlayBackground(const PlayState& state, const GameRecords& game);
// The per-frame layers of one field, in their order: lane lights, held long note, bar lines,
// notes, shutters, combo, score, wailing fire, gauge, judgement text, explosions.
void DrawFieldLayers(const PlayState& state, const PlayField& field, const GameRecords& game);
// What the gauge intro and the fade-in show of a field: the gauge and, for the intro, the notes
// and bar lines in the visible range.
void DrawGauge(const PlayState& state, const PlayField& field, int32_t clockMs);
void DrawIntroField(const PlayState& state, const PlayField& field);
