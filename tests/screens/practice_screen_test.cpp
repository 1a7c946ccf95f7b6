// Practice through the headless game: the chart and the music in song time at the practice speed,
// so the picks of a song-time script judge as they would at full speed; passes of a passage; no
// record, statistics or skill file written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "menus/settings.h"
#include "play/chart.h"
#include "play/chart_parse.h"
#include "tests/screens/play_test_lines.h"
#include "tests/screens/screen_harness.h"

namespace sh = screen_harness;

namespace {

constexpr const char* kSong = "Plektora Classics/Circuit Breaker";

std::string SongFolder(const std::string& root) { return root + "/data/" + kSong + "/"; }

// The song-time clock at which position pos meets the judge line at default settings (hi-speed
// 1.0, JUDGE and TIMING 0): judge line 95, scroll origin -201, trunc(114 x clock / 1000) pixels.
int32_t ClockAtJudgeLine(int32_t pos) {
    int64_t clock = 0;
    while (114 * clock / 1000 < static_cast<int64_t>(pos) + 106) ++clock;
    return static_cast<int32_t>(clock);
}

struct PassLine {
    int pass = 0, perfect = 0, great = 0, good = 0, poor = 0, miss = 0;
};
std::vector<PassLine> PassLines(const std::string& output) {
    std::vector<PassLine> lines;
    size_t at = 0;
    while ((at = output.find("practice: pass ", at)) != std::string::npos) {
        PassLine p;
        std::sscanf(output.c_str() + at, "practice: pass %d perfect %d great %d good %d poor %d miss %d", &p.pass,
                    &p.perfect, &p.great, &p.good, &p.poor, &p.miss);
        lines.push_back(p);
        ++at;
    }
    return lines;
}

// Files of the song folder with their modification times, to see that practice wrote nothing.
std::string FolderState(const std::string& folder) {
    std::string state;
    for (const char* stem : {"NovG5", "MstG5"}) {
        for (const char* ext : {".info", ".dat"}) {
            struct stat st {};
            const std::string path = folder + stem + ext;
            state += path + (stat(path.c_str(), &st) == 0 ? " " + std::to_string(st.st_mtim.tv_nsec) + std::to_string(st.st_mtime) : " none") + "\n";
        }
    }
    return state;
}

TEST(PracticeScreen, SongTimePicksAtThreeQuartersSpeedAreAllPerfectAndNothingIsWritten) {
    const std::string root = sh::MakeProgramFolder("practice-perfect");
    Settings s;
    sh::WriteText(root + "/conf/seq.conf", FormatSettingsText(s));
    const ChartContext chart = ParseChartFile(SongFolder(root) + "NovG5.dat", s.SPEED);
    ASSERT_GT(chart.noteCount(), 20);
    const sh::PlayKeys keys = sh::DefaultPlayKeys(root);
    std::string script;
    bool down[5] = {false, false, false, false, false};
    for (int32_t i = 0; i < chart.noteCount(); ++i) {
        int lanes = 0;
        for (int lane = 0; lane < 5; ++lane) lanes |= (chart.notes[i].lanes[lane] != 0 ? 1 : 0) << lane;
        script += sh::PickStroke(ClockAtJudgeLine(chart.notePositions[i]), lanes, 5, down, i, keys);
    }
    const std::string before = FolderState(SongFolder(root));
    sh::RunOptions options;
    options.script = script;
    options.captureFrames = "every:300";
    options.extraArgs = {"--play", kSong, "--chart", "NovG5", "--practice-speed", "75"};
    const sh::RunResult run = sh::RunGameHeadless(root, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<PassLine> passes = PassLines(run.output);
    ASSERT_EQ(passes.size(), 1u) << run.output;
    EXPECT_EQ(passes[0].pass, 1);
    EXPECT_EQ(passes[0].perfect, chart.noteCount()) << run.output;
    EXPECT_EQ(passes[0].great + passes[0].good + passes[0].poor + passes[0].miss, 0) << run.output;
    // Music and chart in step all through, without a resync.
    int drift = 99, resyncs = -1;
    const size_t at = run.output.find("music drift largest ");
    ASSERT_NE(at, std::string::npos) << run.output;
    std::sscanf(run.output.c_str() + at, "music drift largest %d ms, %d resyncs", &drift, &resyncs);
    EXPECT_LE(std::abs(drift), 5);
    EXPECT_EQ(resyncs, 0);
    EXPECT_EQ(run.output.find("result: player"), std::string::npos) << "practice showed a result";
    EXPECT_FALSE(sh::Exists(SongFolder(root) + "NovG.ski"));
    EXPECT_EQ(FolderState(SongFolder(root)), before);
}

TEST(PracticeScreen, AutoLoopOfTwoBarsCountsThoseBarsOnEachPass) {
    const std::string root = sh::MakeProgramFolder("practice-loop");
    Settings s;
    s.AUTO = 3;
    sh::WriteText(root + "/conf/seq.conf", FormatSettingsText(s));
    const ChartContext chart = ParseChartFile(SongFolder(root) + "NovG5.dat", s.SPEED);
    ASSERT_GT(chart.barLineCount(), 8);
    // Bars 5 and 6: from bar line 5 to bar line 7 (bar lines sit 2 pixels past their bar).
    const int32_t from = chart.barLines[4] - 2, to = chart.barLines[6] - 2;
    int notes = 0;
    for (const int32_t pos : chart.notePositions) notes += pos >= from && pos < to;
    ASSERT_GT(notes, 0);
    sh::RunOptions options;
    options.captureFrames = "every:30";
    options.extraArgs = {"--play", kSong, "--chart", "NovG5", "--practice-speed", "150", "--practice-bars", "5-6",
                         "--practice-loops", "3"};
    const sh::RunResult run = sh::RunGameHeadless(root, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<PassLine> passes = PassLines(run.output);
    ASSERT_EQ(passes.size(), 3u) << run.output;
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(passes[k].pass, k + 1);
        EXPECT_EQ(passes[k].perfect, notes);
        EXPECT_EQ(passes[k].great + passes[k].good + passes[k].poor + passes[k].miss, 0);
    }
    EXPECT_FALSE(sh::Exists(SongFolder(root) + "NovG.ski"));
}

int CountColour(const sh::Picture& p, int x1, int y1, int x2, int y2, int r, int g, int b) {
    int n = 0;
    for (int y = y1; y < y2; ++y) {
        for (int x = x1; x < x2; ++x) {
            const uint32_t c = p.at(x, y);
            const int cr = static_cast<int>(c >> 16 & 0xFF), cg = static_cast<int>(c >> 8 & 0xFF), cb = static_cast<int>(c & 0xFF);
            n += std::abs(cr - r) < 40 && std::abs(cg - g) < 40 && std::abs(cb - b) < 40;
        }
    }
    return n;
}

std::string Press(int frame, const char* key, int times = 1) {
    std::string lines;
    for (int i = 0; i < times; ++i) {
        lines += std::to_string(frame + 2 * i) + " key down " + key + "\n";
        lines += std::to_string(frame + 2 * i + 1) + " key up " + key + "\n";
    }
    return lines;
}

// From the song select: T opens the set-up; bars 5-6 at 125% without the loop; AUTO plays the pass,
// its counts show, the select comes back; T again keeps the chart's values.
TEST(PracticeScreen, SetUpFromTheSongSelectPlaysAPassAndKeepsItsValues) {
    const std::string root = sh::MakeProgramFolder("practice-select");
    Settings s;
    s.AUTO = 3;
    sh::WriteText(root + "/conf/seq.conf", FormatSettingsText(s));
    const ChartContext chart = ParseChartFile(SongFolder(root) + "NovG5.dat", s.SPEED);
    const int32_t from = chart.barLines[4] - 2, to = chart.barLines[6] - 2;
    int notes = 0;
    for (const int32_t pos : chart.notePositions) notes += pos >= from && pos < to;
    const int bars = chart.barLineCount();
    // Rows: SPEED, START BAR, END BAR, LOOP, COUNT-IN, START (the cursor opens on START).
    std::string script = "5 key down Enter\n7 key up Enter\n" + Press(130, "T");
    script += Press(150, "Up", 2) + Press(160, "Left");                       // LOOP off
    script += Press(170, "Up", 2) + Press(180, "Right", 4);                   // START BAR 5
    script += Press(200, "Down") + Press(210, "Left", bars - 6);              // END BAR 6
    script += Press(300, "Up", 2) + Press(310, "Right", 10);                  // SPEED 125%
    script += Press(340, "Up") + Press(350, "Enter");                         // START (wraps up)
    script += Press(1100, "T") + Press(1130, "Enter") + Press(1400, "Esc") + "1600 close\n";
    sh::RunOptions options;
    options.script = script;
    options.captureFrames = "every:10";
    options.maxFrames = 1700;
    const sh::RunResult run = sh::RunGameHeadless(root, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string chosen = "PracticeSelection 1 0 9 speed 125 bars 5-6 passes 1 count-in 1";
    const size_t first = run.output.find(chosen);
    ASSERT_NE(first, std::string::npos) << run.output;
    EXPECT_NE(run.output.find(chosen, first + 1), std::string::npos) << "the values were not kept: " << run.output;
    const std::vector<PassLine> passes = PassLines(run.output);
    ASSERT_GE(passes.size(), 1u) << run.output;
    EXPECT_EQ(passes[0].perfect, notes);
    EXPECT_EQ(passes[0].miss, 0);
    EXPECT_NE(run.output.find("practice: ended by passes done"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("practice: ended by Esc"), std::string::npos) << run.output;
    EXPECT_FALSE(sh::Exists(SongFolder(root) + "NovG.ski"));

    // The set-up: its gold title over the select, and the bar range line in light blue.
    const sh::Picture setUp = sh::LoadPicture(sh::CapturePath(run, 340));
    ASSERT_TRUE(setUp.ok());
    EXPECT_GT(CountColour(setUp, 140, 118, 240, 142, 255, 210, 90), 30) << "no set-up title";
    EXPECT_GT(CountColour(setUp, 150, 324, 500, 346, 120, 220, 255), 30) << "no bar range";
    // A frame of the pass's counts (yellow lines in the dark box) somewhere after the start.
    int countsFrame = -1;
    for (int f = 400; f <= 1100 && countsFrame < 0; f += 10) {
        const sh::Picture p = sh::LoadPicture(sh::CapturePath(run, f));
        if (p.ok() && CountColour(p, 215, 205, 560, 250, 255, 230, 120) > 60) countsFrame = f;
    }
    EXPECT_GE(countsFrame, 0) << "the pass's counts were not shown";
}

TEST(PracticeScreen, OptionsOutOfRangeAreRefused) {
    const std::string root = sh::MakeProgramFolder("practice-options", {false, false});
    const std::vector<std::vector<std::string>> bad = {
        {"--play", kSong, "--chart", "NovG5", "--practice-speed", "40"},
        {"--play", kSong, "--chart", "NovG5", "--practice-speed", "75", "--practice-bars", "6-5"},
        {"--play", kSong, "--chart", "NovG5", "--practice-bars", "1-2"},
        {"--play", kSong, "--chart", "NovG5", "--practice-speed", "75", "--practice-loops", "0"},
    };
    for (const auto& args : bad) {
        sh::RunOptions options;
        options.extraArgs = args;
        options.maxFrames = 10;
        EXPECT_EQ(sh::RunGameHeadless(root, options).exitCode, 2) << args[4] << " " << args[5];
    }
}

}  // namespace
