// The classic style through the headless game: title -> CLASSIC PLAY -> classic select -> play ->
// result -> back in the select, with scripted picks on the classic play clock; the chart-fixing
// rule on a song with one chart; Esc mid-song; a chart that cannot be loaded.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "classic/classic_chart.h"
#include "tests/screens/screen_harness.h"

namespace sh = screen_harness;

namespace {

constexpr const char* kDemoSong = "Plektora Classics/Touro no Michi";   // the first song of the classic list

// The program folder as scripts/layout.sh leaves it for a first-time player, default bindings and
// settings.
std::string MakeLaidOutFolder(const std::string& name) { return sh::MakeProgramFolder(name); }

// Title entry 2 (CLASSIC PLAY): one Down, Enter.
std::string IntoClassicSelect() { return "5 key down Down\n6 key up Down\n20 key down Enter\n21 key up Enter\n"; }

std::string KeyPress(long frame, const char* key) {
    return std::to_string(frame) + " key down " + key + "\n" + std::to_string(frame + 1) + " key up " + key + "\n";
}

// A classic chart at 150 BPM with every letter, a rest, tempo changes to 100 and 180 and a change
// to 3/4, laid out by hand at SPEED 1.0 (a whole note is 60 / T * 4 * 114 pixels: 182.4 at 150,
// 273.6 at 100, 152 at 180):
//   o2 rests 91.2; eighths of 22.8 place r g b u m j i k at 91.2 ... 250.8 (the bar ends at 182.4);
//   q100 banks the half bar (91.2); quarters of 68.4 place r g b at 273.6, 342, 410.4 (the bar
//   ends at 182.4 + 91.2 + 136.8 = 410.4); o4; z3/4; eighths of 34.2 place u u u m m m at 547.2 ...
//   718.2 (a bar of 0.75 * 273.6 ends at 615.6); q180 banks 136.8; twelfths of 12.667 place j j j
//   i i i k k k from 752.4 (the bar ends at 615.6 + 136.8 + 38 = 790.4) and r2 at 866.4.
constexpr const char* kHandChart = "bpm=150\r\nnote=o2 l8 rgbumjik q100 l4 rgb o4 z3/4\r\nl8 uuummm q180 l12 jjjiiikkk r2;\r\n";
ClassicChart HandChart() {
    ClassicChart chart;
    chart.kinds = {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6, 7, 7, 7, 0};
    chart.positions = {91,  114, 136, 159, 182, 205, 228, 250, 273, 342, 410, 547, 581, 615,
                       649, 684, 718, 752, 765, 777, 790, 803, 815, 828, 841, 853, 866};
    return chart;
}

// Notes of a classic chart file counted without the game's parser: every classic note letter of
// the chart text (from the "note" value on, each line up to its ";") is one note.
int32_t CountClassicNoteLetters(const std::string& fileText) {
    const size_t start = fileText.find("note=");
    if (start == std::string::npos) return 0;
    int32_t count = 0;
    bool comment = false;
    for (size_t i = start + 5; i < fileText.size(); ++i) {
        const char c = fileText[i];
        if (c == '\n') comment = false;
        else if (c == ';') comment = true;
        else if (!comment && std::string("rgbumjik").find(c) != std::string::npos) ++count;
    }
    return count;
}

// The clock at which a note at position p meets the judgement line at y 90 with SPEED 1.0: the
// scroll starts at -196 and moves trunc(114 t / 1000) pixels, so the note arrives after p + 106.
int32_t ArrivalMs(int32_t p) {
    int32_t t = static_cast<int32_t>((static_cast<int64_t>(p) + 106) * 1000 / 114);
    while (114LL * t / 1000 < p + 106) ++t;
    while (t > 0 && 114LL * (t - 1) / 1000 >= p + 106) --t;
    return t;
}

// Classic play reads its R, G, B buttons from the bindings of R, G, B and its pick from PICK(UP)
// and PICK(DOWN). Each note gets its buttons and a new pick (up and down in turn) at its arrival;
// everything is released after the last one.
std::string PerfectPicks(const ClassicChart& chart, const sh::PlayKeys& keys) {
    static const int kLanes[8] = {1, 2, 4, 3, 5, 6, 7, 0};
    bool down[3] = {false, false, false};
    std::string script;
    char line[96];
    int32_t last = 0;
    for (int32_t i = 0; i < chart.noteCount(); ++i) {
        const int32_t t = ArrivalMs(chart.positions[i]);
        script += sh::PickStroke(t, kLanes[chart.kinds[i]], 3, down, i, keys);
        last = t;
    }
    std::snprintf(line, sizeof line, "play %d key up %s\nplay %d key up %s\n", last + 100, keys.pickUp.c_str(),
                  last + 100, keys.pickDown.c_str());
    script += line;
    for (int lane = 0; lane < 3; ++lane) {
        if (!down[lane]) continue;
        std::snprintf(line, sizeof line, "play %d key up %s\n", last + 100, keys.fret[lane].c_str());
        script += line;
    }
    return script;
}

// Length of a WAV file's sound in milliseconds (the song's play lasts until its music ends).
int64_t WavLengthMs(const std::string& path) {
    const std::string bytes = sh::ReadText(path);
    auto u32 = [&bytes](size_t at) {
        return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) |
               static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
               static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
               static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
    };
    uint32_t byteRate = 0;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const uint32_t size = u32(at + 4);
        if (id == "fmt ") byteRate = u32(at + 16);
        if (id == "data" && byteRate > 0) return static_cast<int64_t>(size) * 1000 / byteRate;
        at += 8 + size + (size & 1);
    }
    ADD_FAILURE() << "no WAV data in " << path;
    return 0;
}

struct ClassicResultLine {
    bool found = false;
    int perfect = -1, great = -1, good = -1, poor = -1, miss = -1, maxCombo = -1;
    long long score = -1;
};
ClassicResultLine FindResultLine(const std::string& output) {
    ClassicResultLine r;
    const size_t at = output.find("classic result:");
    if (at == std::string::npos) return r;
    r.found = std::sscanf(output.c_str() + at,
                          "classic result: perfect %d great %d good %d poor %d miss %d maxcombo %d score %lld",
                          &r.perfect, &r.great, &r.good, &r.poor, &r.miss, &r.maxCombo, &r.score) == 7;
    return r;
}

int Channel(uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFF); }
template <typename Pred>
int CountPixels(const sh::Picture& p, int x1, int y1, int x2, int y2, Pred pred) {
    int n = 0;
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x) n += pred(p.at(x, y)) ? 1 : 0;
    return n;
}
// "GUITAR" in (250, 100, 100), "OPEN" in (0, 150, 250) with the size-17 font at y 230.
int GuitarLit(const sh::Picture& p) {
    return CountPixels(p, 80, 230, 150, 250, [](uint32_t c) {
        return Channel(c, 16) > 200 && Channel(c, 8) > 70 && Channel(c, 8) < 130 && Channel(c, 0) < 130;
    });
}
int OpenLit(const sh::Picture& p) {
    return CountPixels(p, 210, 230, 260, 250,
                       [](uint32_t c) { return Channel(c, 16) < 60 && Channel(c, 8) > 100 && Channel(c, 0) > 190; });
}
// The selected difficulty's name at alpha 200: red for EXT at (80, 375), green for BSC at (80, 255).
int RedAt(const sh::Picture& p, int y) {
    return CountPixels(p, 80, y, 200, y + 50,
                       [](uint32_t c) { return Channel(c, 16) > 150 && Channel(c, 8) < 60 && Channel(c, 0) < 60; });
}
int GreenAt(const sh::Picture& p, int y) {
    return CountPixels(p, 80, y, 200, y + 50,
                       [](uint32_t c) { return Channel(c, 8) > 150 && Channel(c, 16) < 60 && Channel(c, 0) < 60; });
}

void WriteSong(const std::string& root, const std::string& folder, const std::string& conf, const std::string& chartStem,
               const std::string& chart) {
    const std::string dir = root + "/data/" + folder;
    std::system(("mkdir -p '" + dir + "'").c_str());
    sh::WriteText(dir + "/conf.txt", conf);
    if (!chartStem.empty()) sh::WriteText(dir + "/" + chartStem + ".dat", chart);
}

TEST(ClassicScreens, PerfectPlayFromTheTitleShowsTheResultAndReturnsToTheSelect) {
    const std::string root = MakeLaidOutFolder("classic-perfect");
    const std::string songDir = root + "/data/" + kDemoSong + "/";
    // The demo song's music with a chart whose positions were worked out by hand.
    sh::WriteText(songDir + "BscG3.dat", kHandChart);
    const ClassicChart chart = HandChart();
    ASSERT_GT(chart.noteCount(), 20);
    // Every pick PERFECT at Basic: 350 x min(combo, 500) each, then both completion bonuses.
    long long expected = 0;
    for (long long k = 1; k <= chart.noteCount(); ++k) expected += 350 * std::min(k, 500LL);
    expected += 2 * 886000;
    // The play starts after the select (frame 150) and lasts until the music ends; Enter comes
    // once the result is surely up, then the select must be back.
    const long resultWait = 150 + static_cast<long>((WavLengthMs(songDir + "music/main.wav") + 4000) * 60 / 1000) + 300;
    sh::RunOptions options;
    options.script = IntoClassicSelect() + KeyPress(150, "Enter") + PerfectPicks(chart, sh::DefaultPlayKeys(root)) + KeyPress(resultWait, "Enter") +
                     std::to_string(resultWait + 60) + " close\n";
    options.captureFrames = std::to_string(140) + "," + std::to_string(resultWait - 5) + "," +
                            std::to_string(resultWait + 40) + ",400";
    const sh::RunResult run = sh::RunGameHeadless(root, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("classic play: ended by song end"), std::string::npos) << run.output;
    const ClassicResultLine r = FindResultLine(run.output);
    ASSERT_TRUE(r.found) << run.output;
    EXPECT_EQ(r.perfect, chart.noteCount());
    EXPECT_EQ(r.great + r.good + r.poor + r.miss, 0);
    EXPECT_EQ(r.maxCombo, chart.noteCount());
    EXPECT_EQ(r.score, expected);

    // The select before the play: guitar Basic chosen.
    const sh::Picture select = sh::LoadPicture(sh::CapturePath(run, 140));
    ASSERT_TRUE(select.ok());
    EXPECT_GT(GuitarLit(select), 20) << "no GUITAR in its colour";
    EXPECT_GT(GreenAt(select, 255), 100) << "no BSC in green";
    // Mid-song: notes and the score panel's digits over the black lane area.
    const sh::Picture play = sh::LoadPicture(sh::CapturePath(run, 400));
    ASSERT_TRUE(play.ok());
    EXPECT_GT(CountPixels(play, 26, 100, 118, 400, [](uint32_t c) { return c != 0 && c != 0xFFFFFF; }), 100)
        << "no notes in the lanes";
    EXPECT_GT(CountPixels(play, 10, 430, 150, 458, [](uint32_t c) { return Channel(c, 16) + Channel(c, 8) > 200; }), 20)
        << "no score digits";
    // The result frame: the best rank picture at (50, 50) and the white texts.
    const sh::Picture result = sh::LoadPicture(sh::CapturePath(run, resultWait - 5));
    ASSERT_TRUE(result.ok());
    EXPECT_GT(CountPixels(result, 50, 50, 226, 226, [](uint32_t c) { return c != 0; }), 2000) << "no rank picture";
    EXPECT_GT(CountPixels(result, 80, 240, 400, 370, [](uint32_t c) { return c == 0xFFFFFF; }), 200) << "no counts";
    EXPECT_EQ(GuitarLit(result), 0);
    // Back in the select after Enter.
    const sh::Picture back = sh::LoadPicture(sh::CapturePath(run, resultWait + 40));
    ASSERT_TRUE(back.ok());
    EXPECT_GT(GuitarLit(back), 20) << "not back in the classic select";
}

TEST(ClassicScreens, TheOnlyOpenExtremeChartIsReachedByTheFixingRule) {
    const std::string root = MakeLaidOutFolder("classic-only-open");
    // "Zz Extra" is the last category, so its song heads the list. No music: the clock alone runs.
    WriteSong(root, "Zz Extra/Only Open", "ExtO3=9\r\n", "ExtO3", "bpm=120\r\nnote=k4k4;\r\n");
    sh::RunOptions options;
    // The first open note arrives at 930 ms: picked with nothing held (PERFECT); the second is missed.
    const std::string pick = sh::DefaultPlayKeys(root).pickUp;
    options.script = IntoClassicSelect() + KeyPress(150, "Enter") + "play 930 key down " + pick + "\nplay 1000 key up " +
                     pick + "\n" +
                     KeyPress(700, "Enter") + "760 close\n";
    options.captureFrames = "140,740";
    const sh::RunResult run = sh::RunGameHeadless(root, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("classic PlaySelection 2 0 8"), std::string::npos) << run.output;
    const ClassicResultLine r = FindResultLine(run.output);
    ASSERT_TRUE(r.found) << run.output;
    EXPECT_EQ(r.perfect, 1);
    EXPECT_EQ(r.miss, 1);
    EXPECT_EQ(r.maxCombo, 1);
    EXPECT_EQ(r.score, 700);   // one Extreme PERFECT at combo 1, no bonus
    const sh::Picture select = sh::LoadPicture(sh::CapturePath(run, 140));
    ASSERT_TRUE(select.ok());
    EXPECT_GT(OpenLit(select), 20) << "OPEN is not the chosen part";
    EXPECT_EQ(GuitarLit(select), 0);
    EXPECT_GT(RedAt(select, 375), 100) << "no EXT in red";
    EXPECT_EQ(GreenAt(select, 255), 0) << "a Basic chart shown that does not exist";
    EXPECT_GT(OpenLit(sh::LoadPicture(sh::CapturePath(run, 740))), 20) << "not back in the classic select";
}

TEST(ClassicScreens, EscapeMidSongReturnsToTheSelectWithoutAResult) {
    const std::string root = MakeLaidOutFolder("classic-escape");
    sh::RunOptions options;
    options.script = IntoClassicSelect() + KeyPress(150, "Enter") + KeyPress(400, "Esc") + "480 close\n";
    options.captureFrames = "399,450";
    const sh::RunResult run = sh::RunGameHeadless(root, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("classic play: ended by Esc"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("classic result:"), std::string::npos) << run.output;
    EXPECT_EQ(GuitarLit(sh::LoadPicture(sh::CapturePath(run, 399))), 0) << "not in the play";
    EXPECT_GT(GuitarLit(sh::LoadPicture(sh::CapturePath(run, 450))), 20) << "not back in the classic select";
}

TEST(ClassicScreens, AChartThatCannotBeLoadedIsReportedAndTheSelectComesBack) {
    struct Case {
        const char* name;
        const char* chart;   // nullptr: no chart file
        bool pathShown;
    };
    const Case cases[] = {
        {"missing", nullptr, true},
        {"broken-z", "bpm=120\r\nnote=r4z3r4;\r\n", false},
        {"no-tempo", "note=r4;\r\n", true},
    };
    for (const Case& c : cases) {
        const std::string root = MakeLaidOutFolder(std::string("classic-bad-") + c.name);
        WriteSong(root, "Zz Extra/Bad", "BscG3=3\r\n", c.chart != nullptr ? "BscG3" : "", c.chart != nullptr ? c.chart : "");
        sh::RunOptions options;
        options.script = IntoClassicSelect() + KeyPress(150, "Enter") + KeyPress(220, "Space") + "300 close\n";
        options.captureFrames = "200,280";
        const sh::RunResult run = sh::RunGameHeadless(root, options);
        ASSERT_EQ(run.exitCode, 0) << c.name << run.output;
        EXPECT_EQ(run.output.find("classic result:"), std::string::npos) << c.name;
        const sh::Picture message = sh::LoadPicture(sh::CapturePath(run, 200));
        ASSERT_TRUE(message.ok()) << c.name;
        EXPECT_GT(CountPixels(message, 0, 0, 400, 14, [](uint32_t p) { return Channel(p, 16) > 200 && Channel(p, 0) > 200; }),
                  30)
            << c.name << ": no message at the top left";
        EXPECT_GT(CountPixels(message, 180, 100, 450, 130, [](uint32_t p) { return Channel(p, 16) > 200 && Channel(p, 8) < 50; }),
                  30)
            << c.name << ": no \"Please Hit Any Key\"";
        EXPECT_GT(GuitarLit(sh::LoadPicture(sh::CapturePath(run, 280))), 20) << c.name << ": not back in the select";
    }
}

// The result names the song (here its folder, the song having no title) and the chart, shows one
// prompt (no white keyboard-only line at the bottom), and the background's divider crosses no
// text row.
TEST(ClassicScreens, ResultNamesTheChartShowsOnePromptAndTheDividerCrossesNoText) {
    const std::string root = MakeLaidOutFolder("classic-result-look");
    WriteSong(root, "Zz Extra/Only Open", "ExtO3=9\r\n", "ExtO3", "bpm=120\r\nnote=k4k4;\r\n");
    sh::RunOptions options;
    options.extraArgs = {"--play", "Zz Extra/Only Open", "--chart", "ExtO3"};
    options.script = KeyPress(650, "Enter");
    options.captureFrames = "600";
    options.maxFrames = 800;
    const sh::RunResult run = sh::RunGameHeadless(root, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ASSERT_TRUE(FindResultLine(run.output).found) << run.output;
    const sh::Picture result = sh::LoadPicture(sh::CapturePath(run, 600));
    ASSERT_TRUE(result.ok());
    auto white = [](uint32_t c) { return c == 0xFFFFFF; };
    EXPECT_GT(CountPixels(result, 250, 138, 602, 166, white), 40) << "the song is not named";
    EXPECT_GT(CountPixels(result, 250, 166, 602, 190, [](uint32_t c) { return c == 0xF0C8A0; }), 30)
        << "the chart is not named";
    EXPECT_EQ(CountPixels(result, 300, 452, 640, 480, white), 0) << "a second, keyboard-only prompt";
    // Divider rows of the background: a one-pixel line across the panel, brighter than both
    // neighbouring rows.
    const sh::Picture background = sh::LoadPicture(sh::ContentDir() + "/img/classic_result_bg.png");
    ASSERT_TRUE(background.ok());
    auto brightness = [&background](int x, int y) {
        const uint32_t c = background.at(x, y);
        return static_cast<int>((c >> 16 & 255) + (c >> 8 & 255) + (c & 255));
    };
    int dividers = 0;
    for (int y = 240; y < 450; ++y) {
        int line = 0;
        for (int x = 70; x < 400; ++x)
            line += brightness(x, y) > brightness(x, y - 1) + 20 && brightness(x, y) > brightness(x, y + 1) + 20;
        if (line < 300) continue;
        ++dividers;
        EXPECT_EQ(CountPixels(result, 70, y - 1, 400, y + 2, white), 0) << "the divider at y " << y << " crosses text";
    }
    EXPECT_GE(dividers, 1) << "no divider found in the background";
}

TEST(ClassicScreens, DirectStartPlaysAClassicStemAndEndsAfterTheResult) {
    const std::string root = MakeLaidOutFolder("classic-direct");
    sh::RunOptions options;
    // Nothing picked: every note is missed; Enter after the result ends the program.
    options.extraArgs = {"--play", "Fretmania VX/Kogane no Kaze", "--chart", "AdvB3"};
    options.maxFrames = 20000;
    const int32_t noteCount = CountClassicNoteLetters(sh::ReadText(root + "/data/Fretmania VX/Kogane no Kaze/AdvB3.dat"));
    ASSERT_GT(noteCount, 0);
    // The result waits for Enter: give it once the song (under two minutes) is surely over.
    options.script = KeyPress(9000, "Enter");
    const sh::RunResult run = sh::RunGameHeadless(root, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const ClassicResultLine r = FindResultLine(run.output);
    ASSERT_TRUE(r.found) << run.output;
    EXPECT_EQ(r.miss, noteCount);
    EXPECT_EQ(r.perfect + r.great + r.good + r.poor, 0);
    EXPECT_EQ(r.score, 0);
}

}  // namespace
