// A community song folder dropped into data/ and played through the real binary: a run of
// hammer-ons and pull-offs after one pick, and a tap, all PERFECT; the HOPO and tap gems on the
// field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "menus/settings.h"
#include "tests/screens/screen_harness.h"

namespace sh = screen_harness;

namespace {

// The play clock at which a note at chart position pos meets the judge line (normal scroll, as in
// the play screen's tests): judge line y = 95 + trunc(JUDGE x 0.4) - timing offset, scroll origin
// = -95 - trunc(SPEED x 106 / 10) - trunc(JUDGE x 0.4), scroll = origin + trunc(trunc(SPEED x 114
// / 10) x clock / 1000) at MSPEED 100.
int32_t ClockAtJudgeLine(int32_t pos, const Settings& s) {
    const int32_t judgeOffset = static_cast<int32_t>(s.JUDGE * 0.4);
    const int32_t timingOffset = static_cast<int32_t>(114.0 * s.TIMING / 1000) * s.SPEED / 10;
    const int32_t judgeLineY = 95 + judgeOffset - timingOffset;
    const int32_t origin = -95 - s.SPEED * 106 / 10 - judgeOffset;
    const int32_t pxPerSecond = s.SPEED * 114 / 10;
    const int64_t distance = static_cast<int64_t>(pos) - judgeLineY - origin;
    int64_t clock = std::max<int64_t>(0, distance * 1000 / pxPerSecond - 100);
    while (pxPerSecond * clock / 1000 < distance) ++clock;
    return static_cast<int32_t>(clock);
}

struct RunNote {
    int64_t tick;
    int fret;      // 0..4: our lanes R .. P
    bool tap;
};

// 120 BPM at resolution 192: a tick is 1/384 s. One strummed note at 2 s, then ten notes 24 ticks
// (62.5 ms) apart on changing lanes, natural HOPOs (within 65 ticks), then a tap 96 ticks on.
std::vector<RunNote> HopoRun() {
    std::vector<RunNote> notes = {{768, 0, false}};
    const int frets[] = {1, 2, 1, 0, 1, 2, 3, 2, 1, 0};
    int64_t tick = 768;
    for (const int fret : frets) notes.push_back({tick += 24, fret, false});
    notes.push_back({tick + 96, 3, true});
    return notes;
}

std::string ChartText(const std::vector<RunNote>& notes) {
    std::string text =
        "[Song]\r\n{\r\n  Name = \"Hopo Run\"\r\n  Resolution = 192\r\n}\r\n[SyncTrack]\r\n{\r\n  0 = TS 4\r\n"
        "  0 = B 120000\r\n}\r\n[ExpertSingle]\r\n{\r\n";
    for (const RunNote& n : notes) {
        text += "  " + std::to_string(n.tick) + " = N " + std::to_string(n.fret) + " 0\r\n";
        if (n.tap) text += "  " + std::to_string(n.tick) + " = N 6 0\r\n";
    }
    return text + "}\r\n";
}

struct Judgements {
    int perfect = -1, great = -1, good = -1, poor = -1, miss = -1;
};
Judgements JudgementsOf(const std::string& output) {
    Judgements j;
    const size_t at = output.find("judgements: perfect ");
    if (at != std::string::npos)
        std::sscanf(output.c_str() + at, "judgements: perfect %d great %d good %d poor %d miss %d", &j.perfect, &j.great,
                    &j.good, &j.poor, &j.miss);
    return j;
}

int CountWhite(const sh::Picture& p, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += p.at(x, y) == 0xFFFFFF;
    return n;
}

TEST(CommunityPlayScreen, HopoRunAfterOnePickAndATapAllPerfect) {
    sh::FolderOptions folder;
    folder.demoSongs = false;
    const std::string root = sh::MakeProgramFolder("community-hopo", folder);
    const Settings s;
    sh::WriteText(root + "/conf/seq.conf", FormatSettingsText(s));
    const std::vector<RunNote> notes = HopoRun();
    std::filesystem::create_directories(root + "/data/Community/Hopo Run");
    sh::WriteText(root + "/data/Community/Hopo Run/notes.chart", ChartText(notes));
    sh::WriteText(root + "/data/Community/Hopo Run/song.ini", "[song]\r\nname = Hopo Run\r\n");

    // The pick with the first note; every later note only by its fret, pressed at its moment: the
    // new lane goes down before the old one comes up (a pull-off lets the higher one go).
    const sh::PlayKeys keys = sh::DefaultPlayKeys(root);
    bool held[5] = {false, false, false, false, false};
    std::string script;
    int32_t last = 0;
    for (size_t i = 0; i < notes.size(); ++i) {
        // t / 384 s at 114 px per second (SPEED 10), truncated as the loader lays it out.
        const int32_t pos = static_cast<int32_t>(static_cast<double>(notes[i].tick) / 384.0 * 114.0 * s.SPEED / 10);
        const int32_t t = ClockAtJudgeLine(pos, s);
        if (i == 0) {
            script += sh::PickStroke(t, 1 << notes[i].fret, 5, held, 0, keys);
            script += "play " + std::to_string(t + 20) + " key up " + keys.pickUp + "\n";
        } else {
            const std::string at = "play " + std::to_string(t) + " key ";
            script += at + "down " + keys.fret[notes[i].fret] + "\n";
            for (int lane = 0; lane < 5; ++lane)
                if (held[lane] && lane != notes[i].fret) script += at + "up " + keys.fret[lane] + "\n";
            for (int lane = 0; lane < 5; ++lane) held[lane] = lane == notes[i].fret;
        }
        last = t;
    }
    script += "play " + std::to_string(last + 400) + " key down Enter\n";
    sh::RunOptions options;
    options.script = script;
    options.captureFrames = "every:5";
    options.extraArgs = {"--play", "Community/Hopo Run", "--chart", "MstG5"};
    const sh::RunResult run = sh::RunGameHeadless(root, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const Judgements j = JudgementsOf(run.output);
    EXPECT_EQ(j.perfect, static_cast<int>(notes.size())) << run.output;
    EXPECT_EQ(j.great + j.good + j.poor + j.miss, 0) << run.output;
    EXPECT_NE(run.output.find("rate 100.00"), std::string::npos) << run.output;

    // A frame at play clock 1000 ms, the run on its way up: the HOPOs' white rims stand left of
    // the R lane (x 58), where neither bar lines nor plain gems reach.
    long clockZeroKitMs = -1;
    const size_t at = run.output.find("play: clock 0 at kit clock ");
    ASSERT_NE(at, std::string::npos) << run.output;
    std::sscanf(run.output.c_str() + at, "play: clock 0 at kit clock %ld", &clockZeroKitMs);
    const long frame = (clockZeroKitMs + 1000) * 60 / 1000 / 5 * 5;
    const sh::Picture field = sh::LoadPicture(sh::CapturePath(run, frame));
    ASSERT_TRUE(field.ok()) << frame;
    EXPECT_GE(CountWhite(field, 58, 75, 59, 445), 14) << "no HOPO rim at frame " << frame;
}

// The automatic player (AUTO 3: neck and pick) picks every HOPO and tap on the line.
TEST(CommunityPlayScreen, AutomaticPlayerPlaysTheRunAllPerfect) {
    sh::FolderOptions folder;
    folder.demoSongs = false;
    const std::string root = sh::MakeProgramFolder("community-hopo-auto", folder);
    Settings s;
    s.AUTO = 3;
    sh::WriteText(root + "/conf/seq.conf", FormatSettingsText(s));
    const std::vector<RunNote> notes = HopoRun();
    std::filesystem::create_directories(root + "/data/Community/Hopo Run");
    sh::WriteText(root + "/data/Community/Hopo Run/notes.chart", ChartText(notes));
    sh::RunOptions options;
    options.script = "play 4000 key down Enter\n";
    options.extraArgs = {"--play", "Community/Hopo Run", "--chart", "MstG5"};
    const sh::RunResult run = sh::RunGameHeadless(root, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const Judgements j = JudgementsOf(run.output);
    EXPECT_EQ(j.perfect, static_cast<int>(notes.size())) << run.output;
    EXPECT_EQ(j.great + j.good + j.poor + j.miss, 0) << run.output;
}

}  // namespace
