// Reader of the community MIDI chart format (notes.mid): bytes in, the community chart records
// out. Pure function; the caller reads the file. No SDL here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "import/community_chart.h"

struct MidiReadOptions {
    // song.ini multiplier_note / star_power_note: 116 or 103 forces that note as star power;
    // 0 lets the file decide (116, or 103 when the track has no 116 at all).
    int32_t starPowerNote = 0;
};

// Format 1, ticks per quarter note. Returns "" on success, else the reason the song is skipped.
// Running status is kept across meta and SysEx events, as real charts need.
std::string ReadMidiChart(std::string_view bytes, const MidiReadOptions& options, CommunityChart& out);
