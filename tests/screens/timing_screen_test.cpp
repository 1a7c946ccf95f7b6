// Judging at the moment of the press, through the real binary: picks that land 40 ms after each
// note's moment on the judge line, between frames, are judged where the note was at the pick
// (JUDGE_AT_PRESS 1) or where it is at the next frame (JUDGE_AT_PRESS 0).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <set>
#include <string>
#include <tuple>

#include "menus/settings.h"
#include "play/chart.h"
#include "play/chart_parse.h"
#include "tests/screens/play_test_lines.h"
#include "tests/screens/screen_harness.h"

namespace sh = screen_harness;

namespace {

constexpr const char* kSong = "Fretmania VX/Neon Runway";
constexpr const char* kStem = "RegB5";
constexpr int kPickedNotes = 40;
constexpr int32_t kLateMs = 40;

// The play timeline worked out from its numbers (normal scroll, SPEED 10, MSPEED 100, JUDGE 0):
// judge line y = 95 - trunc(trunc(114 x TIMING / 1000) x 10 / 10), scroll origin = -95 - 106,
// scroll = origin + trunc(114 x clock / 1000), a note is drawn at pos - scroll.
struct Timeline {
    int32_t judgeLineY = 0;
    int32_t origin = -201;
    explicit Timeline(const Settings& s) : judgeLineY(95 - static_cast<int32_t>(114.0 * s.TIMING / 1000)) {}
    int32_t ScrollAt(int64_t clock) const { return origin + static_cast<int32_t>(114 * clock / 1000); }
    // The first whole millisecond at which the note has reached the line.
    int32_t ClockAtLine(int32_t pos) const {
        int64_t clock = 0;
        while (pos - ScrollAt(clock) > judgeLineY) ++clock;
        return static_cast<int32_t>(clock);
    }
};

// Windows at hi-speed 1.0: PERFECT d < 5, GREAT d < 8, GOOD d < 11, POOR d <= 14 pixels.
int KindAt(int32_t d) { return d < 5 ? 0 : d < 8 ? 1 : d < 11 ? 2 : d <= 14 ? 3 : 4; }

using Counts = std::tuple<int, int, int, int, int>;   // PERFECT, GREAT, GOOD, POOR, MISS

Counts CountsOf(const std::vector<int>& kinds) {
    int c[5] = {0, 0, 0, 0, 0};
    for (const int k : kinds) ++c[k];
    return {c[0], c[1], c[2], c[3], c[4]};
}

// "judgements: perfect P great G good D poor O miss M", printed when a play ends.
bool ReadCounts(const std::string& output, Counts& out) {
    const size_t at = output.find("judgements: perfect");
    if (at == std::string::npos) return false;
    int c[5] = {-1, -1, -1, -1, -1};
    std::sscanf(output.c_str() + at, "judgements: perfect %d great %d good %d poor %d miss %d", &c[0], &c[1], &c[2],
                &c[3], &c[4]);
    out = {c[0], c[1], c[2], c[3], c[4]};
    return true;
}

struct LatePicks {
    std::string script;
    std::vector<int32_t> pickMs;
    std::vector<int32_t> positions;
};

LatePicks MakeLatePicks(const std::string& root, const Settings& s) {
    const ChartContext chart = ParseChartFile(root + "/data/" + kSong + "/" + kStem + ".dat", s.SPEED);
    EXPECT_GT(chart.noteCount(), kPickedNotes);
    const Timeline line(s);
    const sh::PlayKeys keys = sh::DefaultPlayKeys(root);
    LatePicks picks;
    bool down[5] = {false, false, false, false, false};
    for (int i = 0; i < kPickedNotes; ++i) {
        const int32_t pos = chart.notePositions[i];
        const int32_t at = line.ClockAtLine(pos) + kLateMs;
        int lanes = 0;
        for (int lane = 0; lane < 5; ++lane) lanes |= (chart.notes[i].lanes[lane] != 0 ? 1 : 0) << lane;
        picks.script += sh::PickStroke(at, lanes, 5, down, i, keys);
        picks.pickMs.push_back(at);
        picks.positions.push_back(pos);
    }
    // Esc after the last pick ends the play; the counts are printed on the way out.
    picks.script += "play " + std::to_string(picks.pickMs.back() + 300) + " key down Esc\n";
    return picks;
}

Counts RunPicks(const std::string& name, int32_t judgeAtPress, LatePicks* picksOut, Settings* settingsOut) {
    const std::string root = sh::MakeProgramFolder(name);
    Settings s;
    s.JUDGE_AT_PRESS = judgeAtPress;
    sh::WriteText(root + "/conf/seq.conf", FormatSettingsText(s));
    *picksOut = MakeLatePicks(root, s);
    *settingsOut = s;
    sh::RunOptions options;
    options.script = picksOut->script;
    options.extraArgs = {"--play", kSong, "--chart", kStem};
    const sh::RunResult run = sh::RunGameHeadless(root, options);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    Counts counts{-1, -1, -1, -1, -1};
    EXPECT_TRUE(ReadCounts(run.output, counts)) << run.output;
    EXPECT_NE(run.output.find("timing: mean "), std::string::npos) << run.output;
    return counts;
}

TEST(TimingScreen, PicksBetweenFramesAreJudgedAtThePressWhenTheSettingIsOn) {
    LatePicks picks;
    Settings s;
    const Counts counts = RunPicks("timing-at-press", 1, &picks, &s);
    // 40 ms is 4.56 pixels at 114 pixels a second: from the first millisecond at the line the
    // note is 4 pixels past it, inside the PERFECT window.
    const Timeline line(s);
    std::vector<int> kinds;
    for (size_t i = 0; i < picks.pickMs.size(); ++i)
        kinds.push_back(KindAt(std::abs(picks.positions[i] - line.judgeLineY - line.ScrollAt(picks.pickMs[i]))));
    const Counts expected = CountsOf(kinds);
    EXPECT_EQ(std::get<0>(expected), kPickedNotes);
    EXPECT_EQ(counts, expected);
}

TEST(TimingScreen, PicksBetweenFramesAreJudgedAtTheNextFrameWhenTheSettingIsOff) {
    LatePicks picks;
    Settings s;
    const Counts counts = RunPicks("timing-at-frame", 0, &picks, &s);
    // A line fires on the first frame whose clock is at least its time; frame f of the play has
    // the clock (phase + 1000 f) / 60 - phase / 60, phase the sixtieths of a millisecond at which
    // the play clock started, which the test does not know: every phase is worked out.
    const Timeline line(s);
    std::set<Counts> possible;
    for (int64_t phase = 0; phase < 60; ++phase) {
        auto clockOf = [phase](int64_t frame) { return (phase + 1000 * frame) / 60 - phase / 60; };
        std::vector<int> kinds;
        for (size_t i = 0; i < picks.pickMs.size(); ++i) {
            int64_t f = std::max<int64_t>(0, picks.pickMs[i] * 60 / 1000 - 2);
            while (clockOf(f) < picks.pickMs[i]) ++f;
            kinds.push_back(KindAt(std::abs(picks.positions[i] - line.judgeLineY - line.ScrollAt(clockOf(f)))));
        }
        const Counts c = CountsOf(kinds);
        EXPECT_GT(std::get<0>(c), 0) << "phase " << phase;
        EXPECT_GT(std::get<1>(c), 0) << "phase " << phase;   // frames 0 to 16 ms late push some into GREAT
        possible.insert(c);
    }
    EXPECT_EQ(possible.count(counts), 1u) << "perfect " << std::get<0>(counts) << " great " << std::get<1>(counts);
}

// The result screen's timing panel: every pick of a whole play 20 ms late, the panel's histogram
// in its bands, the stderr summary, and T applying the mean to TIMING in conf/seq.conf while the
// file's other lines keep their values.
// A short song: the first twelve bars of a demo chart without its music, so the play ends as soon
// as the last note has left the screen.
void ShortenSong(const std::string& root, const char* song, const char* stem) {
    const std::string folder = root + "/data/" + song + "/";
    const std::string text = sh::ReadText(folder + stem + ".dat");
    size_t end = 0;
    for (int line = 0; line < 13 && end != std::string::npos; ++line) end = text.find('\n', end + 1);
    ASSERT_NE(end, std::string::npos);
    sh::WriteText(folder + stem + ".dat", text.substr(0, end + 1));
    std::filesystem::remove_all(folder + "music");
    std::filesystem::remove(folder + stem + ".info");
}

TEST(TimingScreen, ResultPanelOffersTheMeanAndTAppliesIt) {
    const std::string root = sh::MakeProgramFolder("timing-result");
    const char* song = "Fretmania VX/Neon Runway";
    const char* stem = "NovB5";
    ShortenSong(root, song, stem);
    sh::WriteText(root + "/conf/seq.conf", "SPEED=2\r\nTIMING=10\r\nDARK=1\r\n");
    Settings s;
    s.DARK = 1;
    const ChartContext chart = ParseChartFile(root + "/data/" + song + "/" + stem + ".dat", s.SPEED);
    ASSERT_GT(chart.noteCount(), 20);
    const Timeline line(s);
    const sh::PlayKeys keys = sh::DefaultPlayKeys(root);
    std::string script;
    bool down[5] = {false, false, false, false, false};
    double sum = 0;
    int32_t last = 0;
    for (int i = 0; i < chart.noteCount(); ++i) {
        const int32_t pos = chart.notePositions[i];
        const int32_t at = line.ClockAtLine(pos) + 20;
        int lanes = 0;
        for (int lane = 0; lane < 5; ++lane) lanes |= (chart.notes[i].lanes[lane] != 0 ? 1 : 0) << lane;
        script += sh::PickStroke(at, lanes, 5, down, i, keys);
        // The note meets the line at (pos - line - origin) / 114 seconds exactly.
        sum += at - (pos - line.judgeLineY - line.origin) * 1000.0 / 114;
        last = at;
    }
    const double mean = sum / chart.noteCount();
    const int expectedTiming = static_cast<int>(std::lround(10 + mean));
    // Enter held from the end of the chart: the result leaves as soon as its counter allows.
    script += "play " + std::to_string(last + 400) + " key down Enter\n";
    sh::RunOptions options;
    options.script = script;
    options.extraArgs = {"--play", song, "--chart", stem};
    options.captureFrames = "every:10";
    // First run: the panel, and the result's first frame for the second run.
    sh::RunResult run = sh::RunGameHeadless(root, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const size_t at = run.output.find("result: player 1");
    ASSERT_NE(at, std::string::npos) << run.output;
    long resultFrame = -1;
    std::sscanf(run.output.c_str() + run.output.find("frame", at), "frame %ld", &resultFrame);
    ASSERT_GT(resultFrame, 0);
    char summary[96];
    std::snprintf(summary, sizeof summary, "timing: mean %.1f ms, sd ", mean);
    EXPECT_NE(run.output.find(summary), std::string::npos) << summary << "\n" << run.output;
    EXPECT_NE(run.output.find("n " + std::to_string(chart.noteCount())), std::string::npos);
    // Enter was held, so the result left at counter 99: the panel is in every result frame.
    const sh::Picture result = sh::LoadPicture(sh::CapturePath(run, (resultFrame / 10 + 5) * 10));
    ASSERT_TRUE(result.ok());
    // The PERFECT band around the middle of the plot (x 60..580 over -123..+123 ms), and white bars
    // 20 ms late (x about 362) but none 20 ms early (x about 278).
    auto near = [](uint32_t p, int r, int g, int b) {
        return std::abs(static_cast<int>((p >> 16) & 255) - r) < 40 && std::abs(static_cast<int>((p >> 8) & 255) - g) < 40 &&
               std::abs(static_cast<int>(p & 255) - b) < 40;
    };
    int band = 0, lateBar = 0, earlyBar = 0;
    for (int y = 330; y < 418; ++y) {
        for (int x = 230; x < 410; ++x) band += near(result.at(x, y), 130, 115, 40) ? 1 : 0;
        for (int x = 355; x < 372; ++x) lateBar += near(result.at(x, y), 240, 240, 240) ? 1 : 0;
        for (int x = 270; x < 287; ++x) earlyBar += near(result.at(x, y), 240, 240, 240) ? 1 : 0;
    }
    EXPECT_GT(band, 3000) << "no PERFECT band";
    // The panel ends above the prompt line's box (y 462 on): before the prompt shows (counter
    // below 99) the rows from 460 down are the bare background.
    const sh::Picture early = sh::LoadPicture(sh::CapturePath(run, (resultFrame / 10 + 3) * 10));
    const sh::Picture backplay = sh::LoadPicture(sh::ContentDir() + "/img/backplay.png");
    ASSERT_TRUE(early.ok() && backplay.ok());
    int darkened = 0;
    for (int y = 460; y < 480; ++y)
        for (int x = 40; x < 600; ++x) darkened += early.at(x, y) != backplay.at(x, y) ? 1 : 0;
    EXPECT_EQ(darkened, 0) << "the timing panel reaches the prompt line's rows";
    EXPECT_GT(lateBar, 100) << "no bar of the late picks";
    EXPECT_EQ(earlyBar, 0) << "a bar where no pick was";

    // Second run, the same play with T pressed on the result screen before Enter.
    const std::string root2 = sh::MakeProgramFolder("timing-result-apply");
    ShortenSong(root2, song, stem);
    sh::WriteText(root2 + "/conf/seq.conf", "SPEED=2\r\nTIMING=10\r\nDARK=1\r\n");
    std::string script2 = script.substr(0, script.rfind("play "));
    script2 += std::to_string(resultFrame + 110) + " key down T\n" + std::to_string(resultFrame + 112) + " key up T\n" +
               std::to_string(resultFrame + 130) + " key down Enter\n";
    options.script = script2;
    options.captureFrames = std::to_string(resultFrame + 105) + "," + std::to_string(resultFrame + 120);
    run = sh::RunGameHeadless(root2, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("timing: TIMING 10 -> " + std::to_string(expectedTiming) + " ms applied and saved"),
              std::string::npos)
        << run.output;
    const std::string conf = sh::ReadText(root2 + "/conf/seq.conf");
    EXPECT_NE(conf.find("TIMING=" + std::to_string(expectedTiming) + "\r\n"), std::string::npos) << conf;
    EXPECT_NE(conf.find("DARK=1\r\n"), std::string::npos) << conf;
    EXPECT_NE(conf.find("SPEED=2\r\n"), std::string::npos) << conf;
    // The offer line before, the applied line after: the text row at y 434..452 changes.
    const sh::Picture before = sh::LoadPicture(sh::CapturePath(run, resultFrame + 105));
    const sh::Picture after = sh::LoadPicture(sh::CapturePath(run, resultFrame + 120));
    ASSERT_TRUE(before.ok() && after.ok());
    int changed = 0;
    for (int y = 430; y < 456; ++y)
        for (int x = 100; x < 540; ++x) changed += before.at(x, y) != after.at(x, y) ? 1 : 0;
    EXPECT_GT(changed, 200) << "the offer did not turn into the applied line";
}

// The two added settings on the option screen: JUDGE_AT_PRESS on the first page, TIMING_DISPLAY on
// the display page, edited and saved into conf/seq.conf.
TEST(TimingScreen, OptionRowsEditAndSaveTheAddedKeys) {
    const std::string root = sh::MakeProgramFolder("timing-options", {false, true});
    sh::RunOptions run;
    auto press = [](int frame, const char* key) {
        return std::to_string(frame) + " key down " + key + "\n" + std::to_string(frame + 1) + " key up " + key + "\n";
    };
    // Title entry 4 (three Downs, Enter); page 0 row 4, edit, Right (ON -> OFF), Enter; Right to
    // page 1, rows down to TIMING_DISPLAY, edit, Right twice (OFF -> ms), Enter; Esc, save.
    std::string script = "5 key down Down\n8 key up Down\n20 key down Enter\n22 key up Enter\n";
    int f = 80;
    for (int i = 0; i < 4; ++i, f += 10) script += press(f, "Down");
    script += press(f, "Enter") + press(f + 10, "Right") + press(f + 20, "Enter");
    f += 40;
    script += press(f, "Right");
    f += 30;
    for (int i = 0; i < 2; ++i, f += 10) script += press(f, "Down");
    script += press(f, "Enter") + press(f + 10, "Right") + press(f + 20, "Right") + press(f + 30, "Enter");
    const int shown = f + 40;
    script += press(shown + 10, "Esc") + press(shown + 80, "Enter") + std::to_string(shown + 200) + " close\n";
    run.script = script;
    run.captureFrames = std::to_string(shown);
    run.maxFrames = shown + 300;
    const sh::RunResult result = sh::RunGameHeadless(root, run);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const std::string conf = sh::ReadText(root + "/conf/seq.conf");
    EXPECT_NE(conf.find("JUDGE_AT_PRESS=0\r\n"), std::string::npos) << conf;
    EXPECT_NE(conf.find("TIMING_DISPLAY=2\r\n"), std::string::npos) << conf;
    EXPECT_TRUE(sh::LoadPicture(sh::CapturePath(result, shown)).ok());
}

}  // namespace
