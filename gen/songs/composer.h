// The demo songs as note events: one SongScore per song holds the bars (meter and tempo), the lead,
// bass, drum and pad events. The music is rendered from these events and every chart is derived
// from the same events, so a chart note always falls on a note the player hears.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gen/songs/synth.h"

// Time unit of the events: one tick is a sixteenth note (1/16 of a whole note).
constexpr int kTicksPerBeat = 4;

struct SongBar {
    int startTick = 0;
    int ticks = 16;  // 16 for 4/4, 12 for 3/4
    int bpm = 120;
};

struct MusicNote {
    int tick = 0;
    int ticks = 1;
    int pitch = 60;  // MIDI note number
    float velocity = 1.0f;
};

struct DrumHit {
    int tick = 0;
    DrumKind kind = DrumKind::Kick;
    float velocity = 1.0f;
};

struct PadChord {
    int tick = 0;
    int ticks = 16;
    std::vector<int> pitches;
};

// The General MIDI sounds a song is played with; programs are numbered 1..128 as in the GM list,
// drum kits by their preset number in the percussion bank. The lead is always the overdriven guitar.
struct BandSound {
    int bassProgram = 34;  // 34 Electric Bass (finger), 35 Electric Bass (pick)
    int keysProgram = 90;  // the chords: a piano, an organ or a pad
    int drumKit = 0;       // 0 Standard, 8 Room, 16 Power, 24 Electronic
};

struct SongScore {
    std::vector<SongBar> bars;
    std::vector<MusicNote> lead;
    std::vector<MusicNote> bass;
    std::vector<DrumHit> drums;
    std::vector<PadChord> pads;
    BandSound sound;
    int keyRoot = 40;            // lowest tonic of the bass register
    double leadInSeconds = 0.0;  // silence before tick 0 in the rendered music
    uint32_t seed = 1;
    int TotalTicks() const { return bars.empty() ? 0 : bars.back().startTick + bars.back().ticks; }
};

enum class Groove { Rock, Dance, Funk, Ballad };

struct SectionPlan {
    char name = 'A';          // sections with the same name repeat the same melody
    int bars = 8;
    int bpm = 120;
    int beatsPerBar = 4;      // 4 or 3
    std::vector<int> chords;  // scale degree (0 = tonic) of each bar, repeated when shorter
    int melodyDensity = 1;    // 0 sparse, 1 eighths, 2 sixteenth runs; -1 no melody
};

struct SongPlan {
    uint32_t seed = 1;
    Groove groove = Groove::Rock;
    bool minor = false;
    int keyRoot = 40;
    BandSound sound;
    double leadInSeconds = 0.0;
    std::vector<SectionPlan> sections;
};

SongScore ComposeSong(const SongPlan& plan);
// Seconds from tick 0 (without the lead-in), following every tempo change.
double TickToSeconds(const SongScore& score, double tick);
