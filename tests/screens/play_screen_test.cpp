// The five-button play screen and its result, played headless through the real binary: picks
// placed where the notes meet the judge line, the automatic player, Esc, a missing chart and the
// adjust mode.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <set>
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

void WriteSettings(const std::string& root, const Settings& settings) {
    sh::WriteText(root + "/conf/seq.conf", FormatSettingsText(settings));
}

std::string SongFolder(const std::string& root, const std::string& song = kSong) { return root + "/data/" + song + "/"; }

struct ChartTraits {
    int longNotes = 0;
    int wailings = 0;
    int openNotes = 0;
};
ChartTraits TraitsOf(const ChartContext& chart) {
    ChartTraits t;
    for (const NoteRecord& note : chart.notes) {
        t.longNotes += note.longLength > 0;
        t.wailings += note.wailingType > 0;
        t.openNotes += note.open;
    }
    return t;
}

// The play clock at which a note at chart position pos meets the judge line, worked out here from
// the timeline's numbers (normal scroll): judge line y = 95 + trunc(JUDGE x 0.4) - timing offset,
// timing offset = trunc(trunc(114 x TIMING / 1000) x SPEED / 10), scroll origin = -95 -
// trunc(SPEED x 106 / 10) - trunc(JUDGE x 0.4), scroll = origin + trunc(trunc(trunc(SPEED x 114 /
// 10) x clock / 1000) x MSPEED / 100), a note is drawn at pos - scroll.
int32_t ClockAtJudgeLine(int32_t pos, const Settings& s) {
    EXPECT_EQ(s.REVERSE, 0);
    const int32_t judgeOffset = static_cast<int32_t>(s.JUDGE * 0.4);
    const int32_t timingOffset = static_cast<int32_t>(114.0 * s.TIMING / 1000) * s.SPEED / 10;
    const int32_t judgeLineY = 95 + judgeOffset - timingOffset;
    const int32_t origin = -95 - s.SPEED * 106 / 10 - judgeOffset;
    const int32_t pxPerSecond = s.SPEED * 114 / 10;
    const int64_t distance = static_cast<int64_t>(pos) - judgeLineY - origin;
    int64_t clock = std::max<int64_t>(0, distance * 1000 * 100 / s.MSPEED / pxPerSecond - 100);
    while (pxPerSecond * clock / 1000 * s.MSPEED / 100 < distance) ++clock;
    return static_cast<int32_t>(clock);
}

// Picks placed exactly where each note meets the judge line: the frets of the note (none for an
// open note) go down with the pick, UP and DOWN alternate so every pick is a new one, and a
// wailing follows each wailing note. Returns the clock of the last note.
int32_t AppendPerfectPicks(const ChartContext& chart, const Settings& s, const sh::PlayKeys& keys, std::string& script) {
    bool down[5] = {false, false, false, false, false};
    int32_t last = 0;
    char line[160];
    for (int32_t i = 0; i < chart.noteCount(); ++i) {
        const int32_t t = ClockAtJudgeLine(chart.notePositions[i], s);
        int lanes = 0;
        for (int lane = 0; lane < 5; ++lane) lanes |= (chart.notes[i].lanes[lane] != 0 ? 1 : 0) << lane;
        script += sh::PickStroke(t, lanes, 5, down, i, keys);
        if (chart.notes[i].wailingType > 0) {
            std::snprintf(line, sizeof line, "play %d key down %s\nplay %d key up %s\n", t + 100, keys.wailing.c_str(),
                          t + 150, keys.wailing.c_str());
            script += line;
        }
        last = t;
    }
    return last;
}

// The score of the picks of AppendPerfectPicks, worked out from the chart with the scoring rules
// (every pick PERFECT): A = trunc(20000 / (N - 24.5)) and final = 1000000 - A x (10 N - 255) x 5
// for N >= 50; a pick adds A x min(combo, 50), the last one final, both doubled while no more than
// 3000 ms have passed since the last wailing (as of the start of the frame); a wailing adds
// combo x 100 (combo below 500); a held long note adds 100 for each of its five ticks
// (pos + k x trunc(L / 6)) that reaches the judge line, one a frame, until a button of it is let
// go, another hold starts or its end comes within 5 pixels of the line; all PERFECT and a full
// combo add 15000 each. The frames' clocks depend on where in a millisecond the play started
// (the virtual clock runs in 1/60 ms), so every such phase is tried; returns the distinct scores.
std::set<int64_t> ExpectedPerfectScores(const ChartContext& chart, const Settings& s) {
    EXPECT_EQ(s.SPEED, 10);
    EXPECT_EQ(s.MSPEED, 100);
    const int32_t n = chart.noteCount();
    EXPECT_GE(n, 50);
    const int64_t a = static_cast<int64_t>(20000 / (n - 24.5));
    const int64_t final = 1000000 - a * (10 * n - 255) * 5;
    const int32_t judgeLineY = 95 - static_cast<int32_t>(114.0 * s.TIMING / 1000) * s.SPEED / 10;
    const int32_t origin = -95 - s.SPEED * 106 / 10;
    auto scrollAt = [&](int64_t clock) { return origin + static_cast<int32_t>(114 * clock / 1000); };
    std::vector<int32_t> t(n);
    for (int32_t i = 0; i < n; ++i) t[i] = ClockAtJudgeLine(chart.notePositions[i], s);
    std::set<int64_t> scores;
    for (int64_t phase = 0; phase < 60; ++phase) {
        auto clockOf = [phase](int64_t frame) { return (phase + 1000 * frame) / 60 - phase / 60; };
        auto firstFrameAt = [&](int64_t clock) {
            int64_t f = std::max<int64_t>(0, clock * 60 / 1000 - 2);
            while (clockOf(f) < clock) ++f;
            return f;
        };
        std::vector<int64_t> pickFrame(n);
        for (int32_t i = 0; i < n; ++i) pickFrame[i] = firstFrameAt(t[i]);
        // Wailings: the frame of the key, the combo then (picks of that frame included).
        std::vector<int64_t> wailFrames;
        int64_t score = 0;
        for (int32_t i = 0; i < n; ++i) {
            if (chart.notes[i].wailingType == 0) continue;
            const int64_t f = firstFrameAt(t[i] + 100);
            int64_t combo = 0;
            for (int32_t k = 0; k < n; ++k) combo += pickFrame[k] <= f ? 1 : 0;
            EXPECT_LT(combo, 500);
            EXPECT_LE(clockOf(f) - clockOf(pickFrame[i]), 1000);
            score += combo * 100;
            wailFrames.push_back(f);
        }
        for (int32_t i = 0; i < n; ++i) {
            const int64_t combo = i + 1;
            int64_t points = combo == n ? final : a * std::min<int64_t>(combo, 50);
            int64_t lastWailing = -1;
            for (const int64_t f : wailFrames)
                if (f < pickFrame[i]) lastWailing = std::max(lastWailing, f);
            if (lastWailing >= 0 && clockOf(pickFrame[i]) - clockOf(lastWailing) <= 3000) points *= 2;
            score += points;
        }
        for (int32_t i = 0; i < n; ++i) {
            const NoteRecord& note = chart.notes[i];
            if (note.longLength <= 0) continue;
            // The hold stops at the first later pick that lets go of one of its buttons or that
            // starts another hold.
            int64_t stopFrame = INT64_MAX;
            for (int32_t k = i + 1; k < n; ++k) {
                bool letsGo = chart.notes[k].longLength > 0;
                for (int lane = 0; lane < 5; ++lane) letsGo = letsGo || (note.lanes[lane] != 0 && chart.notes[k].lanes[lane] == 0);
                if (letsGo) {
                    stopFrame = pickFrame[k];
                    break;
                }
            }
            const int32_t pos = chart.notePositions[i];
            int ticks = 0;
            for (int64_t f = pickFrame[i]; f < stopFrame; ++f) {
                const int32_t scroll = scrollAt(clockOf(f));
                if (pos + note.longLength - scroll < judgeLineY + 5) break;
                if (ticks < 5 && pos + (ticks + 1) * (note.longLength / 6) - scroll - judgeLineY < 0) ++ticks;
            }
            score += 100 * ticks;
        }
        scores.insert(score + 30000);
    }
    return scores;
}

// "result: player P auto A score S rate R" lines that the result sequence prints.
struct ResultLine {
    int player = 0;
    int autoValue = -1;
    long score = -1;
    double rate = -1;
    long frame = -1;
};
std::vector<ResultLine> ResultLines(const std::string& output) {
    std::vector<ResultLine> lines;
    size_t at = 0;
    while ((at = output.find("result: player", at)) != std::string::npos) {
        ResultLine r;
        std::sscanf(output.c_str() + at, "result: player %d auto %d score %ld rate %lf frame %ld", &r.player,
                    &r.autoValue, &r.score, &r.rate, &r.frame);
        lines.push_back(r);
        ++at;
    }
    return lines;
}

int CountColour(const sh::Picture& p, int x1, int y1, int x2, int y2, bool (*match)(uint32_t)) {
    int n = 0;
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x) n += match(p.at(x, y)) ? 1 : 0;
    return n;
}

int Channel(uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFF); }

// Pixels of a rectangle where two pictures clearly differ (some channel by more than 24).
int CountDiffering(const sh::Picture& a, const sh::Picture& b, int x1, int y1, int x2, int y2) {
    int n = 0;
    for (int y = y1; y < y2; ++y) {
        for (int x = x1; x < x2; ++x) {
            const uint32_t p = a.at(x, y), q = b.at(x, y);
            bool differs = false;
            for (const int shift : {0, 8, 16}) differs = differs || std::abs(Channel(p, shift) - Channel(q, shift)) > 24;
            n += differs ? 1 : 0;
        }
    }
    return n;
}

// The play background alone: what a frame shows where nothing is drawn over it.
sh::Picture BarePlayBackground() { return sh::LoadPicture(sh::ContentDir() + "/img/backplay.png"); }

std::string CaptureAfter(const sh::RunResult& run, long frame, int every) {
    const long next = (frame / every + 1) * every;
    return sh::CapturePath(run, next);
}

TEST(PlayScreen, PerfectPicksOnEveryNoteStoreAFullRecord) {
    const std::string root = sh::MakeProgramFolder("play-perfect");
    Settings s;
    WriteSettings(root, s);
    const ChartContext chart = ParseChartFile(SongFolder(root) + "MstG5.dat", s.SPEED);
    ASSERT_GT(chart.noteCount(), 50);
    const ChartTraits traits = TraitsOf(chart);
    std::string script;
    const int32_t last = AppendPerfectPicks(chart, s, sh::DefaultPlayKeys(root), script);
    script += "play " + std::to_string(last + 400) + " key down Enter\n";
    sh::RunOptions options;
    options.script = script;
    options.captureFrames = "every:20";
    options.extraArgs = {"--play", kSong, "--chart", "MstG5"};
    const sh::RunResult run = sh::RunGameHeadless(root, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<ResultLine> results = ResultLines(run.output);
    ASSERT_EQ(results.size(), 1u) << run.output;
    EXPECT_EQ(results[0].player, 1);
    EXPECT_DOUBLE_EQ(results[0].rate, 100.0);
    EXPECT_GT(traits.longNotes, 0);
    EXPECT_GT(traits.wailings, 0);
    const std::set<int64_t> expected = ExpectedPerfectScores(chart, s);
    ASSERT_EQ(expected.size(), 1u) << "the score depends on the frame phase";
    EXPECT_EQ(results[0].score, *expected.begin());
    const std::string record = sh::ReadText(SongFolder(root) + "MstG.ski");
    EXPECT_NE(record.find("AchievementRate=100.00"), std::string::npos) << record;
    EXPECT_NE(record.find("Fc=1"), std::string::npos) << record;
    EXPECT_NE(record.find("Perfect=" + std::to_string(chart.noteCount())), std::string::npos) << record;
    EXPECT_NE(record.find("Miss=0"), std::string::npos) << record;
    // A frame in the middle of the song: the composed background with its panels, the score
    // digits in cyan and the judgement text of the last pick.
    const sh::Picture play = sh::LoadPicture(sh::CapturePath(run, 3000));
    ASSERT_TRUE(play.ok());
    const sh::Picture bare = BarePlayBackground();
    ASSERT_TRUE(bare.ok());
    EXPECT_GT(CountDiffering(play, bare, 240, 155, 397, 335), 10000) << "no info panels";
    EXPECT_GT(CountColour(play, 280, 340, 392, 362, [](uint32_t p) { return Channel(p, 0) > 180 && Channel(p, 8) > 180; }),
              100)
        << "no score digits";
    EXPECT_GT(CountColour(play, 50, 132, 200, 222, [](uint32_t p) { return Channel(p, 16) > 200; }), 200)
        << "no judgement text";
    // A result frame during the bar animation: the best rank picture and the new-rate bar.
    const sh::Picture result = sh::LoadPicture(CaptureAfter(run, results[0].frame + 40, 20));
    ASSERT_TRUE(result.ok());
    const int lit = CountColour(result, 16, 5, 192, 181, [](uint32_t p) { return Channel(p, 16) > 150; });
    EXPECT_GT(lit, 2000) << "no rank picture";
    const int bar = CountColour(result, 224, 60, 380, 88, [](uint32_t p) { return Channel(p, 0) > 150; });
    EXPECT_GT(bar, 1000) << "no new-rate bar";
}

// A chart without long notes and wailing marks ends at exactly 1000000 before the bonuses.
TEST(PlayScreen, PerfectPlayWithoutHoldsOrWailingsScoresOneMillion) {
    const std::string root = sh::MakeProgramFolder("play-million");
    Settings s;
    WriteSettings(root, s);
    std::string stem;
    ChartContext chart;
    for (const char* candidate : {"NovG5", "NovB5", "RegG5", "RegB5", "ExpG5", "ExpB5", "MstG5", "MstB5"}) {
        chart = ParseChartFile(SongFolder(root) + candidate + ".dat", s.SPEED);
        const ChartTraits t = TraitsOf(chart);
        if (t.longNotes == 0 && t.wailings == 0 && chart.noteCount() > 0) {
            stem = candidate;
            break;
        }
    }
    if (stem.empty()) GTEST_SKIP() << "every demo chart of the song has long notes or wailing marks";
    std::string script;
    const int32_t last = AppendPerfectPicks(chart, s, sh::DefaultPlayKeys(root), script);
    script += "play " + std::to_string(last + 400) + " key down Enter\n";
    sh::RunOptions options;
    options.script = script;
    options.extraArgs = {"--play", kSong, "--chart", stem};
    const sh::RunResult run = sh::RunGameHeadless(root, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<ResultLine> results = ResultLines(run.output);
    ASSERT_EQ(results.size(), 1u) << run.output;
    EXPECT_EQ(results[0].score, 1030000) << stem;
}

TEST(PlayScreen, AutoPlayReachesTheResultShowingAutoAndStoresNothing) {
    const std::string root = sh::MakeProgramFolder("play-auto");
    Settings s;
    s.AUTO = 3;
    WriteSettings(root, s);
    const ChartContext chart = ParseChartFile(SongFolder(root) + "NovG5.dat", s.SPEED);
    const int32_t last = ClockAtJudgeLine(chart.notePositions.back(), s);
    sh::RunOptions options;
    options.script = "play 20000 key down Enter\nplay 20050 key up Enter\nplay " + std::to_string(last + 400) +
                     " key down Enter\n";
    options.captureFrames = "every:20";
    options.extraArgs = {"--play", kSong, "--chart", "NovG5"};
    const sh::RunResult run = sh::RunGameHeadless(root, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<ResultLine> results = ResultLines(run.output);
    ASSERT_EQ(results.size(), 1u) << run.output;
    EXPECT_EQ(results[0].autoValue, 3);
    EXPECT_DOUBLE_EQ(results[0].rate, 0.0);
    EXPECT_FALSE(sh::Exists(SongFolder(root) + "NovG.ski"));
    const sh::Picture result = sh::LoadPicture(CaptureAfter(run, results[0].frame + 40, 20));
    ASSERT_TRUE(result.ok());
    // "AUTO" in grey (150, 150, 150) where the rate would be.
    const int grey = CountColour(result, 255, 30, 330, 52, [](uint32_t p) {
        return std::abs(Channel(p, 16) - 150) < 30 && std::abs(Channel(p, 8) - 150) < 30 &&
               std::abs(Channel(p, 0) - 150) < 30;
    });
    EXPECT_GT(grey, 10) << "no AUTO text";
}

TEST(PlayScreen, EscapeMidSongReturnsWithoutARecord) {
    const std::string root = sh::MakeProgramFolder("play-escape");
    WriteSettings(root, Settings{});
    sh::RunOptions options;
    options.script = "play 4000 key down Esc\n";
    options.extraArgs = {"--play", kSong, "--chart", "ExpG5"};
    options.maxFrames = 3000;
    const sh::RunResult run = sh::RunGameHeadless(root, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(ResultLines(run.output).empty()) << run.output;
    EXPECT_FALSE(sh::Exists(SongFolder(root) + "ExpG.ski"));
    EXPECT_NE(run.output.find("play: ended by Esc"), std::string::npos) << run.output;
}

TEST(PlayScreen, MissingChartFileShowsThePathAndTheMessage) {
    const std::string root = sh::MakeProgramFolder("play-missing");
    std::remove((SongFolder(root) + "MstB5.dat").c_str());
    sh::RunOptions options;
    options.script = "20 key down Space\n21 key up Space\n";
    options.captureFrames = "10";
    options.extraArgs = {"--play", kSong, "--chart", "MstB5"};
    options.maxFrames = 200;
    const sh::RunResult run = sh::RunGameHeadless(root, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("data/Plektora Classics/Circuit Breaker/MstB5.datが存在しないか開けません。"),
              std::string::npos)
        << run.output;
    const sh::Picture frame = sh::LoadPicture(sh::CapturePath(run, 10));
    ASSERT_TRUE(frame.ok()) << run.output;
    // White text along the top line, reaching well past the path into the message.
    int rightmost = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 640; ++x)
            if (Channel(frame.at(x, y), 16) > 200 && Channel(frame.at(x, y), 0) > 200) rightmost = std::max(rightmost, x);
    EXPECT_GT(rightmost, 300);
}

TEST(PlayScreen, AdjustModeWritesTheOldOffsetPlusTheChange) {
    const std::string song = "Plektora Classics/Circuit Breaker";
    const std::string root = sh::MakeProgramFolder("play-adjust");
    Settings s;
    s.PLAYMODE = 1;
    WriteSettings(root, s);
    sh::WriteText(SongFolder(root, song) + "music/AdjustTimer.txt", "-20\r\n");
    // The adjust screen opens when the play starts: three Downs with Shift, one without, Enter.
    std::string script;
    int frame = 150;
    script += std::to_string(frame) + " key down LeftShift\n";
    for (int i = 0; i < 3; ++i) {
        script += std::to_string(frame += 3) + " key down Down\n";
        script += std::to_string(frame += 1) + " key up Down\n";
    }
    script += std::to_string(frame += 3) + " key up LeftShift\n";
    script += std::to_string(frame += 3) + " key down Down\n";
    script += std::to_string(frame += 1) + " key up Down\n";
    script += std::to_string(frame += 5) + " key down Enter\n";
    script += std::to_string(frame += 1) + " key up Enter\n";
    script += "play 3000 key down Esc\n";
    sh::RunOptions options;
    options.script = script;
    options.captureFrames = std::to_string(frame - 2);
    options.extraArgs = {"--play", song, "--chart", "NovG5"};
    options.maxFrames = 2000;
    const sh::RunResult run = sh::RunGameHeadless(root, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(sh::ReadText(SongFolder(root, song) + "music/AdjustTimer.txt"), "11");
    EXPECT_FALSE(sh::Exists(SongFolder(root, song) + "NovG.ski"));
}

// Nobody picks: every note passes as a MISS.
TEST(PlayScreen, StageFailureEndsThePlayWithoutARecord) {
    const struct {
        const char* name;
        int32_t stageFailed;
        int32_t risky;
        const char* ending;
    } cases[] = {
        {"empty gauge fails", 0, 0, "play: ended by stage failed"},
        {"STAGEFAILED 1 plays on to the end", 1, 0, "play: ended by song end"},
        {"RISKY 1 fails on the first MISS", 1, 1, "play: ended by stage failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string root = sh::MakeProgramFolder("play-fail");
            Settings s;
        s.STAGEFAILED = c.stageFailed;
        s.RISKY = c.risky;
        WriteSettings(root, s);
        const ChartContext chart = ParseChartFile(SongFolder(root) + "NovG5.dat", s.SPEED);
        const int32_t first = ClockAtJudgeLine(chart.notePositions.front(), s);
        sh::RunOptions options;
        options.extraArgs = {"--play", kSong, "--chart", "NovG5"};
        const sh::RunResult run = sh::RunGameHeadless(root, options);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find(c.ending), std::string::npos) << run.output;
        EXPECT_TRUE(ResultLines(run.output).empty()) << run.output;
        EXPECT_FALSE(sh::Exists(SongFolder(root) + "NovG.ski"));
        // The failed play is in the play history all the same, without a clear (and with AUTO 0).
        const std::string history = sh::ReadText(root + "/conf/history.txt");
        EXPECT_NE(history.find("\t0\t0\tPlektora%20Classics/Circuit%20Breaker\r\n"), std::string::npos) << history;
        if (c.risky == 1) {
            int clock = -1;
            const size_t at = run.output.find(c.ending);
            if (at != std::string::npos) std::sscanf(run.output.c_str() + at, "play: ended by stage failed at clock %d", &clock);
            // The first note passes the POOR window about 123 ms after it meets the line.
            EXPECT_GT(clock, first);
            EXPECT_LT(clock, first + 300);
        }
    }
}

TEST(PlayScreen, ExportModesWriteTheirFilesAndPlayNothing) {
    for (const int32_t playMode : {3, 4}) {
        SCOPED_TRACE(playMode);
        const std::string root = sh::MakeProgramFolder("play-export");
            Settings s;
        s.PLAYMODE = playMode;
        WriteSettings(root, s);
        sh::RunOptions options;
        options.script = "150 key down Space\n151 key up Space\n";
        options.captureFrames = "140";
        options.extraArgs = {"--play", kSong, "--chart", "RegG5"};
        options.maxFrames = 1000;
        const sh::RunResult run = sh::RunGameHeadless(root, options);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("export: "), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("play: ended"), std::string::npos) << run.output;
        const sh::Picture frame = sh::LoadPicture(sh::CapturePath(run, 140));
        ASSERT_TRUE(frame.ok()) << run.output;
        EXPECT_GT(CountColour(frame, 0, 0, 320, 16, [](uint32_t p) { return Channel(p, 16) > 200; }), 20) << "no message";
    }
}

// Through the real scenes: the title's switch to the one-player-plus-automatic mode (hold 2, then
// P), the song select's first chart, and a play with the computer-played second field.
TEST(PlayScreen, SecondFieldPlaysBesideThePlayerAndGetsItsOwnResult) {
    const std::string root = sh::MakeProgramFolder("play-second-field");
    Settings s;
    s.AUTO = 3;
    WriteSettings(root, s);
    sh::RunOptions options;
    options.script =
        "10 key down 2\n13 key down P\n16 key up P\n17 key up 2\n"
        "30 key down Enter\n32 key up Enter\n"
        "300 key down Enter\n306 key up Enter\n"
        "play 150000 key down Enter\n";
    options.captureFrames = "every:500";
    options.maxFrames = 9000;
    const sh::RunResult run = sh::RunGameHeadless(root, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<ResultLine> results = ResultLines(run.output);
    ASSERT_GE(results.size(), 2u) << run.output;
    EXPECT_EQ(results[0].player, 1);
    EXPECT_EQ(results[1].player, 2);
    EXPECT_EQ(results[1].autoValue, 3);
    EXPECT_GT(results[1].score, 0);
    // Mid-play: the second field's gauge frame at (400, 0) and its lanes beside the first.
    const sh::Picture play = sh::LoadPicture(sh::CapturePath(run, 2000));
    ASSERT_TRUE(play.ok());
    const sh::Picture bare = BarePlayBackground();
    ASSERT_TRUE(bare.ok());
    EXPECT_GT(CountDiffering(play, bare, 400, 0, 630, 29), 2000) << "no second gauge";
    EXPECT_GT(CountDiffering(play, bare, 417, 51, 570, 451), 20000) << "no second field";
}

// The last captured frame of a run captured with "every:N".
sh::Picture LastCapture(const sh::RunResult& run, int every, int64_t maxFrames) {
    for (int64_t f = maxFrames / every * every; f >= 0; f -= every) {
        if (sh::Exists(sh::CapturePath(run, f))) return sh::LoadPicture(sh::CapturePath(run, f));
    }
    return {};
}

// Share of the non-black pixels of an image that a frame shows unchanged with the image at (x, y).
double ImageShownAt(const sh::Picture& frame, const sh::Picture& image, int x, int y) {
    int lit = 0, same = 0;
    for (int iy = 0; iy < image.height; ++iy) {
        for (int ix = 0; ix < image.width; ++ix) {
            const uint32_t p = image.at(ix, iy);
            if (p == 0) continue;
            ++lit;
            same += frame.at(x + ix, y + iy) == p ? 1 : 0;
        }
    }
    return lit > 0 ? static_cast<double>(same) / lit : 0.0;
}

constexpr const char* kMovieSong = "Plektora Classics/Touro no Michi";
constexpr int64_t kMoviePlayFrames = 3000;

// Three seconds of automatic play of the song with a movie, Esc, captures every N frames.
sh::RunResult RunMoviePlay(const std::string& name, int32_t movie, int32_t mspeed, int every) {
    const std::string root = sh::MakeProgramFolder(name);
    Settings s;
    s.MOVIE = movie;
    s.MSPEED = mspeed;
    s.AUTO = 3;
    WriteSettings(root, s);
    sh::RunOptions options;
    options.script = "play 3000 key down Esc\n";
    options.captureFrames = "every:" + std::to_string(every);
    options.maxFrames = kMoviePlayFrames;
    options.extraArgs = {"--play", kMovieSong, "--chart", "NovG5"};
    return sh::RunGameHeadless(root, options);
}

// MOVIE with a music speed other than 100: the movie is turned off when the music starts, and the
// field stands on the composed static background, not on black.
TEST(PlayScreen, MovieModeWithAnotherMusicSpeedPlaysOnTheStaticBackground) {
    ASSERT_TRUE(sh::Exists(sh::ContentDir() + "/data/" + kMovieSong + "/movie/main.mpg"));
    for (const int32_t movie : {1, 2}) {
        SCOPED_TRACE(movie);
        const sh::RunResult run = RunMoviePlay("play-movie-mspeed", movie, 50, 30);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const sh::Picture play = LastCapture(run, 30, kMoviePlayFrames);
        const sh::Picture bare = BarePlayBackground();
        ASSERT_TRUE(play.ok() && bare.ok());
        // Right of the panels nothing but the background; the lanes and panels are drawn over it.
        EXPECT_LT(CountDiffering(play, bare, 420, 240, 640, 480), 200) << "no static background";
        EXPECT_GT(CountDiffering(play, bare, 240, 155, 397, 335), 10000) << "no info panels";
        // The name plate of the static background (the difficulty plate and level overlap it).
        EXPECT_GT(ImageShownAt(play, sh::LoadPicture(sh::ContentDir() + "/img/Name.png"), 240, 230), 0.5);
    }
}

// Movie mode: the title panel at (240, 155) and the info panel at (240, 230), where the static
// background has its plates; MOVIE 2 shows black, not the play background, before the movie starts.
TEST(PlayScreen, MoviePanelsStandWhereThePlatesStandAndTheSmallMovieStartsOnBlack) {
    const sh::Picture namePlate = sh::LoadPicture(sh::ContentDir() + "/img/Name.png");
    const sh::Picture titlePlate = sh::LoadPicture(sh::ContentDir() + "/img/PlayMusicName.png");
    ASSERT_TRUE(namePlate.ok() && titlePlate.ok());
    for (const int32_t movie : {1, 2}) {
        SCOPED_TRACE(movie);
        const sh::RunResult run = RunMoviePlay("play-movie-panels", movie, 100, 10);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const sh::Picture play = LastCapture(run, 10, kMoviePlayFrames);
        ASSERT_TRUE(play.ok());
        EXPECT_GT(ImageShownAt(play, namePlate, 240, 230), 0.7) << "name plate not at (240, 230)";
        EXPECT_GT(ImageShownAt(play, titlePlate, 240, 155), 0.5) << "title plate not at (240, 155)";
        if (movie == 2) {
            // The gauge intro (the fades are over after about 75 frames, the intro fills for 70):
            // black around the panels and lanes.
            const sh::Picture intro = sh::LoadPicture(sh::CapturePath(run, 110));
            ASSERT_TRUE(intro.ok());
            EXPECT_EQ(CountColour(intro, 420, 240, 640, 480, [](uint32_t p) { return p != 0; }), 0)
                << "the play background shows before the movie";
        }
    }
}

// Held Enter as the counter reaches 99 leaves the animation at once; the fade still shows the
// comparison with the record: for a chart never played, "NEW RECORD" in orange.
TEST(ResultScreen, EnterHeldAtTheEndOfTheAnimationStillShowsTheComparison) {
    const std::string root = sh::MakeProgramFolder("play-result-enter", {false, true});
    const std::string folder = root + "/data/Cat/Tiny/";
    std::system(("mkdir -p '" + folder + "'").c_str());
    sh::WriteText(folder + "conf.txt", "NovG5=1.00\r\n");
    sh::WriteText(folder + "NovG5.dat", "bpm=150\r\nnote=r4g4b4y4 ;1\r\n");
    Settings s;
    s.AUTO = 3;
    WriteSettings(root, s);
    sh::RunOptions options;
    options.script = "0 key down Enter\n";
    options.maxFrames = 2000;
    options.extraArgs = {"--play", "Cat/Tiny", "--chart", "NovG5"};
    // The virtual clock makes the run repeatable: the first run finds the result's frame, the
    // second captures the frames around the end of the animation.
    const std::vector<ResultLine> first = ResultLines(sh::RunGameHeadless(root, options).output);
    ASSERT_EQ(first.size(), 1u);
    std::system(("rm -f '" + folder + "NovG.ski'").c_str());
    for (long f = first[0].frame + 90; f < first[0].frame + 110; ++f)
        options.captureFrames += (options.captureFrames.empty() ? "" : ",") + std::to_string(f);
    const sh::RunResult run = sh::RunGameHeadless(root, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<ResultLine> results = ResultLines(run.output);
    ASSERT_EQ(results.size(), 1u) << run.output;
    ASSERT_EQ(results[0].frame, first[0].frame);
    // "NEW RECORD" in (250, 160, 48) at (222, 46), only in frames drawn with the counter at 99.
    auto orange = [](uint32_t p) { return Channel(p, 16) > 200 && Channel(p, 8) > 110 && Channel(p, 8) < 200 && Channel(p, 0) < 100; };
    int framesWithText = 0;
    for (long f = results[0].frame + 90; f < results[0].frame + 110; ++f) {
        const sh::Picture frame = sh::LoadPicture(sh::CapturePath(run, f));
        if (!frame.ok()) continue;
        framesWithText += CountColour(frame, 222, 44, 330, 60, orange) > 10 ? 1 : 0;
    }
    EXPECT_GE(framesWithText, 1) << "no comparison in the fade";
}

// The RANDOM shuffle of a headless run is seeded from the virtual clock: two runs of one script
// show the same shuffled notes.
TEST(PlayScreen, HeadlessShuffleReplaysExactly) {
    sh::Picture frames[2];
    for (int i = 0; i < 2; ++i) {
        const std::string root = sh::MakeProgramFolder("play-random-" + std::to_string(i));
        Settings s;
        s.RANDOM = 2;
        s.AUTO = 3;
        WriteSettings(root, s);
        sh::RunOptions options;
        options.script = "play 6000 key down Esc\n";
        options.captureFrames = "420";
        options.maxFrames = 3000;
        options.extraArgs = {"--play", kSong, "--chart", "ExpG5"};
        const sh::RunResult run = sh::RunGameHeadless(root, options);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        frames[i] = sh::LoadPicture(sh::CapturePath(run, 420));
        ASSERT_TRUE(frames[i].ok()) << run.output;
    }
    EXPECT_EQ(CountDiffering(frames[0], frames[1], 0, 0, 640, 480), 0);
}

// ADJUST on a song without a music folder: the offset is not written and no folder is made.
TEST(PlayScreen, AdjustModeMakesNoMusicFolder) {
    const std::string root = sh::MakeProgramFolder("play-adjust-nomusic");
    Settings s;
    s.PLAYMODE = 1;
    WriteSettings(root, s);
    std::system(("rm -rf '" + SongFolder(root) + "music'").c_str());
    sh::RunOptions options;
    options.script = "150 key down Enter\n151 key up Enter\nplay 2000 key down Esc\n";
    options.extraArgs = {"--play", kSong, "--chart", "NovG5"};
    options.maxFrames = 2000;
    const sh::RunResult run = sh::RunGameHeadless(root, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("play: ended by Esc"), std::string::npos) << run.output;
    EXPECT_FALSE(sh::Exists(SongFolder(root) + "music"));
}

}  // namespace

// A song folder the game cannot write into (read-only): the play runs to its result, the result
// screen shows, the old record stays as it was and no temporary file is left. For root the folder
// is a read-only bind mount in a mount namespace of a child process; otherwise its write
// permission is taken away.
TEST(PlayScreen, UnwritableSongFolderKeepsTheOldRecordAndThePlayGoesOn) {
    const std::string root = sh::MakeProgramFolder("play-read-only");
    Settings s;
    WriteSettings(root, s);
    const std::string folder = SongFolder(root);
    const std::string oldRecord =
        "AchievementRate=50.00\r\nFc=0\r\nClear=1\r\nPerfect=1\r\nGreat=0\r\nGood=0\r\nPoor=0\r\nMiss=0\r\nMaxCombo=1\r\n";
    sh::WriteText(folder + "NovG.ski", oldRecord);
    const ChartContext chart = ParseChartFile(folder + "NovG5.dat", s.SPEED);
    std::string script;
    const int32_t last = AppendPerfectPicks(chart, s, sh::DefaultPlayKeys(root), script);
    script += "play " + std::to_string(last + 400) + " key down Enter\n";
    const pid_t child = fork();
    if (child == 0) {
        const bool mounted = unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                             mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                             mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
        if (!mounted) chmod(folder.c_str(), 0555);
        sh::RunOptions options;
        options.script = script;
        options.extraArgs = {"--play", kSong, "--chart", "NovG5"};
        const sh::RunResult run = sh::RunGameHeadless(root, options);
        if (!mounted) chmod(folder.c_str(), 0755);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        const std::vector<ResultLine> results = ResultLines(run.output);
        EXPECT_EQ(results.size(), 1u) << run.output;
        if (!results.empty()) {
            EXPECT_DOUBLE_EQ(results[0].rate, 100.0);
        }
        std::fflush(stdout);
        _exit(testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the play in the child failed (above)";
    EXPECT_EQ(sh::ReadText(folder + "NovG.ski"), oldRecord);
    EXPECT_FALSE(sh::Exists(folder + "NovG.ski.pvx-tmp"));
    EXPECT_FALSE(sh::Exists(folder + "NovG5.info.pvx-tmp"));
}
