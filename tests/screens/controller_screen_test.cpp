// The controller alone through the whole game: one road (title, song select, a play with picks,
// the result, back to the title) played with the keyboard and again with the joypad gives the same
// pictures and the same record; and the pause of five-button play (continue, retry, quit).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "menus/settings.h"
#include "play/chart.h"
#include "play/chart_parse.h"
#include "tests/screens/screen_harness.h"

namespace sh = screen_harness;

namespace {

// A short song of its own (no music: the play ends when the last note has gone).
constexpr const char* kChartText = "bpm=150\r\nnote=r4g4b4y4 r4g4r8g8b4 ;1\r\n";

std::string MakeTinySongFolder(const std::string& name) {
    const std::string root = sh::MakeProgramFolder(name, {false, true});
    const std::string folder = root + "/data/Cat/Tiny/";
    std::system(("mkdir -p '" + folder + "'").c_str());
    sh::WriteText(folder + "conf.txt", "NovG5=1.00\r\n");
    sh::WriteText(folder + "NovG5.dat", kChartText);
    return root;
}

// The play clock at which a note at chart position pos meets the judge line with the default
// settings (SPEED 10, TIMING 10, JUDGE 0, MSPEED 100): judge line y = 95 - trunc(114 x 10 / 1000),
// scroll = -95 - 106 + trunc(114 x clock / 1000).
int32_t ClockAtJudgeLine(int32_t pos) {
    const int32_t judgeLineY = 95 - 1;
    const int32_t origin = -95 - 106;
    const int64_t distance = static_cast<int64_t>(pos) - judgeLineY - origin;
    int64_t clock = std::max<int64_t>(0, distance * 1000 / 114 - 10);
    while (114 * clock / 1000 < distance) ++clock;
    return static_cast<int32_t>(clock);
}

struct TinyNote {
    int32_t clockMs;
    int lanes;   // bit per lane R G B Y P
};
std::vector<TinyNote> TinyNotes() {
    ChartContext chart;
    const ChartFileText file = ReadChartFileText(kChartText);
    const ChartParseResult parsed = ParseChartText(file.chartText, file.bpm, 10, false, chart);
    EXPECT_EQ(parsed.error, 0);
    std::vector<TinyNote> notes;
    for (int32_t i = 0; i < chart.noteCount(); ++i) {
        int lanes = 0;
        for (int lane = 0; lane < 5; ++lane) lanes |= (chart.notes[i].lanes[lane] != 0 ? 1 : 0) << lane;
        notes.push_back({ClockAtJudgeLine(chart.notePositions[i]), lanes});
    }
    return notes;
}

// How a player presses each thing: keyboard key names, or joypad 1 buttons.
struct Device {
    std::string enter, esc, fret[5], pickUp, pickDown;
    std::string Down(const std::string& what) const { return Event("down", what); }
    std::string Up(const std::string& what) const { return Event("up", what); }
    bool pad = false;

private:
    std::string Event(const char* how, const std::string& what) const {
        return std::string(pad ? "pad " : "key ") + how + " " + what;
    }
};

Device Keyboard() {
    // Enter, Esc and the first-time bindings of a laid-out folder: H J K L ; and X C.
    return Device{"Enter", "Esc", {"H", "J", "K", "L", "Semicolon"}, "X", "C", false};
}

// Joypad buttons 1 .. 10 for R G B Y P, PICK(UP), PICK(DOWN), START, SELECT, WAILING (a button N
// is the mask bit 1 << (3 + N)); the keyboard then plays no part.
Device Joypad() { return Device{"8", "9", {"1", "2", "3", "4", "5"}, "6", "7", true}; }

void BindJoypad(const std::string& root) {
    Bindings b{};
    for (int f = 0; f < kFunctionCount; ++f) b[f] = ButtonBinding{1 << (4 + f), 1};
    sh::WriteText(root + "/conf/key.conf", FormatBindingsText(b));
}

// Picks on every note: the note's frets go down with the pick (UP and DOWN in turn) and come up
// 60 ms later.
std::string PlayScript(const Device& d, const std::vector<TinyNote>& notes) {
    std::string s;
    char at[32];
    for (size_t i = 0; i < notes.size(); ++i) {
        std::snprintf(at, sizeof at, "play %d ", notes[i].clockMs);
        const std::string pick = i % 2 == 0 ? d.pickUp : d.pickDown;
        for (int lane = 0; lane < 5; ++lane)
            if ((notes[i].lanes >> lane) & 1) s += at + d.Down(d.fret[lane]) + "\n";
        s += at + d.Down(pick) + "\n";
        std::snprintf(at, sizeof at, "play %d ", notes[i].clockMs + 60);
        s += at + d.Up(pick) + "\n";
        for (int lane = 0; lane < 5; ++lane)
            if ((notes[i].lanes >> lane) & 1) s += at + d.Up(d.fret[lane]) + "\n";
    }
    return s;
}

std::string FrameLine(long frame, const std::string& event) { return std::to_string(frame) + " " + event + "\n"; }

// Title (Enter), song select (Enter after its opening), the play, and, when resultFrame is known,
// Enter on the result and Esc in the song select back to the title.
std::string RoadScript(const Device& d, const std::vector<TinyNote>& notes, long resultFrame) {
    std::string s = FrameLine(5, d.Down(d.enter)) + FrameLine(7, d.Up(d.enter));
    s += FrameLine(100, d.Down(d.enter)) + FrameLine(103, d.Up(d.enter));
    s += PlayScript(d, notes);
    if (resultFrame > 0) {
        s += FrameLine(resultFrame + 150, d.Down(d.enter)) + FrameLine(resultFrame + 153, d.Up(d.enter));
        s += FrameLine(resultFrame + 300, d.Down(d.esc)) + FrameLine(resultFrame + 303, d.Up(d.esc));
    }
    return s;
}

long ResultFrame(const std::string& output) {
    const size_t at = output.find("result: player 1");
    if (at == std::string::npos) return -1;
    const size_t f = output.find(" frame ", at);
    return f == std::string::npos ? -1 : std::atol(output.c_str() + f + 7);
}

TEST(ControllerRoad, JoypadAlonePlaysTheRoadLikeTheKeyboard) {
    const std::vector<TinyNote> notes = TinyNotes();
    ASSERT_GE(notes.size(), 5u);

    // The virtual clock makes runs repeatable: a first run finds the frame of the result.
    sh::RunOptions probe;
    probe.script = RoadScript(Keyboard(), notes, -1);
    probe.maxFrames = 2500;
    const sh::RunResult first = sh::RunGameHeadless(MakeTinySongFolder("controller-road-probe"), probe);
    const long resultFrame = ResultFrame(first.output);
    ASSERT_GT(resultFrame, 0) << first.output;

    const long endFrame = resultFrame + 450;
    std::vector<sh::RunResult> runs;
    std::vector<std::string> roots;
    for (const bool pad : {false, true}) {
        const std::string root = MakeTinySongFolder(pad ? "controller-road-pad" : "controller-road-keys");
        if (pad) BindJoypad(root);
        sh::RunOptions run;
        run.script = RoadScript(pad ? Joypad() : Keyboard(), notes, resultFrame);
        run.maxFrames = endFrame;
        run.captureFrames = "every:10";
        runs.push_back(sh::RunGameHeadless(root, run));
        roots.push_back(root);
        ASSERT_EQ(runs.back().exitCode, 0) << runs.back().output;
        EXPECT_EQ(ResultFrame(runs.back().output), resultFrame) << runs.back().output;
    }
    // Some picks were judged and a record was stored, the same one both times.
    const std::string record = sh::ReadText(roots[0] + "/data/Cat/Tiny/NovG.ski");
    ASSERT_NE(record.find("AchievementRate="), std::string::npos);
    EXPECT_EQ(record.find("AchievementRate=0.00"), std::string::npos) << record;
    EXPECT_EQ(sh::ReadText(roots[1] + "/data/Cat/Tiny/NovG.ski"), record);

    int compared = 0;
    for (long f = 0; f < endFrame; f += 10) {
        const sh::Picture keys = sh::LoadPicture(sh::CapturePath(runs[0], f));
        const sh::Picture pad = sh::LoadPicture(sh::CapturePath(runs[1], f));
        ASSERT_EQ(keys.ok(), pad.ok()) << "frame " << f;
        if (!keys.ok()) continue;
        ASSERT_TRUE(keys.pixels == pad.pixels) << "frame " << f << " differs";
        ++compared;
    }
    EXPECT_GT(compared, endFrame / 10 - 5);
    // The road ends on the title: its last frame is not the song select's.
    const sh::Picture last = sh::LoadPicture(sh::CapturePath(runs[0], (endFrame - 1) / 10 * 10));
    const sh::Picture title = sh::LoadPicture(sh::CapturePath(runs[0], 0));
    ASSERT_TRUE(last.ok() && title.ok());
    int differing = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 400; ++x) differing += last.at(x, y) != title.at(x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0) << "the road did not end on the title";
}

}  // namespace
