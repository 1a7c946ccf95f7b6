// What the importer takes from a community five-fret chart (the ".chart" text format and the MIDI
// "notes.mid" format) before it becomes our own chart: the tempo and metre maps in ticks, the
// guitar and bass notes per difficulty with their sustains and star-power phrases, and the song
// texts. Plain records, filled by the readers (import/chart_text_reader.h, import/midi_reader.h).
// No SDL here.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Difficulties in the community's order; our stems map Expert -> Mst, Hard -> Exp, Medium -> Reg,
// Easy -> Nov, so the index is also our Nov..Mst order.
enum CommunityDifficulty { kCommunityEasy = 0, kCommunityMedium, kCommunityHard, kCommunityExpert, kCommunityDifficultyCount };
enum CommunityPart { kCommunityGuitar = 0, kCommunityBass, kCommunityPartCount };

constexpr int32_t kCommunityOpenFret = 7;   // frets 0..4 are green .. orange, 7 is the open note

struct CommunityTempo {
    int64_t tick = 0;
    double bpm = 120.0;       // beats (quarter notes) per minute, > 0
};

struct CommunityMetre {
    int64_t tick = 0;
    int32_t numerator = 4;
    int32_t denominatorPower = 2;   // the metre is numerator / 2^denominatorPower
};

struct CommunityNote {
    int64_t tick = 0;
    int32_t fret = 0;         // 0..4 or kCommunityOpenFret
    int64_t lengthTicks = 0;  // sustain, 0 = none
};

// A star-power phrase covers [tick, tick + lengthTicks); a phrase of length 0 covers its tick.
struct CommunityPhrase {
    int64_t tick = 0;
    int64_t lengthTicks = 0;
};

struct CommunityTrack {
    bool present = false;     // the file has this part and difficulty with at least one note
    std::vector<CommunityNote> notes;        // in tick order
    std::vector<CommunityPhrase> starPower;  // in tick order
    // How notes are played. A ".chart" marks single ticks (N 5 flips the natural strum/HOPO state of
    // every note at its tick, N 6 makes them taps); a MIDI chart marks phrases (force HOPO b+5, force
    // strum b+6, taps from note 104 and the tap SysEx). Ticks and phrases in tick order.
    std::vector<int64_t> forcedFlips;
    std::vector<CommunityPhrase> taps;
    std::vector<CommunityPhrase> forceHopo;
    std::vector<CommunityPhrase> forceStrum;
};

struct CommunityChart {
    int64_t resolution = 192;                 // ticks per quarter note, > 0
    std::vector<CommunityTempo> tempos;       // in tick order, one at tick 0
    std::vector<CommunityMetre> metres;       // in tick order, one at tick 0
    std::array<std::array<CommunityTrack, kCommunityDifficultyCount>, kCommunityPartCount> tracks{};
    // Texts of the chart's own header ([Song] of a .chart), UTF-8: name, artist, charter, album,
    // genre, year; "Offset" in seconds; the stream keys (MusicStream ...) as file names.
    std::map<std::string, std::string> songTexts;
    double offsetSeconds = 0.0;
};

// Sorts tempo and metre changes by tick (stable: of two at one tick the later wins), adds the
// defaults (120 bpm, 4/4) at tick 0 where nothing stands there.
void FinishTimingMaps(CommunityChart& chart);
