// Community song folders through the real binary: copied with --import, or dropped into data/ and
// read in place by the start-up scan (nothing converted), then found in the song select.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "menus/settings.h"
#include "play/chart.h"
#include "play/chart_parse.h"
#include "tests/screens/screen_harness.h"

namespace sh = screen_harness;

namespace {

// Expert guitar only (so the song select starts it as MstG5): 120 bpm, resolution 192, then 150
// bpm from the third bar and 3/4 from the fourth; chords, an open note, a sustain cut by the next
// note, a plain short sustain and a star-power phrase whose last note gets the wailing mark.
std::string CommunityChart() {
    std::string notes;
    const int frets[] = {0, 1, 2, 3, 4, 7, 0, 2, 4, 1, 3};
    int64_t tick = 768;
    for (int i = 0; i < 24; ++i) {
        const int fret = frets[i % 11];
        notes += "  " + std::to_string(tick) + " = N " + std::to_string(fret) + (i % 6 == 2 ? " 300" : " 20") + "\r\n";
        if (i % 5 == 0 && fret != 7) notes += "  " + std::to_string(tick) + " = N " + std::to_string((fret + 2) % 5) + " 0\r\n";
        tick += i % 3 == 0 ? 192 : 96;
    }
    notes += "  1536 = S 2 400\r\n";
    return "[Song]\r\n{\r\n  Resolution = 192\r\n}\r\n[SyncTrack]\r\n{\r\n  0 = TS 4\r\n  0 = B 120000\r\n"
           "  1536 = B 150000\r\n  2304 = TS 3\r\n}\r\n[ExpertSingle]\r\n{\r\n" + notes + "}\r\n";
}

void WriteCommunitySong(const std::string& folder, const std::string& title) {
    std::system(("mkdir -p '" + folder + "'").c_str());
    sh::WriteText(folder + "/notes.chart", CommunityChart());
    sh::WriteText(folder + "/song.ini", "[song]\r\nname = " + title + "\r\nartist = Test Band\r\ndiff_guitar = 2\r\n");
}

// The play clock at which a note at chart position pos meets the judge line (normal scroll, the
// timeline's integer steps): judge line y = 95, scroll = -95 - 106 + trunc(114 x clock / 1000).
int32_t ClockAtJudgeLine(int32_t pos) {
    int64_t clock = std::max<int64_t>(0, (static_cast<int64_t>(pos) + 106) * 1000 / 114 - 100);
    while (114 * clock / 1000 < pos + 106) ++clock;
    return static_cast<int32_t>(clock);
}

// A pick exactly where each note meets the line, frets of the note held; a wailing after each
// wailing note. Returns the clock of the last note.
int32_t PerfectPicks(const ChartContext& chart, const sh::PlayKeys& keys, std::string& script) {
    bool down[5] = {false, false, false, false, false};
    int32_t last = 0;
    for (int32_t i = 0; i < chart.noteCount(); ++i) {
        const int32_t t = ClockAtJudgeLine(chart.notePositions[i]);
        int lanes = 0;
        for (int lane = 0; lane < 5; ++lane) lanes |= (chart.notes[i].lanes[lane] != 0 ? 1 : 0) << lane;
        script += sh::PickStroke(t, lanes, 5, down, i, keys);
        if (chart.notes[i].wailingType > 0) {
            script += "play " + std::to_string(t + 100) + " key down " + keys.wailing + "\n";
            script += "play " + std::to_string(t + 150) + " key up " + keys.wailing + "\n";
        }
        last = t;
    }
    return last;
}

ChartContext ParseChartFile(const std::string& path) {
    ChartContext chart;
    const ChartFileText file = ReadChartFileText(sh::ReadText(path));
    EXPECT_EQ(ParseChartText(file.chartText, file.bpm, 10, false, chart).error, 0) << path;
    return chart;
}

int PlayedChart(const std::string& output) {
    std::smatch m;
    static const std::regex kLine("PlaySelection (\\d+) (\\d+) (\\d+)");
    return std::regex_search(output, m, kLine) ? std::stoi(m[3]) : -1;
}

double ResultRate(const std::string& output) {
    std::smatch m;
    static const std::regex kLine("result: player 1 auto 0 score \\d+ rate ([0-9.]+)");
    return std::regex_search(output, m, kLine) ? std::stod(m[1]) : -1.0;
}

// From the title into the song select, Enter on the only song, then the picks.
std::string SelectAndPlay(const ChartContext& chart, const sh::PlayKeys& keys) {
    std::string script = "5 key down Enter\n7 key up Enter\n150 key down Enter\n151 key up Enter\n";
    const int32_t last = PerfectPicks(chart, keys, script);
    script += "play " + std::to_string(last + 1500) + " key down Enter\n";
    script += "play " + std::to_string(last + 1600) + " key up Enter\n";
    return script;
}

// The song select starts the only song's Expert guitar chart (MstG5) from the folder as it is.
TEST(ImportScreen, ImportedSongIsACopyFoundInTheSongSelect) {
    const std::string root = sh::MakeProgramFolder("import-copy", {false, true});
    WriteCommunitySong(root + "/incoming/Pack/Test Song", "Imported Tune");
    sh::RunOptions import;
    import.extraArgs = {"--import", root + "/incoming", "--into", "Imported"};
    const sh::RunResult imported = sh::RunGameHeadless(root, import);
    ASSERT_EQ(imported.exitCode, 0) << imported.output;
    EXPECT_EQ(imported.output, "import: data/Imported/Test Song: 1 charts\n");
    const std::string song = root + "/data/Imported/Test Song/";
    EXPECT_EQ(sh::ReadText(song + "notes.chart"), CommunityChart());
    EXPECT_FALSE(sh::Exists(song + "MstG5.dat"));
    EXPECT_FALSE(sh::Exists(song + "conf.txt"));

    sh::RunOptions run;
    run.script = "5 key down Enter\n7 key up Enter\n150 key down Enter\n151 key up Enter\n";
    run.maxFrames = 200;
    const sh::RunResult result = sh::RunGameHeadless(root, run);
    EXPECT_EQ(PlayedChart(result.output), 15) << result.output;
    // The scan kept the song's levels and texts in its cache beside the chart, and nothing else.
    EXPECT_TRUE(sh::Exists(song + "MstG5.info"));
    EXPECT_FALSE(sh::Exists(song + "MstG5.dat"));
}

// Dropped into data/ (in an Artist/Album tree): found by the scan, its picture in the song select,
// and the folder holds afterwards only what was there plus the game's caches.
TEST(ImportScreen, DroppedFolderIsReadInPlace) {
    const std::string root = sh::MakeProgramFolder("import-dropped", {false, true});
    WriteCommunitySong(root + "/data/Dropped/Band/Album/Dropped Song", "Dropped Tune");
    sh::RunOptions run;
    run.script = "5 key down Enter\n7 key up Enter\n150 key down Enter\n151 key up Enter\n";
    run.captureFrames = "140";
    run.maxFrames = 200;
    const sh::RunResult result = sh::RunGameHeadless(root, run);
    EXPECT_EQ(PlayedChart(result.output), 15) << result.output;
    const std::string song = root + "/data/Dropped/Band/Album/Dropped Song/";
    EXPECT_TRUE(sh::Exists(song + "notes.chart"));
    EXPECT_TRUE(sh::Exists(song + "MstG5.info"));
    EXPECT_FALSE(sh::Exists(song + "MstG5.dat"));
    EXPECT_FALSE(sh::Exists(song + "conf.txt"));
    EXPECT_FALSE(sh::Exists(song + "music"));
    // The song select shows its title (song.ini's name) in white at the title's place.
    const sh::Picture select = sh::LoadPicture(sh::CapturePath(result, 140));
    ASSERT_TRUE(select.ok());
    int white = 0;
    for (int y = 205; y < 240; ++y)
        for (int x = 150; x < 355; ++x) {
            const uint32_t p = select.at(x, y);
            white += ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) > 200 ? 1 : 0;
        }
    EXPECT_GT(white, 200);
}

}  // namespace
