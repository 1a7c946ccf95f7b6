// Judging at the moment of the press, through the real binary: picks that land 40 ms after each
// note's moment on the judge line, between frames, are judged where the note was at the pick
// (JUDGE_AT_PRESS 1) or where it is at the next frame (JUDGE_AT_PRESS 0).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <tuple>

#include "menus/settings.h"
#include "play/chart.h"
#include "play/chart_parse.h"
#include "tests/screens/screen_harness.h"

namespace sh = screen_harness;

namespace {

constexpr const char* kSong = "Fretmania VX/Neon Runway";
constexpr const char* kStem = "RegB5";
constexpr int kPickedNotes = 40;
constexpr int32_t kLateMs = 40;

ChartContext ParseChartFile(const std::string& path, int32_t hiSpeedTenths) {
    ChartContext chart;
    const ChartFileText file = ReadChartFileText(sh::ReadText(path));
    const ChartParseResult parsed = ParseChartText(file.chartText, file.bpm, hiSpeedTenths, false, chart);
    EXPECT_EQ(parsed.error, 0) << path;
    chart.laneMasks = MakeLaneMasks(chart.notes);
    return chart;
}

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

}  // namespace
