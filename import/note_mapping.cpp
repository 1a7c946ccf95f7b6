// Community notes to our notes. No SDL here.
#include "import/note_mapping.h"

#include <algorithm>

// Groups only neighbouring notes that share a tick, so equal ticks must be contiguous in
// track.notes; the lower_bound further down also needs the mapped notes sorted by tick.
std::vector<ImportedNote> MapTrackNotes(const CommunityTrack& track, int64_t sustainCutoffTicks) {
    std::vector<ImportedNote> notes;
    std::vector<int64_t> sustains;
    size_t i = 0;
    while (i < track.notes.size()) {
        const int64_t tick = track.notes[i].tick;
        ImportedNote note;
        note.tick = tick;
        bool hasOpen = false;
        int64_t sustain = 0;
        for (; i < track.notes.size() && track.notes[i].tick == tick; ++i) {
            const CommunityNote& n = track.notes[i];
            if (n.fret == kCommunityOpenFret) {
                hasOpen = true;
                continue;
            }
            // Frets other than the open fret and 0..4 are ignored, so a tick holding only such
            // frets yields no note (the check after the loop).
            if (n.fret < 0 || n.fret > 4) continue;
            // For example, frets 0 and 2 at one tick give lanes 1 | 4 = 5; the same fret twice
            // sets the same bit again.
            note.lanes |= 1 << n.fret;
            sustain = std::max(sustain, n.lengthTicks);
        }
        if (note.lanes == 0 && !hasOpen) continue;
        // A tick with both an open and frets has nonzero lanes here, so the open is dropped.
        note.open = note.lanes == 0;
        notes.push_back(note);
        sustains.push_back(note.open ? 0 : sustain);
    }
    for (size_t k = 0; k < notes.size(); ++k) {
        // The sustain must be strictly longer than the cut-off: with a cut-off of 64, a sustain of
        // 64 stays a plain note.
        if (sustains[k] <= 0 || sustains[k] <= sustainCutoffTicks) continue;
        int64_t end = notes[k].tick + sustains[k];
        // Clamped to the next chord: a note at 480 with sustain 960 and the next at 960 ends at
        // 960, not 1440.
        if (k + 1 < notes.size()) end = std::min(end, notes[k + 1].tick);
        notes[k].longEndTick = end;
    }
    for (const CommunityPhrase& phrase : track.starPower) {
        // A phrase of zero or negative length covers only its own start tick.
        const int64_t end = phrase.lengthTicks > 0 ? phrase.tick + phrase.lengthTicks : phrase.tick + 1;
        // The last note whose tick lies in [phrase.tick, end).
        auto it = std::lower_bound(notes.begin(), notes.end(), end,
                                   [](const ImportedNote& n, int64_t t) { return n.tick < t; });
        // The note before `end` may still precede the phrase, so the tick check below keeps a
        // phrase with no notes inside from marking it.
        if (it == notes.begin()) continue;
        --it;
        if (it->tick >= phrase.tick) it->wailing = 1;
    }
    return notes;
}
