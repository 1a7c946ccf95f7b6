// Practice through the headless game, the pause and the judgement at the press: START opens the
// pause menu over a pass (Continue goes on in step with the music, Retry plays the pass again,
// Quit leaves), and picks timed on song time are judged at their own moment at every speed.
#include <gtest/gtest.h>

#include <cmath>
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

constexpr const char* kSong = "Plektora Classics/Circuit Breaker";
constexpr int kFirstBar = 5;
constexpr int kLastBar = 10;

// The play timeline worked out from its numbers (normal scroll, SPEED 10, JUDGE 0, song time):
// judge line y = 95 - trunc(114 x TIMING / 1000), scroll = -201 + trunc(114 x clock / 1000).
struct Timeline {
    int32_t judgeLineY = 95;
    explicit Timeline(const Settings& s) : judgeLineY(95 - static_cast<int32_t>(114.0 * s.TIMING / 1000)) {}
    static int32_t ScrollAt(int64_t clock) { return -201 + static_cast<int32_t>(114 * clock / 1000); }
    // The first whole millisecond at which the note has reached the line.
    int32_t ClockAtLine(int32_t pos) const {
        int64_t clock = 0;
        while (pos - ScrollAt(clock) > judgeLineY) ++clock;
        return static_cast<int32_t>(clock);
    }
};

// Windows at hi-speed 1.0: PERFECT d < 5, GREAT d < 8, GOOD d < 11, POOR d <= 14 pixels.
int KindAt(int32_t d) { return d < 5 ? 0 : d < 8 ? 1 : d < 11 ? 2 : d <= 14 ? 3 : 4; }

struct Passage {
    std::string script;               // a pick for every note of the passage
    std::vector<int32_t> pickMs;
    std::vector<int32_t> kinds;       // each pick's judgement at its own moment
    std::vector<int32_t> noteMs;      // each note at the line
};

// Picks lateMs after each note of bars kFirstBar..kLastBar meets the line (bar k starts 2 pixels
// before bar line k).
Passage MakePassage(const std::string& root, const Settings& s, int32_t lateMs) {
    const ChartContext chart = ParseChartFile(root + "/data/" + kSong + "/NovG5.dat", s.SPEED);
    EXPECT_GT(chart.barLineCount(), kLastBar);
    const int32_t from = chart.barLines[kFirstBar - 1] - 2, to = chart.barLines[kLastBar] - 2;
    const Timeline line(s);
    const sh::PlayKeys keys = sh::DefaultPlayKeys(root);
    Passage passage;
    bool down[5] = {false, false, false, false, false};
    for (int32_t i = 0; i < chart.noteCount(); ++i) {
        const int32_t pos = chart.notePositions[i];
        if (pos < from || pos >= to) continue;
        int lanes = 0;
        for (int lane = 0; lane < 5; ++lane) lanes |= (chart.notes[i].lanes[lane] != 0 ? 1 : 0) << lane;
        const int32_t at = line.ClockAtLine(pos) + lateMs;
        passage.script += sh::PickStroke(at, lanes, 5, down, static_cast<int>(passage.pickMs.size()), keys);
        passage.pickMs.push_back(at);
        passage.noteMs.push_back(line.ClockAtLine(pos));
        passage.kinds.push_back(KindAt(std::abs(pos - line.judgeLineY - Timeline::ScrollAt(at))));
    }
    return passage;
}

struct PassLine {
    int pass = 0, perfect = 0, great = 0, good = 0, poor = 0, miss = 0;
};
std::vector<PassLine> PassLines(const std::string& output) {
    std::vector<PassLine> lines;
    for (size_t at = 0; (at = output.find("practice: pass ", at)) != std::string::npos; ++at) {
        PassLine p;
        std::sscanf(output.c_str() + at, "practice: pass %d perfect %d great %d good %d poor %d miss %d", &p.pass,
                    &p.perfect, &p.great, &p.good, &p.poor, &p.miss);
        lines.push_back(p);
    }
    return lines;
}

struct EndLine {
    int drift = 99, resyncs = -1;
};
EndLine ReadEnd(const std::string& output) {
    EndLine e;
    const size_t at = output.find("music drift largest ");
    if (at != std::string::npos) std::sscanf(output.c_str() + at, "music drift largest %d ms, %d resyncs", &e.drift, &e.resyncs);
    return e;
}

std::vector<std::string> PracticeArgs(int speed, int loops = 1) {
    return {"--play", kSong, "--chart", "NovG5", "--practice-speed", std::to_string(speed), "--practice-bars",
            std::to_string(kFirstBar) + "-" + std::to_string(kLastBar), "--practice-loops", std::to_string(loops)};
}

std::string RootWith(const std::string& name, const Settings& s) {
    const std::string root = sh::MakeProgramFolder(name);
    sh::WriteText(root + "/conf/seq.conf", FormatSettingsText(s));
    return root;
}

TEST(PracticeAtPress, LatePicksAreJudgedAtTheirOwnMomentAtEverySpeed) {
    struct Case {
        int speed;
        int judgeAtPress;
    };
    // 40 ms after the line is 4.56 pixels: PERFECT at the press. Judged at the next frame instead
    // (12.5 ms of song time apart at 75%) some come out GREAT.
    for (const Case c : {Case{50, 1}, Case{75, 1}, Case{150, 1}, Case{75, 0}}) {
        SCOPED_TRACE(::testing::Message() << "speed " << c.speed << " JUDGE_AT_PRESS " << c.judgeAtPress);
        Settings s;
        s.JUDGE_AT_PRESS = c.judgeAtPress;
        const std::string root = RootWith("practice-press-" + std::to_string(c.speed), s);
        const Passage passage = MakePassage(root, s, 40);
        ASSERT_GT(passage.pickMs.size(), 6u);
        for (const int32_t kind : passage.kinds) ASSERT_EQ(kind, 0);
        sh::RunOptions options;
        options.script = passage.script;
        options.extraArgs = PracticeArgs(c.speed);
        const sh::RunResult run = sh::RunGameHeadless(root, options);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const std::vector<PassLine> passes = PassLines(run.output);
        ASSERT_EQ(passes.size(), 1u) << run.output;
        const int notes = static_cast<int>(passage.pickMs.size());
        EXPECT_EQ(passes[0].perfect + passes[0].great + passes[0].good + passes[0].poor + passes[0].miss, notes);
        if (c.judgeAtPress == 1) {
            EXPECT_EQ(passes[0].perfect, notes) << run.output;
        } else {
            EXPECT_GT(passes[0].great, 0) << run.output;
        }
    }
}

std::string FrameLine(long frame, const std::string& event) { return std::to_string(frame) + " " + event + "\n"; }

// START (Q) at frame, `downs` times Down in the menu, Enter at chooseFrame.
std::string PauseKeys(long frame, int downs, long chooseFrame) {
    std::string s = FrameLine(frame, "key down Q") + FrameLine(frame + 3, "key up Q");
    for (int i = 0; i < downs; ++i)
        s += FrameLine(frame + 20 + 10 * i, "key down Down") + FrameLine(frame + 23 + 10 * i, "key up Down");
    return s + FrameLine(chooseFrame, "key down Enter") + FrameLine(chooseFrame + 3, "key up Enter");
}

// The frame at which START held from song time atMs opens the pause in a pass at this speed.
PauseLine ProbePause(const std::string& name, const Settings& s, int speed, int32_t atMs) {
    const std::string root = RootWith(name, s);
    sh::RunOptions probe;
    probe.script = "play " + std::to_string(atMs) + " key down Q\n";
    probe.extraArgs = PracticeArgs(speed);
    probe.maxFrames = 1500;
    const sh::RunResult run = sh::RunGameHeadless(root, probe);
    const PauseLine pause = FirstPause(run.output);
    EXPECT_GE(pause.clockMs, atMs) << run.output;
    return pause;
}

struct Wav {
    int channels = 0;
    std::vector<int16_t> samples;   // interleaved, 44.1 kHz
};
// The recording the headless game writes: RIFF, "fmt ", "data" (16-bit PCM).
Wav ReadWav(const std::string& bytes) {
    Wav wav;
    auto le = [&bytes](size_t at, int count) {
        uint32_t v = 0;
        for (int i = count - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[at + i]);
        return v;
    };
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const uint32_t size = le(at + 4, 4);
        if (at + 8 + size > bytes.size()) break;
        if (id == "fmt ") wav.channels = static_cast<int>(le(at + 10, 2));
        if (id == "data")
            for (size_t i = 0; i + 1 < size; i += 2) wav.samples.push_back(static_cast<int16_t>(le(at + 8 + i, 2)));
        at += 8 + size + (size & 1);
    }
    return wav;
}
// Root mean square of the left channel between two kit clock times.
double Loudness(const Wav& wav, double fromMs, double toMs) {
    if (wav.channels <= 0) return -1;
    const size_t frames = wav.samples.size() / static_cast<size_t>(wav.channels);
    double sum = 0;
    size_t n = 0;
    for (size_t f = static_cast<size_t>(fromMs * 44.1); f < static_cast<size_t>(toMs * 44.1) && f < frames; ++f, ++n)
        sum += std::pow(wav.samples[f * static_cast<size_t>(wav.channels)], 2.0);
    return n > 0 ? std::sqrt(sum / static_cast<double>(n)) : -1;
}

// Two seconds of pause between two notes at 75%: the music stops and starts again with the chart,
// and the picks timed on song time after it are still all PERFECT.
TEST(PracticePause, ContinueGoesOnInStepWithTheMusic) {
    Settings s;
    const std::string root = RootWith("practice-pause-continue", s);
    const Passage passage = MakePassage(root, s, 0);
    const size_t half = passage.pickMs.size() / 2;
    ASSERT_GT(passage.noteMs[half + 1] - passage.noteMs[half], 120) << "no room for the pause between two notes";
    const int32_t between = (passage.noteMs[half] + 40 + passage.noteMs[half + 1]) / 2;
    const PauseLine probe = ProbePause("practice-pause-probe", s, 75, between);
    ASSERT_GT(probe.frame, 0);

    sh::RunOptions options;
    options.script = PauseKeys(probe.frame, 0, probe.frame + 120) + passage.script;
    options.extraArgs = PracticeArgs(75);
    options.extraArgs.insert(options.extraArgs.end(), {"--capture-audio", "practice.wav"});
    options.captureFrames = std::to_string(probe.frame - 1) + "," + std::to_string(probe.frame + 60);
    const sh::RunResult run = sh::RunGameHeadless(root, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("pause: continue after 2000 ms"), std::string::npos) << run.output;
    const PauseLine pause = FirstPause(run.output);
    EXPECT_EQ(pause.frame, probe.frame);
    EXPECT_GT(pause.clockMs, passage.noteMs[half]);
    EXPECT_LT(pause.clockMs, passage.noteMs[half + 1]);
    // The clock goes on from where it stood.
    long resumedMs = -1;
    const size_t resumed = run.output.find("practice: resumed at clock ");
    ASSERT_NE(resumed, std::string::npos) << run.output;
    std::sscanf(run.output.c_str() + resumed, "practice: resumed at clock %ld", &resumedMs);
    EXPECT_EQ(resumedMs, pause.clockMs);
    const std::vector<PassLine> passes = PassLines(run.output);
    ASSERT_EQ(passes.size(), 1u) << run.output;
    EXPECT_EQ(passes[0].perfect, static_cast<int>(passage.pickMs.size())) << run.output;
    const EndLine end = ReadEnd(run.output);
    EXPECT_LE(std::abs(end.drift), 5) << run.output;
    EXPECT_EQ(end.resyncs, 0) << run.output;
    EXPECT_NE(run.output.find("practice: ended by passes done"), std::string::npos) << run.output;

    // The recording: the music before the pause, silence in it, the music again after it.
    const size_t at = run.output.find("practice: clock ");
    ASSERT_NE(at, std::string::npos);
    int passClock = 0, kitClock = 0;
    long startFrame = 0;
    std::sscanf(run.output.c_str() + at, "practice: clock %d at kit clock %d frame %ld", &passClock, &kitClock, &startFrame);
    const double pausedAt = kitClock + (pause.clockMs - passClock) * 100.0 / 75;
    const Wav wav = ReadWav(sh::ReadText(root + "/practice.wav"));
    const double before = Loudness(wav, pausedAt - 600, pausedAt - 100);
    const double during = Loudness(wav, pausedAt + 200, pausedAt + 1800);
    const double after = Loudness(wav, pausedAt + 2100, pausedAt + 2600);
    EXPECT_GT(before, 300) << before << " " << during << " " << after;
    EXPECT_LT(during, 5) << before << " " << during << " " << after;
    EXPECT_GT(after, 300) << before << " " << during << " " << after;

    // The menu's frame (120, 140, 255) around the panel at (200, 140)-(440, 340) over the field.
    const sh::Picture menu = sh::LoadPicture(sh::CapturePath(run, probe.frame + 60));
    ASSERT_TRUE(menu.ok());
    int frame = 0;
    for (int y = 150; y < 330; ++y) frame += (menu.at(200, y) == 0x788CFF) + (menu.at(439, y) == 0x788CFF);
    EXPECT_EQ(frame, 360) << "no pause menu";
}

// Quit in the pause menu leaves the practice at once, of three passes none counted.
TEST(PracticePause, QuitLeavesThePractice) {
    Settings s;
    s.AUTO = 3;
    const PauseLine probe = ProbePause("practice-quit-probe", s, 75, 3000);
    ASSERT_GT(probe.frame, 0);
    const std::string root = RootWith("practice-quit", s);
    sh::RunOptions options;
    options.script = PauseKeys(probe.frame, 2, probe.frame + 60);
    options.extraArgs = PracticeArgs(75, 3);
    options.maxFrames = 3000;
    const sh::RunResult run = sh::RunGameHeadless(root, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("pause: quit"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("practice: ended by Quit"), std::string::npos) << run.output;
    EXPECT_TRUE(PassLines(run.output).empty()) << run.output;
}

// Retry plays the pass again from its count-in under the same number; AUTO gets every note of the
// passage on the pass that is played through.
TEST(PracticePause, RetryPlaysThePassAgain) {
    Settings s;
    s.AUTO = 3;
    const std::string root = RootWith("practice-retry", s);
    const Passage passage = MakePassage(root, s, 0);
    const PauseLine probe = ProbePause("practice-retry-probe", s, 150, 3000);
    ASSERT_GT(probe.frame, 0);
    sh::RunOptions options;
    options.script = PauseKeys(probe.frame, 1, probe.frame + 60);
    options.extraArgs = PracticeArgs(150);
    const sh::RunResult run = sh::RunGameHeadless(root, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("pause: retry"), std::string::npos) << run.output;
    const std::vector<PassLine> passes = PassLines(run.output);
    ASSERT_EQ(passes.size(), 1u) << run.output;
    EXPECT_EQ(passes[0].pass, 1);
    EXPECT_EQ(passes[0].perfect, static_cast<int>(passage.pickMs.size())) << run.output;
    EXPECT_EQ(passes[0].miss, 0);
    size_t starts = 0;
    for (size_t at = 0; (at = run.output.find("practice: clock ", at)) != std::string::npos; ++at) ++starts;
    EXPECT_EQ(starts, 2u) << run.output;
    EXPECT_NE(run.output.find("practice: ended by passes done"), std::string::npos) << run.output;
}

}  // namespace
