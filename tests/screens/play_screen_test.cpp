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
#include <cstdio>
#include <string>
#include <vector>

#include "menus/settings.h"
#include "play/chart.h"
#include "play/chart_parse.h"
#include "play/play_clock.h"
#include "tests/screens/screen_harness.h"

namespace sh = screen_harness;

namespace {

constexpr const char* kSong = "Plektora Classics/Circuit Breaker";
constexpr const char* kFretKeys[5] = {"A", "S", "D", "F", "G"};
constexpr const char* kPickUpKey = "J";
constexpr const char* kPickDownKey = "K";
constexpr const char* kWailingKey = "L";

int KeyIndex(const char* name) {
    for (int i = 0; i < kKeyboardKeyCount; ++i)
        if (std::string(KeyboardKeyTable[i].name) == name) return i;
    ADD_FAILURE() << "no key " << name;
    return 0;
}

// Keyboard bindings for the ten functions: frets A S D F G, picks J K, wailing L.
void WriteKeyConf(const std::string& root) {
    Bindings bindings{};
    const char* keys[kFunctionCount] = {"A", "S", "D", "F", "G", kPickUpKey, kPickDownKey, "Q", "W", kWailingKey};
    for (int f = 0; f < kFunctionCount; ++f) bindings[f] = ButtonBinding{KeyIndex(keys[f]), 2};
    sh::WriteText(root + "/conf/key.conf", FormatBindingsText(bindings));
}

void WriteSettings(const std::string& root, const Settings& settings) {
    sh::WriteText(root + "/conf/seq.conf", FormatSettingsText(settings));
}

std::string SongFolder(const std::string& root, const std::string& song = kSong) { return root + "/data/" + song + "/"; }

ChartContext ParseChartFile(const std::string& path, int32_t hiSpeedTenths) {
    ChartContext chart;
    const ChartFileText file = ReadChartFileText(sh::ReadText(path));
    const ChartParseResult parsed = ParseChartText(file.chartText, file.bpm, hiSpeedTenths, false, chart);
    EXPECT_EQ(parsed.error, 0) << path;
    chart.laneMasks = MakeLaneMasks(chart.notes);
    return chart;
}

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

// Picks placed exactly where each note meets the judge line: the frets of the note (none for an
// open note) go down with the pick, UP and DOWN alternate so every pick is a new one, and a
// wailing follows each wailing note. Returns the clock of the last note.
int32_t AppendPerfectPicks(const ChartContext& chart, const Settings& s, std::string& script) {
    const ScrollGeometry g = MakeScrollGeometry(s.SPEED, s.REVERSE != 0, s.JUDGE, s.TIMING);
    bool down[5] = {false, false, false, false, false};
    int32_t last = 0;
    char line[128];
    for (int32_t i = 0; i < chart.noteCount(); ++i) {
        const int32_t t = ClockNoteAtJudgeLine(g, chart.notePositions[i], s.MSPEED);
        for (int lane = 0; lane < 5; ++lane) {
            const bool want = chart.notes[i].lanes[lane] != 0;
            if (want == down[lane]) continue;
            std::snprintf(line, sizeof line, "play %d key %s %s\n", t, want ? "down" : "up", kFretKeys[lane]);
            script += line;
            down[lane] = want;
        }
        const char* pick = i % 2 == 0 ? kPickUpKey : kPickDownKey;
        const char* other = i % 2 == 0 ? kPickDownKey : kPickUpKey;
        std::snprintf(line, sizeof line, "play %d key up %s\nplay %d key down %s\n", t, other, t, pick);
        script += line;
        if (chart.notes[i].wailingType > 0) {
            std::snprintf(line, sizeof line, "play %d key down %s\nplay %d key up %s\n", t + 100, kWailingKey, t + 150,
                          kWailingKey);
            script += line;
        }
        last = t;
    }
    return last;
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

std::string CaptureAfter(const sh::RunResult& run, long frame, int every) {
    const long next = (frame / every + 1) * every;
    return sh::CapturePath(run, next);
}

TEST(PlayScreen, PerfectPicksOnEveryNoteStoreAFullRecord) {
    const std::string root = sh::MakeProgramFolder("play-perfect");
    WriteKeyConf(root);
    Settings s;
    WriteSettings(root, s);
    const ChartContext chart = ParseChartFile(SongFolder(root) + "MstG5.dat", s.SPEED);
    ASSERT_GT(chart.noteCount(), 50);
    const ChartTraits traits = TraitsOf(chart);
    std::string script;
    const int32_t last = AppendPerfectPicks(chart, s, script);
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
    if (traits.longNotes == 0 && traits.wailings == 0) {
        EXPECT_EQ(results[0].score, 1030000);
    }
    EXPECT_GE(results[0].score, 1030000);
    const std::string record = sh::ReadText(SongFolder(root) + "MstG.ski");
    EXPECT_NE(record.find("AchievementRate=100.00"), std::string::npos) << record;
    EXPECT_NE(record.find("Fc=1"), std::string::npos) << record;
    EXPECT_NE(record.find("Perfect=" + std::to_string(chart.noteCount())), std::string::npos) << record;
    EXPECT_NE(record.find("Miss=0"), std::string::npos) << record;
    // A frame in the middle of the song: the composed background with its panels, the score
    // digits in cyan and the judgement text of the last pick.
    const sh::Picture play = sh::LoadPicture(sh::CapturePath(run, 3000));
    ASSERT_TRUE(play.ok());
    EXPECT_GT(CountColour(play, 240, 155, 397, 335, [](uint32_t p) { return p != 0; }), 20000) << "no info panels";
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
    WriteKeyConf(root);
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
    const int32_t last = AppendPerfectPicks(chart, s, script);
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
    WriteKeyConf(root);
    Settings s;
    s.AUTO = 3;
    WriteSettings(root, s);
    const ChartContext chart = ParseChartFile(SongFolder(root) + "NovG5.dat", s.SPEED);
    const ScrollGeometry g = MakeScrollGeometry(s.SPEED, false, s.JUDGE, s.TIMING);
    const int32_t last = ClockNoteAtJudgeLine(g, chart.notePositions.back(), 100);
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
    WriteKeyConf(root);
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
    WriteKeyConf(root);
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
        WriteKeyConf(root);
        Settings s;
        s.STAGEFAILED = c.stageFailed;
        s.RISKY = c.risky;
        WriteSettings(root, s);
        const ChartContext chart = ParseChartFile(SongFolder(root) + "NovG5.dat", s.SPEED);
        const ScrollGeometry g = MakeScrollGeometry(s.SPEED, false, s.JUDGE, s.TIMING);
        const int32_t first = ClockNoteAtJudgeLine(g, chart.notePositions.front(), 100);
        sh::RunOptions options;
        options.extraArgs = {"--play", kSong, "--chart", "NovG5"};
        const sh::RunResult run = sh::RunGameHeadless(root, options);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find(c.ending), std::string::npos) << run.output;
        EXPECT_TRUE(ResultLines(run.output).empty()) << run.output;
        EXPECT_FALSE(sh::Exists(SongFolder(root) + "NovG.ski"));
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
        WriteKeyConf(root);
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
    WriteKeyConf(root);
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
    EXPECT_GT(CountColour(play, 400, 0, 630, 29, [](uint32_t p) { return p != 0; }), 2000) << "no second gauge";
    EXPECT_GT(CountColour(play, 417, 51, 570, 451, [](uint32_t p) { return p != 0; }), 20000) << "no second field";
}

}  // namespace

// A song folder the game cannot write into (read-only): the play runs to its result, the result
// screen shows, the old record stays as it was and no temporary file is left. For root the folder
// is a read-only bind mount in a mount namespace of a child process; otherwise its write
// permission is taken away.
TEST(PlayScreen, UnwritableSongFolderKeepsTheOldRecordAndThePlayGoesOn) {
    const std::string root = sh::MakeProgramFolder("play-read-only");
    WriteKeyConf(root);
    Settings s;
    WriteSettings(root, s);
    const std::string folder = SongFolder(root);
    const std::string oldRecord =
        "AchievementRate=50.00\r\nFc=0\r\nClear=1\r\nPerfect=1\r\nGreat=0\r\nGood=0\r\nPoor=0\r\nMiss=0\r\nMaxCombo=1\r\n";
    sh::WriteText(folder + "NovG.ski", oldRecord);
    const ChartContext chart = ParseChartFile(folder + "NovG5.dat", s.SPEED);
    std::string script;
    const int32_t last = AppendPerfectPicks(chart, s, script);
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
        if (!results.empty()) EXPECT_DOUBLE_EQ(results[0].rate, 100.0);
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
