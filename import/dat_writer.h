// Writer of our own five-button chart file (".dat") from imported notes and a community tempo and
// metre map. Our tempo mark takes whole beats per minute, so the writer lays every length out in
// time: each note value is chosen so that the note's time from the chart's start equals the tempo
// map's time of its tick, and each bar's metre so that the bar lines fall on the measure starts.
// The writer follows the game's own chart layout step by step (bar ends, tempo banking, the snap of
// a tempo change onto a bar line), so rounding never builds up over a long song. No SDL here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "import/community_chart.h"
#include "import/note_mapping.h"

struct DatChart {
    std::string file;        // "bpm=" and "note=" lines, ASCII, CR LF
    int32_t startBpm = 0;
    std::string error;       // why no file was written ("" on success)
};

// notes in tick order (MapTrackNotes); chart gives resolution, tempos and metres.
DatChart WriteDatChart(const std::vector<ImportedNote>& notes, const CommunityChart& chart);

// A length of g whole notes as components 1/L (whole notes first), within tolerance: exact for
// the fractions a chart uses (5/16 -> 4, 16), otherwise close to tolerance. Never empty: a tiny or
// negative g gives the shortest length there is. Exposed for the tests.
std::vector<int64_t> LengthComponents(double g, double tolerance);
