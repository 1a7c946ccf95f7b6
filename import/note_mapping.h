// The mapping rules from a community track to our notes: chords, opens, sustains and star power.
// Plain functions over plain records. No SDL here.
#pragma once

#include <cstdint>
#include <vector>

#include "import/community_chart.h"

// One note of our chart at a community tick.
struct ImportedNote {
    int64_t tick = 0;
    int32_t lanes = 0;          // R 1, G 2, B 4, Y 8, P 16 (frets 0..4 in order)
    bool open = false;          // an open note (lanes 0)
    int64_t longEndTick = -1;   // a long note ends here; -1 for a plain note
    int32_t wailing = 0;        // 1 on the last note of a star-power phrase
};

// Notes at one tick form one chord (a fret twice counts once); an open note at a tick with frets is
// dropped. A chord sustained longer than the format's cut-off (sustainCutoffTicks, the play rules'
// CommunityPlayRules::sustainCutoffTicks; the longest sustain of the chord counts) becomes a long
// note that ends at its sustain's end or at the next note, whichever comes first; an open note
// stays plain. The last note inside each star-power phrase gets wailing type 1.
std::vector<ImportedNote> MapTrackNotes(const CommunityTrack& track, int64_t sustainCutoffTicks);
