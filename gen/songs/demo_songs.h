// The demo song library: what each song is (plan of its music, texts, files it comes with).
#pragma once

#include <string>
#include <vector>

#include "gen/songs/composer.h"
#include "gen/songs/pictures.h"

enum class MusicFormat { Ogg, Mp3, Wav };

struct DemoSong {
    std::string category;
    std::string folder;
    std::string titleUtf8;
    std::string readingUtf8;
    std::string artistUtf8;
    std::string bpmText;
    SongPlan plan;
    MusicFormat music = MusicFormat::Ogg;
    bool classicCharts = false;
    bool infoFiles = false;
    bool picture = false;
    PictureMotif motif = PictureMotif::NeonGrid;
    bool movie = false;
    int adjustTimerMs = 0;  // written to music/AdjustTimer.txt when not 0
};

// The category whose songs count as new ones when the set file is missing.
inline constexpr const char* kNewCategory = "Fretmania VX";

const std::vector<DemoSong>& DemoSongList();
// "music/main.ogg", "music/main.mp3" or "music/main.wav".
std::string MusicFilePath(MusicFormat format);
// A chart note at position 0 meets the judgement line this long after the play clock starts
// (scroll origin 106/114 of a second below the line), so the music carries it as silence.
constexpr double kChartLeadSeconds = 106.0 / 114.0;
