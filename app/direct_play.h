// The --play CATEGORY/SONG --chart STEM test option: finds the chart in the scanned library.
#pragma once

#include <string>

#include "gamestate/game_records.h"

// Fills selection from "CATEGORY/SONG" (folder names, or their display names) and a chart stem
// (classic BscG3 ... ExtO3, five-button NovG5 ... MstB5). Returns an error text, empty on success.
std::string FindPlaySelection(const SongLibrary& library, const std::string& categoryAndSong,
                              const std::string& stem, PlaySelection& selection);
