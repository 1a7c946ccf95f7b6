// The song select's preview music: the current song's music, decoded by the kit's worker while the
// list rests, played looped from its start point and faded in from the moment it sounds.
#pragma once

#include <cstdint>
#include <string>

#include "menus/song_select_rules.h"

struct SongPreview {
    int sound = -1;                  // streamed sound (-1 none)
    bool requested = false;          // its decoding was asked for, of `song`
    SelectEntry song;
    bool started = false;            // it was started (or tried and held nothing)
    int32_t startedAtMs = 0;         // the fade-in counts from here
};

// One frame: asks for, starts, stops or drops the preview by the rules of NextPreviewStep and sets
// its volume. songFolder ends with "/" ("data/<category>/<song>/"); startMs is its start point.
void UpdateSongPreview(SongPreview& preview, const SelectEntry& current, const std::string& songFolder,
                       int32_t startMs, int32_t restMs, int32_t nowMs);
void StopSongPreview(SongPreview& preview);   // silent; what was decoded is kept
void DropSongPreview(SongPreview& preview);   // freed, its decoding stopped
