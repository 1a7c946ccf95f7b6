// Community song folders through the real binary: imported with --import, or dropped into data/
// and converted by the start-up scan, then found in the song select and played to all PERFECT.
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

TEST(ImportScreen, ImportedSongIsFoundInTheSongSelectAndPlayedToAllPerfect) {
    const std::string root = sh::MakeProgramFolder("import-play", {false, true});
    WriteCommunitySong(root + "/incoming/Pack/Test Song", "Imported Tune");
    sh::RunOptions import;
    import.extraArgs = {"--import", root + "/incoming", "--into", "Imported"};
    const sh::RunResult imported = sh::RunGameHeadless(root, import);
    ASSERT_EQ(imported.exitCode, 0) << imported.output;
    EXPECT_EQ(imported.output, "import: data/Imported/Test Song: 1 charts\n");

    const std::string song = root + "/data/Imported/Test Song/";
    const ChartContext chart = ParseChartFile(song + "MstG5.dat");
    ASSERT_EQ(chart.noteCount(), 24);
    int longNotes = 0, wailings = 0, opens = 0, chords = 0;
    for (const NoteRecord& n : chart.notes) {
        longNotes += n.longLength > 0;
        wailings += n.wailingType > 0;
        opens += n.open;
        chords += LaneCountOf(n) > 1;
    }
    EXPECT_GT(longNotes, 0);
    EXPECT_EQ(wailings, 1);
    EXPECT_GT(opens, 0);
    EXPECT_GT(chords, 0);

    // The chart tool reads the written chart as the game does: every note at its tempo-map time,
    // 120 bpm (0.5 s a beat at resolution 192) up to tick 1536, 150 bpm (0.4 s a beat) after it.
    sh::RunOptions info;
    info.extraArgs = {"--chart-info", song + "MstG5.dat", "--speed", "100"};
    const sh::RunResult json = sh::RunGameHeadless(root, info);
    ASSERT_EQ(json.exitCode, 0) << json.output;
    std::vector<double> times;
    static const std::regex kTime("\"time\": ([0-9.eE+-]+)");
    for (auto it = std::sregex_iterator(json.output.begin(), json.output.end(), kTime); it != std::sregex_iterator(); ++it)
        times.push_back(std::stod((*it)[1]));
    ASSERT_EQ(times.size(), 24u) << json.output;
    int64_t tick = 768;
    for (int i = 0; i < 24; ++i) {
        const double expected = tick < 1536 ? tick / 192.0 * 0.5 : 4.0 + (tick - 1536) / 192.0 * 0.4;
        EXPECT_NEAR(times[i], expected, 0.001) << "note " << i;
        tick += i % 3 == 0 ? 192 : 96;
    }

    sh::RunOptions play;
    play.script = SelectAndPlay(chart, sh::DefaultPlayKeys(root));
    play.captureFrames = "140";
    play.maxFrames = 2400;
    const sh::RunResult run = sh::RunGameHeadless(root, play);
    EXPECT_EQ(PlayedChart(run.output), 15) << run.output;
    EXPECT_DOUBLE_EQ(ResultRate(run.output), 100.0) << run.output;
    const std::string record = sh::ReadText(song + "MstG.ski");
    EXPECT_NE(record.find("AchievementRate=100.00"), std::string::npos) << record;
    EXPECT_NE(record.find("Perfect=24"), std::string::npos) << record;
    // The song select shows the chart statistics of the imported cache file at once: this chart's
    // large slide value fills the radar left of the axis between its centre and the SLIDE label
    // with the polygon's blue (0x193D65); an empty radar leaves the dark background and a few
    // pixels of the thin web lines there.
    const sh::Picture select = sh::LoadPicture(sh::CapturePath(run, 140));
    ASSERT_TRUE(select.ok());
    int radar = 0;
    for (int y = 122; y < 158; ++y) {
        for (int x = 70; x < 84; ++x) {
            const uint32_t p = select.at(x, y);
            const uint32_t r = p >> 16, g = (p >> 8) & 0xFF, b = p & 0xFF;
            radar += (r < 0x40 && g > 0x30 && g < 0x70 && b > 0x58 && b < 0xB0) ? 1 : 0;
        }
    }
    EXPECT_GT(radar, 250);
}

TEST(ImportScreen, DroppedFolderIsConvertedByTheScanWithProgressOnScreen) {
    const std::string root = sh::MakeProgramFolder("import-dropped", {false, true});
    WriteCommunitySong(root + "/data/Dropped/Dropped Song", "Dropped Tune");
    sh::RunOptions run;
    // The title comes after the conversion's frames: its Enter goes a little later.
    run.script = "20 key down Enter\n22 key up Enter\n200 key down Enter\n201 key up Enter\n";
    run.captureFrames = "0,3";
    run.maxFrames = 300;
    const sh::RunResult result = sh::RunGameHeadless(root, run);
    EXPECT_EQ(PlayedChart(result.output), 15) << result.output;
    EXPECT_TRUE(sh::Exists(root + "/data/Dropped/Dropped Song/MstG5.dat"));
    EXPECT_TRUE(sh::Exists(root + "/data/Dropped/Dropped Song/notes.chart"));
    // Frames 0 to 2 are the scan's first three progress lines, which found the dropped folder;
    // frame 3 is the conversion's own line in the same place, a different text.
    const sh::Picture scan = sh::LoadPicture(sh::CapturePath(result, 0));
    const sh::Picture progress = sh::LoadPicture(sh::CapturePath(result, 3));
    ASSERT_TRUE(scan.ok() && progress.ok());
    int white = 0, differ = 0;
    for (int y = 8; y < 26; ++y) {
        for (int x = 0; x < 300; ++x) {
            white += progress.at(x, y) == 0xFFFFFF ? 1 : 0;
            differ += progress.at(x, y) != scan.at(x, y) ? 1 : 0;
        }
    }
    EXPECT_GT(white, 50);
    EXPECT_GT(differ, 50);
}

}  // namespace
