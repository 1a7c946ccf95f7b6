// Loading a classic chart for play or for the chart tool: the chart file through the kit's line
// reader, the parse with the RANDOM option, and the song's music and offset files. It opens no
// sound: the classic play screen loads the returned music path. No SDL here.
#pragma once

#include <cstdint>
#include <string>

#include "classic/classic_chart.h"

struct ClassicLoadRequest {
    std::string songFolder;        // "data/<category>/<song>/" (raw bytes)
    int32_t chartCode = 0;         // 0..8
    int32_t hiSpeedTenths = 10;    // SPEED
    int32_t random = 0;            // RANDOM: 1 RAN, 2 SRAN, 3 HRAN; anything else changes nothing
};

struct ClassicLoadResult {
    bool ok = false;
    std::string message;           // UTF-8, exactly as shown; empty when ok
    std::string musicPath;         // music/main.wav, else music/main.mp3; empty when neither exists
    int32_t musicOffsetMs = 0;     // music/AdjustTimer.txt, 0 when missing
};

// Reads and parses one classic chart file as written (RANDOM given separately); no song files.
ClassicLoadResult LoadClassicChartFile(const std::string& path, int32_t hiSpeedTenths, int32_t random,
                                       bool openPart, const ClassicRandom& draw, ClassicChart& chart);
// The chart of the request with the RANDOM option, and the song's music and offset.
ClassicLoadResult LoadClassicChart(const ClassicLoadRequest& request, const ClassicRandom& draw, ClassicChart& chart);
