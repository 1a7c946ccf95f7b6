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
#include "tests/screens/play_test_lines.h"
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
    // The road ends on the title: its background shows above the title picture.
    const sh::Picture last = sh::LoadPicture(sh::CapturePath(runs[0], (endFrame - 1) / 10 * 10));
    const sh::Picture background = sh::LoadPicture(sh::ContentDir() + "/img/top_bg.png");
    ASSERT_TRUE(last.ok() && background.ok());
    int differing = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 640; ++x) differing += last.at(x, y) != background.at(x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0) << "the road did not end on the title";
}

}  // namespace

namespace {

std::string ResultLineOf(const std::string& output) {
    const size_t at = output.find("result: player 1");
    if (at == std::string::npos) return "";
    const std::string line = output.substr(at, output.find('\n', at) - at);
    return line.substr(0, line.find(" frame "));   // the frame moves with the pause
}

sh::RunOptions TinyPlay(const std::string& script) {
    sh::RunOptions run;
    run.script = script;
    run.maxFrames = 3000;
    run.extraArgs = {"--play", "Cat/Tiny", "--chart", "NovG5"};
    return run;
}

// Play lines fire in file order: a line added later goes to its place by time.
std::string InPlayOrder(const std::string& script) {
    std::vector<std::pair<long, std::string>> play;
    std::string other;
    size_t start = 0;
    while (start < script.size()) {
        const size_t end = script.find('\n', start);
        const std::string line = script.substr(start, end - start);
        start = end == std::string::npos ? script.size() : end + 1;
        if (line.rfind("play ", 0) == 0) play.emplace_back(std::atol(line.c_str() + 5), line);
        else other += line + "\n";
    }
    std::stable_sort(play.begin(), play.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [ms, line] : play) other += line + "\n";
    return other;
}

// The frame at which START (Q, its first-time key) held from the play clock atMs opens the pause.
long PauseFrame(const std::string& name, const std::string& playScript, int32_t atMs) {
    sh::RunOptions probe = TinyPlay(InPlayOrder(playScript + "play " + std::to_string(atMs) + " key down Q\n"));
    probe.maxFrames = 1500;
    const sh::RunResult run = sh::RunGameHeadless(MakeTinySongFolder(name), probe);
    const PauseLine pause = FirstPause(run.output);
    EXPECT_GE(pause.clockMs, atMs) << run.output;
    return pause.frame;
}

std::string PauseKeys(long frame, int downs, long chooseFrame) {
    std::string s = FrameLine(frame, "key down Q") + FrameLine(frame + 3, "key up Q");
    for (int i = 0; i < downs; ++i)
        s += FrameLine(frame + 20 + 10 * i, "key down Down") + FrameLine(frame + 23 + 10 * i, "key up Down");
    return s + FrameLine(chooseFrame, "key down Enter") + FrameLine(chooseFrame + 3, "key up Enter");
}

}  // namespace

// Two seconds of pause between two notes: the play clock stands still, so the picks timed on it
// are judged exactly as in the same play without the pause; the menu shows over the frozen field.
TEST(PauseScreen, ContinueAfterTwoSecondsIsJudgedAsWithoutThePause) {
    const std::vector<TinyNote> notes = TinyNotes();
    ASSERT_GE(notes.size(), 5u);
    const std::string picks = PlayScript(Keyboard(), notes);
    const std::string enterOnResult = "play " + std::to_string(notes.back().clockMs + 400) + " key down Enter\n";
    const int32_t between = (notes[2].clockMs + 60 + notes[3].clockMs) / 2;
    ASSERT_GT(notes[3].clockMs - notes[2].clockMs, 150) << "no room for the pause between two notes";

    const std::string plainRoot = MakeTinySongFolder("pause-continue-plain");
    const sh::RunResult plain = sh::RunGameHeadless(plainRoot, TinyPlay(picks + enterOnResult));
    ASSERT_EQ(plain.exitCode, 0) << plain.output;
    ASSERT_NE(ResultLineOf(plain.output), "") << plain.output;

    const long pauseFrame = PauseFrame("pause-continue-probe", picks, between);
    ASSERT_GT(pauseFrame, 0);
    const std::string pausedRoot = MakeTinySongFolder("pause-continue");
    sh::RunOptions pausedRun = TinyPlay(PauseKeys(pauseFrame, 0, pauseFrame + 120) + picks + enterOnResult);
    pausedRun.captureFrames = std::to_string(pauseFrame + 60);
    const sh::RunResult paused = sh::RunGameHeadless(pausedRoot, pausedRun);
    ASSERT_EQ(paused.exitCode, 0) << paused.output;
    EXPECT_NE(paused.output.find("pause: continue after 2000 ms"), std::string::npos) << paused.output;
    const PauseLine pause = FirstPause(paused.output);
    EXPECT_GT(pause.clockMs, notes[2].clockMs);
    EXPECT_LT(pause.clockMs, notes[3].clockMs);
    EXPECT_EQ(ResultLineOf(paused.output), ResultLineOf(plain.output));
    EXPECT_EQ(sh::ReadText(pausedRoot + "/data/Cat/Tiny/NovG.ski"), sh::ReadText(plainRoot + "/data/Cat/Tiny/NovG.ski"));

    // The menu's frame (120, 140, 255) around the panel at (200, 140)-(440, 340).
    const sh::Picture menu = sh::LoadPicture(sh::CapturePath(paused, pauseFrame + 60));
    ASSERT_TRUE(menu.ok());
    int frame = 0;
    for (int y = 150; y < 330; ++y) frame += (menu.at(200, y) == 0x788CFF) + (menu.at(439, y) == 0x788CFF);
    EXPECT_EQ(frame, 360) << "no pause menu";
}

// Retry chosen before the first note: the same chart starts again and is played whole.
TEST(PauseScreen, RetryStartsTheChartAgainWithFreshCounters) {
    const std::vector<TinyNote> notes = TinyNotes();
    const std::string picks = PlayScript(Keyboard(), notes);
    const std::string enterOnResult = "play " + std::to_string(notes.back().clockMs + 400) + " key down Enter\n";
    ASSERT_GT(notes[0].clockMs, 200);
    const long pauseFrame = PauseFrame("pause-retry-probe", "", notes[0].clockMs / 2);
    ASSERT_GT(pauseFrame, 0);
    const std::string root = MakeTinySongFolder("pause-retry");
    const sh::RunResult run = sh::RunGameHeadless(root, TinyPlay(PauseKeys(pauseFrame, 1, pauseFrame + 60) + picks + enterOnResult));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("pause: retry"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("play: ended by retry"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("play: ended by song end"), std::string::npos) << run.output;
    EXPECT_NE(ResultLineOf(run.output).find("rate 100.00"), std::string::npos) << run.output;
    const std::string record = sh::ReadText(root + "/data/Cat/Tiny/NovG.ski");
    EXPECT_NE(record.find("Perfect=" + std::to_string(notes.size())), std::string::npos) << record;
}

// Quit (two steps down) does what Esc does: the play ends at once, without a result or a record.
TEST(PauseScreen, QuitEndsThePlayLikeEsc) {
    const std::vector<TinyNote> notes = TinyNotes();
    const long pauseFrame = PauseFrame("pause-quit-probe", "", notes[0].clockMs / 2);
    ASSERT_GT(pauseFrame, 0);
    const std::string root = MakeTinySongFolder("pause-quit");
    const sh::RunResult run = sh::RunGameHeadless(root, TinyPlay(PauseKeys(pauseFrame, 2, pauseFrame + 60)));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("play: ended by Esc"), std::string::npos) << run.output;
    EXPECT_EQ(ResultLineOf(run.output), "");
    EXPECT_FALSE(sh::Exists(root + "/data/Cat/Tiny/NovG.ski"));
}

// With music: the music stops with the clock and goes on in step after the pause, without a resync.
TEST(PauseScreen, MusicStaysInStepAfterThePause) {
    const std::string root = sh::MakeProgramFolder("pause-music");
    Settings settings;
    settings.STAGEFAILED = 1;   // nothing is picked: the gauge must not end the play
    sh::WriteText(root + "/conf/seq.conf", FormatSettingsText(settings));
    sh::RunOptions run;
    run.script = PauseKeys(400, 0, 520) + "1000 key down Esc\n";
    run.maxFrames = 1500;
    run.extraArgs = {"--play", "Plektora Classics/Circuit Breaker", "--chart", "NovG5"};
    const sh::RunResult result = sh::RunGameHeadless(root, run);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const PauseLine pause = FirstPause(result.output);
    ASSERT_GT(pause.clockMs, 2000) << "the pause did not come while the music played\n" << result.output;
    EXPECT_NE(result.output.find("pause: continue after 2000 ms"), std::string::npos) << result.output;
    int drift = -1, resyncs = -1, clock = -1;
    const size_t at = result.output.find("play: ended by Esc at clock ");
    ASSERT_NE(at, std::string::npos) << result.output;
    ASSERT_EQ(std::sscanf(result.output.c_str() + at, "play: ended by Esc at clock %d; music drift largest %d ms, %d resyncs",
                          &clock, &drift, &resyncs), 3);
    EXPECT_LE(std::abs(drift), 5);
    EXPECT_EQ(resyncs, 0);
    // 600 frames after the pause opened, 120 of them paused: the clock went on for 480 frames.
    EXPECT_NEAR(clock - pause.clockMs, 480 * 1000 / 60, 20);
}

// The first-time bindings put each function where the set-up promises: wailing on Space, START on Q
// (which opens the pause) and SELECT on W, in the file's function order.
TEST(DefaultBindings, StartIsQSelectIsWWailingIsSpace) {
    const std::string root = sh::MakeProgramFolder("controller-default-bindings", {false, false});
    const Bindings b = ParseBindingsText(sh::ReadText(root + "/conf/key.conf"));
    EXPECT_STREQ(KeyboardKeyTable[b[kFuncStart].value].name, "Q");
    EXPECT_STREQ(KeyboardKeyTable[b[kFuncSelect].value].name, "W");
    EXPECT_STREQ(KeyboardKeyTable[b[kFuncWailing].value].name, "Space");
}

namespace {

std::string Press(long frame, const char* key) {
    return FrameLine(frame, std::string("key down ") + key) + FrameLine(frame + 1, std::string("key up ") + key);
}

// Title -> OPTION (three steps down), the last page (five pages right), its last row NAME.
std::string IntoNameRow() {
    std::string s = Press(10, "Down") + Press(20, "Down") + Press(30, "Down") + Press(50, "Enter");
    for (int i = 0; i < 5; ++i) s += Press(120 + 30 * i, "Right");
    for (int i = 0; i < 13; ++i) s += Press(270 + 4 * i, "Down");
    return s;
}

}  // namespace

// NAME on the last option page: typed text up to 8 Shift_JIS bytes, a character without a
// Shift_JIS form refused, and so is text that would make the name longer (not cut silently); each
// refusal is said in red in the help frame, over no row. The save choice writes the name to
// conf/set.conf. Beside the rows a legend names the keys of browsing and of typing.
TEST(NameOption, TypedNameIsRefusedWhereItMustBeAndSavedToSetConf) {
    const std::string root = sh::MakeProgramFolder("controller-name", {false, true});
    sh::RunOptions run;
    run.script = IntoNameRow() + Press(400, "Enter") + "410 text Ab\n420 text 名前\n430 text ☃\n440 text xy\n" +
                 "450 text 田\n" + Press(460, "Enter") + Press(480, "Esc") + Press(540, "Enter");
    run.maxFrames = 640;
    run.captureFrames = "395,405,435,445,455";
    const sh::RunResult result = sh::RunGameHeadless(root, run);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // "Ab名前xy": A b, 名 (96 BC), 前 (91 4F), x y: eight bytes; the snowman and 田 were refused.
    EXPECT_EQ(sh::ReadText(root + "/conf/set.conf"), "NewVer=Fretmania VX\r\nName=Ab\x96\xbc\x91\x4fxy");
    // Red in the help frame (95, 410)-(545, 470); none over the row above the name's (the last of
    // the page's 14 rows, 20 pixels apart: bottom edge at y 400).
    auto red = [&result](long frame, int x1, int y1, int x2, int y2) {
        const sh::Picture p = sh::LoadPicture(sh::CapturePath(result, frame));
        EXPECT_TRUE(p.ok()) << frame;
        int n = 0;
        for (int y = y1; p.ok() && y < y2; ++y)
            for (int x = x1; x < x2; ++x) n += (p.at(x, y) >> 16) > 200 && ((p.at(x, y) >> 8) & 255) < 160;
        return n;
    };
    EXPECT_EQ(red(405, 100, 414, 540, 436), 0) << "a refusal note before anything was refused";
    EXPECT_GT(red(435, 100, 414, 540, 436), 100) << "no note for a character without a Shift_JIS form";
    EXPECT_EQ(red(435, 320, 358, 590, 378), 0) << "the note covers the row above";
    EXPECT_EQ(red(445, 100, 414, 540, 436), 0) << "the note stayed after an accepted character";
    EXPECT_GT(red(455, 100, 414, 540, 436), 100) << "no note for a name grown past 8 bytes";
    EXPECT_EQ(red(455, 320, 358, 590, 378), 0) << "the note covers the row above";
    // The legend under the heading, light text on a dark box: while browsing (four lines) and
    // while typing (two).
    auto legendRows = [&result](long frame) {
        const sh::Picture p = sh::LoadPicture(sh::CapturePath(result, frame));
        int rows = 0;
        for (int y = 55; p.ok() && y < 125; ++y) {
            bool lit = false;
            for (int x = 4; x < 140 && !lit; ++x) lit = p.at(x, y) == 0xEBEBF5;
            rows += lit;
        }
        return rows;
    };
    EXPECT_GT(legendRows(395), 30) << "no key legend while browsing";
    EXPECT_GT(legendRows(405), 12) << "no key legend while typing";
    EXPECT_LT(legendRows(405), legendRows(395));
}

namespace {

// Pixels of the title's background strip above the logo that differ from img/top_bg.png.
int DiffersFromTitleStrip(const sh::Picture& frame) {
    const sh::Picture background = sh::LoadPicture(sh::ContentDir() + "/img/top_bg.png");
    EXPECT_TRUE(background.ok() && frame.ok());
    if (!background.ok() || !frame.ok()) return -1;
    int n = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 640; ++x) n += frame.at(x, y) != background.at(x, y) ? 1 : 0;
    return n;
}

}  // namespace

// Esc (or SELECT) on the title moves to EXIT; a second Esc chooses it and the program ends.
TEST(TitleController, EscMovesToExitAndASecondEscChoosesIt) {
    const std::string root = sh::MakeProgramFolder("controller-title-esc", {false, true});
    sh::RunOptions once;
    once.script = Press(10, "Esc");
    once.maxFrames = 100;
    once.captureFrames = "60";
    const sh::RunResult first = sh::RunGameHeadless(root, once);
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_TRUE(sh::Exists(sh::CapturePath(first, 60))) << "one Esc ended the program";

    BindJoypad(root);   // SELECT is joypad button 9
    sh::RunOptions twice;
    twice.script = FrameLine(10, "pad down 9") + FrameLine(11, "pad up 9") + FrameLine(30, "pad down 9") +
                   FrameLine(31, "pad up 9");
    twice.maxFrames = 300;
    twice.captureFrames = "20,200";
    const sh::RunResult second = sh::RunGameHeadless(root, twice);
    ASSERT_EQ(second.exitCode, 0) << second.output;
    EXPECT_TRUE(sh::Exists(sh::CapturePath(second, 20)));
    EXPECT_FALSE(sh::Exists(sh::CapturePath(second, 200))) << "the second SELECT did not choose EXIT";
}

// A click on an entry chooses it as Enter would: CLASSIC PLAY leaves the title.
TEST(TitleController, ClickOnAnEntryChoosesIt) {
    const std::string root = sh::MakeProgramFolder("controller-title-click");
    sh::RunOptions run;
    run.script = "5 mouse move 500 300\n10 mouse down left\n11 mouse up left\n";
    run.maxFrames = 120;
    run.captureFrames = "8,100";
    const sh::RunResult result = sh::RunGameHeadless(root, run);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(DiffersFromTitleStrip(sh::LoadPicture(sh::CapturePath(result, 8))), 0);
    EXPECT_GT(DiffersFromTitleStrip(sh::LoadPicture(sh::CapturePath(result, 100))), 1000) << "still on the title";
}

// Classic play pauses the same way: START opens the menu, the clock stands still, and Continue
// gives the judgements of the same play without the pause.
TEST(PauseScreen, ClassicContinueIsJudgedAsWithoutThePause) {
    auto makeFolder = [](const std::string& name) {
        const std::string root = sh::MakeProgramFolder(name, {false, true});
        const std::string dir = root + "/data/Zz Extra/Open Four/";
        std::system(("mkdir -p '" + dir + "'").c_str());
        sh::WriteText(dir + "conf.txt", "ExtO3=9\r\n");
        sh::WriteText(dir + "ExtO3.dat", "bpm=120\r\nnote=k4k4k4k4;\r\n");
        return root;
    };
    // Open notes at 930, 1430, 1930 and 2430 ms, picked with nothing held (PICK(UP) is X).
    std::string picks;
    for (const int t : {930, 1430, 1930, 2430})
        picks += "play " + std::to_string(t) + " key down X\nplay " + std::to_string(t + 50) + " key up X\n";
    auto classicRun = [](const std::string& script) {
        sh::RunOptions run;
        run.script = script;
        run.maxFrames = 900;
        run.extraArgs = {"--play", "Zz Extra/Open Four", "--chart", "ExtO3"};
        return run;
    };
    auto resultLine = [](const std::string& output) {
        const size_t at = output.find("classic result:");
        return at == std::string::npos ? std::string() : output.substr(at, output.find('\n', at) - at);
    };
    const sh::RunResult plain = sh::RunGameHeadless(makeFolder("pause-classic-plain"), classicRun(picks));
    ASSERT_NE(resultLine(plain.output), "") << plain.output;
    EXPECT_NE(resultLine(plain.output).find("perfect 4 "), std::string::npos) << plain.output;

    const sh::RunResult probe =
        sh::RunGameHeadless(makeFolder("pause-classic-probe"), classicRun(InPlayOrder(picks + "play 1680 key down Q\n")));
    const PauseLine at = FirstPause(probe.output);
    ASSERT_GT(at.frame, 0) << probe.output;
    ASSERT_GE(at.clockMs, 1680);
    ASSERT_LT(at.clockMs, 1900);
    const sh::RunResult paused =
        sh::RunGameHeadless(makeFolder("pause-classic"), classicRun(PauseKeys(at.frame, 0, at.frame + 90) + picks));
    EXPECT_NE(paused.output.find("pause: continue after 1500 ms"), std::string::npos) << paused.output;
    EXPECT_EQ(resultLine(paused.output), resultLine(plain.output));
}

namespace {

// Joypad button presses, each two frames down, from frame onwards, 6 frames apart; frame moves on.
std::string PadPresses(long& frame, int button, int times = 1) {
    std::string s;
    for (int i = 0; i < times; ++i, frame += 6)
        s += FrameLine(frame, "pad down " + std::to_string(button)) + FrameLine(frame + 2, "pad up " + std::to_string(button));
    return s;
}

}  // namespace

// The practice set-up with the joypad alone: WAILING opens it over the song select, R and G move
// through its rows, the pick changes a value, START plays; SELECT held for a while goes back to the
// song select (not on to the title), where START then starts a play.
TEST(PracticeController, JoypadOpensSetsUpAndLeavesThePracticeSetUp) {
    const std::string root = sh::MakeProgramFolder("controller-practice");
    BindJoypad(root);
    long frame = 120;
    std::string script = FrameLine(5, "pad down 8") + FrameLine(7, "pad up 8");   // title: START
    script += FrameLine(100, "pad down 10") + FrameLine(103, "pad up 10");         // WAILING
    script += PadPresses(frame, 1, 5);    // R five times: from START up to SPEED
    script += PadPresses(frame, 7, 2);    // PICK(DOWN) twice: 75% -> 85%
    script += PadPresses(frame, 2, 5);    // G five times: back to START
    script += PadPresses(frame, 8);       // START: the practice starts
    sh::RunOptions run;
    run.script = script;
    run.maxFrames = frame + 30;
    const sh::RunResult practice = sh::RunGameHeadless(root, run);
    ASSERT_EQ(practice.exitCode, 0) << practice.output;
    EXPECT_NE(practice.output.find("PracticeSelection 1 0 9 speed 85 "), std::string::npos) << practice.output;

    sh::RunOptions back;
    back.script = FrameLine(5, "pad down 8") + FrameLine(7, "pad up 8") + FrameLine(100, "pad down 10") +
                  FrameLine(103, "pad up 10") + FrameLine(130, "pad down 9") + FrameLine(140, "pad up 9") +
                  FrameLine(170, "pad down 8") + FrameLine(173, "pad up 8");
    back.maxFrames = 200;
    const sh::RunResult left = sh::RunGameHeadless(root, back);
    ASSERT_EQ(left.exitCode, 0) << left.output;
    EXPECT_EQ(left.output.find("PracticeSelection"), std::string::npos) << left.output;
    EXPECT_NE(left.output.find("PlaySelection 1 0 9"), std::string::npos) << "SELECT left the song select\n"
                                                                          << left.output;
}

// The help overlay closes with SELECT (Esc) as well as the right mouse button, and SELECT held for
// a while closes only the overlay: the song select stays, and START then starts a play.
TEST(HelpOverlay, SelectClosesItAndTheSongSelectStays) {
    const std::string root = sh::MakeProgramFolder("controller-help");
    BindJoypad(root);
    sh::RunOptions run;
    run.script = FrameLine(5, "pad down 8") + FrameLine(7, "pad up 8") + "100 mouse move 170 5\n110 mouse down left\n" +
                 "111 mouse up left\n112 mouse move 300 300\n" + FrameLine(130, "pad down 9") +
                 FrameLine(140, "pad up 9") + FrameLine(170, "pad down 8") + FrameLine(173, "pad up 8");
    run.maxFrames = 200;
    run.captureFrames = "125,160";
    const sh::RunResult result = sh::RunGameHeadless(root, run);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // The overlay's heading "【操作方法】" in (100, 100, 255) at (60, 60).
    auto heading = [&result](long frame) {
        const sh::Picture p = sh::LoadPicture(sh::CapturePath(result, frame));
        int n = 0;
        for (int y = 58; y < 80; ++y)
            for (int x = 58; x < 160; ++x) n += p.ok() && p.at(x, y) == 0x6464FF;
        return n;
    };
    EXPECT_GT(heading(125), 20) << "the help overlay did not open";
    EXPECT_EQ(heading(160), 0) << "SELECT did not close the help overlay";
    EXPECT_NE(result.output.find("PlaySelection 1 0 9"), std::string::npos) << result.output;
}
