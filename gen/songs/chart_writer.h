// Chart files of the demo songs: derives five-button and classic charts from a song's events and
// writes them in the game's chart text (lengths with ties, rests, default length, time signature
// and tempo changes, chords by letter and in brackets, long notes, open notes, wailing marks).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gen/songs/composer.h"

// Lanes as bits: R 1, G 2, B 4, Y 8, P 16.
struct ChartNote {
    int tick = 0;
    int lanes = 0;
    bool open = false;
    int longTicks = 0;  // 0: a normal note
    int wailing = 0;    // 0 none, 1 "w", 2 "s", 3 "x"
};

enum class ChartPart { Guitar, Bass, Open };
enum class ChartStyle { FiveButton, Classic };

// difficulty 0 … 3 (Novice … Master) for five-button charts; 0 … 2 (Basic … Extreme) for classic.
std::vector<ChartNote> DeriveChart(const SongScore& score, ChartPart part, ChartStyle style, int difficulty);

// The whole file: "bpm=" line, then "note=" and one line of chart text per bar, CR LF line ends.
std::string WriteChartFile(const SongScore& score, const std::vector<ChartNote>& notes, ChartStyle style);

// The calibration chart: a steady tempo and evenly spaced single notes over the five lanes.
std::string WriteCalibrationChart(int noteCount);

// Length text of a span of ticks as a chain of note values with ties, e.g. 6 -> "4^8".
std::string LengthText(int ticks);

// Five-button level in hundredths, or a plain classic level, from how busy a chart is.
int ChartLevel(const SongScore& score, const std::vector<ChartNote>& notes, ChartStyle style, int difficulty);
