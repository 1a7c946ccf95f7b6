// Options that only tests and tools use; a normal start takes none.
#pragma once

#include <string>
#include <vector>

#include "kit/kit.h"

struct CommandLine {
    std::string root;            // --root DIR: program folder to run in
    KitOptions kit;              // --headless, --input, --capture, --capture-frames, --max-frames
    std::string playSong;        // --play CATEGORY/SONG
    std::string playChart;       // --chart STEM
    std::string chartInfoFile;   // --chart-info FILE
    bool chartInfoClassic = false;   // --classic (with --chart-info): a three-button chart
    int chartInfoStem = 0;           // --stem STEM (with --chart-info SONGFOLDER): ChartCode 9..16, 0 none
    int speedTenths = 10;        // --speed TENTHS (with --chart-info)
    bool update = false;         // --update: version check and self-update without a window
    bool delayConfig = false;    // --delay-config: the delay calibration, saved to conf/seq.conf
    std::vector<std::string> importSources;   // --import SRC...: community song folders to convert
    std::string importCategory;  // --into CATEGORY (with --import)
    std::string captureAudio;    // --capture-audio FILE.wav (headless): what the sound device plays
    int practiceSpeed = 0;       // --practice-speed PERCENT (with --play): practice at 50..150%, 0 none
    int practiceFirstBar = 1;    // --practice-bars A-B: the passage, bars from 1; 0 as the last: to the end
    int practiceLastBar = 0;
    int practiceLoops = 1;       // --practice-loops N: passes
    std::string error;           // set when the options cannot be read
};

CommandLine ParseCommandLine(int argc, const char* const* argv);
