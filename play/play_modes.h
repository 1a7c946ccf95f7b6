// The play modes that change how the play screen behaves: the adjust screen of ADJUST and
// ADJUST+EFFECT, the hand-over to the chart exports, and the second field's set-up.
#pragma once

#include <string>

#include "gamestate/game_records.h"
#include "play/play_screen.h"

// Step 2 of the frame loop in the ADJUST modes: the adjust screen when requested (resets the play,
// edits and writes the music offset, restarts the clock), else the "Enter" hint and its request.
void RunAdjustStep(PlayState& state, const GameRecords& game);
enum class MusicOffsetWrite { kWritten, kNoMusicFolder, kNotWritten };
// Writes the offset with "%d" to music/AdjustTimer.txt of the song folder. A song without a music
// folder gets none; a music folder that is a link (a song pack can hold one that points anywhere)
// is never written through.
MusicOffsetWrite WriteMusicOffset(const std::string& songFolder, int32_t offsetMs);
// PLAYMODE 3 and 4 after the fade-in: the chart sheet, or the delay report and its sheet.
void RunExportMode(PlayState& state, const PlaySelection& selection, const GameRecords& game);
