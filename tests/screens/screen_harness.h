// Runs the real game binary headless in a temporary program folder, with scripted input and
// captured frames, for whole-screen tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace screen_harness {

struct FolderOptions {
    bool demoSongs = true;     // keep the demo songs in data/ (else data/ is empty)
    bool content = true;       // keep img/, sound/, KD/ and KD.gvp
};

// A fresh program folder under the system's temporary folder, named after the test, laid out by
// scripts/layout.sh as ./run.sh lays it out (program, content, demo songs, first-time key.conf).
// Any earlier folder of the same name is removed first; the folders go when the test process ends
// with every test passed (PLEKTORA_KEEP_TEST_FOLDERS keeps them).
std::string MakeProgramFolder(const std::string& testName, const FolderOptions& options = {});

struct RunOptions {
    std::string script;                 // scripted input lines (written to a file), may be empty
    std::string captureFrames;          // "10,20" or "every:30"; empty for none
    int64_t maxFrames = 20000;          // safety net: the run ends as if the window closed
    std::vector<std::string> extraArgs; // e.g. {"--play", "Cat/Song", "--chart", "MstG5"}
    int timeoutSeconds = 300;
    std::string environment;            // "NAME=VALUE ..." set for the game, e.g. "PLEKTORA_LOG_TEXT=1"
};

struct RunResult {
    int exitCode = -1;                  // the process exit code; -1 when it did not exit normally
    std::string output;                 // stdout and stderr together
    std::string captureDir;             // root + "/captures"
};

RunResult RunGameHeadless(const std::string& root, const RunOptions& options);

// Path of a captured frame (frame-NNNNNN.png) in a run's capture folder.
std::string CapturePath(const RunResult& run, int64_t frame);

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;       // 0xRRGGBB
    bool ok() const { return width > 0; }
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
Picture LoadPicture(const std::string& pngPath);

std::string ReadText(const std::string& path);     // "" when missing
void WriteText(const std::string& path, const std::string& text);
bool Exists(const std::string& path);
std::string ContentDir();                          // the generated content of this build

// The keys a player presses: the bindings in the program folder's conf/key.conf (the first-time
// bindings of a laid-out folder), as script key names. A binding that is not a keyboard key fails
// the test.
struct PlayKeys {
    std::string fret[5];                           // R G B Y P
    std::string pickUp, pickDown, wailing;
};
PlayKeys DefaultPlayKeys(const std::string& root);

// Script lines of one pick at play clock ms: the fret keys of lanes 0 .. laneCount - 1 go down or
// up to match wantLanes (bit per lane; held tracks what is down), then a new stroke: PICK(UP) on
// even strokes, PICK(DOWN) on odd ones, the other released.
std::string PickStroke(int32_t ms, int wantLanes, int laneCount, bool* held, int stroke, const PlayKeys& keys);

}  // namespace screen_harness
