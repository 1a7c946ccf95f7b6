// What a player sees, checked on captured frames of the headless game: the second field's combo
// clear of the panels, readable option values on the play panel and the decide animation, the
// record gain readable over the light bar, every row of the OTHERS option page, the radar inside
// its picture and a typed radar value replacing the old one. Each picture check compares a frame
// with one that lacks the thing it looks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "menus/settings.h"
#include "tests/screens/screen_harness.h"

namespace sh = screen_harness;

namespace {

constexpr const char* kSong = "Plektora Classics/Circuit Breaker";

void WriteSettings(const std::string& root, const Settings& settings) {
    sh::WriteText(root + "/conf/seq.conf", FormatSettingsText(settings));
}

int Channel(uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFF); }
int Luminance(uint32_t p) { return (Channel(p, 16) * 3 + Channel(p, 8) * 6 + Channel(p, 0)) / 10; }

bool Differs(uint32_t p, uint32_t q) {
    for (const int shift : {0, 8, 16})
        if (std::abs(Channel(p, shift) - Channel(q, shift)) > 24) return true;
    return false;
}

int CountDiffering(const sh::Picture& a, const sh::Picture& b, int x1, int y1, int x2, int y2) {
    int n = 0;
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x) n += Differs(a.at(x, y), b.at(x, y)) ? 1 : 0;
    return n;
}

// The box around the pixels where two pictures differ within a rectangle: what one text drawn in
// place of another covers.
struct InkBox {
    int width = 0;
    int height = 0;
};
InkBox DifferingBox(const sh::Picture& a, const sh::Picture& b, int x1, int y1, int x2, int y2) {
    int minX = x2, maxX = x1 - 1, minY = y2, maxY = y1 - 1;
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x)
            if (Differs(a.at(x, y), b.at(x, y))) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    if (maxX < minX) return {};
    return {maxX - minX + 1, maxY - minY + 1};
}

// Smallest readable text: capitals of the default font at size 10 are 7 pixels tall.
constexpr int kReadableTextHeight = 7;

std::string IntoSongSelect() { return "5 key down Enter\n7 key up Enter\n"; }

void WriteSong(const std::string& root, const std::string& folder, const std::string& conf,
               const std::vector<std::pair<std::string, std::string>>& files) {
    const std::string dir = root + "/data/Cat/" + folder;
    std::system(("mkdir -p '" + dir + "'").c_str());
    sh::WriteText(dir + "/conf.txt", conf);
    for (const auto& [name, text] : files) sh::WriteText(dir + "/" + name, text);
}

// The title's one-player-plus-computer mode (2, then P), the first song and its play; the second
// field's combo reaches 5 by frame 1200, while at frame 600 neither field has a combo yet.
TEST(ScreenLooks, SecondFieldComboStandsClearOfTheMusicAndPlayerPanels) {
    const std::string root = sh::MakeProgramFolder("looks-second-combo");
    Settings s;
    s.AUTO = 3;
    WriteSettings(root, s);
    sh::RunOptions options;
    options.script = "10 key down 2\n13 key down P\n16 key up P\n17 key up 2\n30 key down Enter\n32 key up Enter\n"
                     "300 key down Enter\n306 key up Enter\n";
    options.captureFrames = "600,1200";
    options.maxFrames = 1201;
    const sh::RunResult run = sh::RunGameHeadless(root, options);
    const sh::Picture early = sh::LoadPicture(sh::CapturePath(run, 600));
    const sh::Picture later = sh::LoadPicture(sh::CapturePath(run, 1200));
    ASSERT_TRUE(early.ok() && later.ok()) << run.output;
    // The title panel (240, 155) and the name plate (240, 230) with its option texts stay as they are.
    EXPECT_EQ(CountDiffering(early, later, 240, 150, 400, 336), 0) << "something is drawn over the panels";
    // The combo is shown: under the score, in the middle column.
    EXPECT_GT(CountDiffering(early, later, 240, 365, 400, 470), 300) << "no second combo";
}

// RANDOM and LEFT on the name plate of the play screen: OFF / OFF against RANDOM / ON.
TEST(ScreenLooks, PlayPanelRandomAndLeftValuesAreReadable) {
    sh::Picture frames[2];
    for (int i = 0; i < 2; ++i) {
        const std::string root = sh::MakeProgramFolder("looks-play-panel-" + std::to_string(i));
        Settings s;
        s.AUTO = 3;
        s.RANDOM = i;
        s.LEFT = i;
        WriteSettings(root, s);
        sh::RunOptions options;
        options.captureFrames = "150";
        options.maxFrames = 151;
        options.extraArgs = {"--play", kSong, "--chart", "NovG5"};
        const sh::RunResult run = sh::RunGameHeadless(root, options);
        frames[i] = sh::LoadPicture(sh::CapturePath(run, 150));
        ASSERT_TRUE(frames[i].ok()) << run.output;
    }
    // Columns under the labels: RANDOM 346 .. 375, LEFT 375 .. 397, between the labels and the
    // plate's lower border.
    const InkBox random = DifferingBox(frames[0], frames[1], 346, 316, 375, 336);
    const InkBox left = DifferingBox(frames[0], frames[1], 375, 316, 397, 336);
    EXPECT_GE(random.height, kReadableTextHeight) << "RANDOM value " << random.width << " x " << random.height;
    EXPECT_GE(left.height, kReadableTextHeight) << "LEFT value " << left.width << " x " << left.height;
    EXPECT_GE(random.width, 16);
    // Nothing else of the panels changes with these settings.
    EXPECT_EQ(CountDiffering(frames[0], frames[1], 240, 150, 400, 315), 0);
}

// RANDOM, LEFT and DARK on the level plate of the decide animation (Enter at frame 120; all
// drawn at full opacity from 300 ms on).
TEST(ScreenLooks, DecideAnimationOptionValuesAreReadable) {
    sh::Picture frames[2];
    for (int i = 0; i < 2; ++i) {
        const std::string root = sh::MakeProgramFolder("looks-decide-" + std::to_string(i));
        Settings s;
        s.RANDOM = i;
        s.LEFT = i;
        s.DARK = i;
        WriteSettings(root, s);
        sh::RunOptions options;
        options.script = IntoSongSelect() + "120 key down Enter\n122 key up Enter\n";
        options.captureFrames = "160";
        options.maxFrames = 161;
        const sh::RunResult run = sh::RunGameHeadless(root, options);
        frames[i] = sh::LoadPicture(sh::CapturePath(run, 160));
        ASSERT_TRUE(frames[i].ok()) << run.output;
    }
    const InkBox left = DifferingBox(frames[0], frames[1], 84, 246, 126, 266);
    const InkBox random = DifferingBox(frames[0], frames[1], 122, 246, 166, 266);
    const InkBox dark = DifferingBox(frames[0], frames[1], 84, 279, 126, 299);
    EXPECT_GE(left.height, kReadableTextHeight) << "LEFT value " << left.width << " x " << left.height;
    EXPECT_GE(random.height, kReadableTextHeight) << "RANDOM value " << random.width << " x " << random.height;
    EXPECT_GE(dark.height, kReadableTextHeight) << "DARK value " << dark.width << " x " << dark.height;
    EXPECT_GE(random.width, 20);
}

long ResultFrame(const std::string& output) {
    long frame = -1;
    const size_t at = output.find("result: player 1");
    if (at != std::string::npos) std::sscanf(output.c_str() + at, "result: player 1 auto %*d score %*d rate %*f frame %ld", &frame);
    return frame;
}

// A first play at 50.00 % (AUTO 2 with the R button held; every pick PERFECT, rate halved): at the
// end of the bar animation "+ 50.00%UP!" is drawn at (222, 58) over the new-rate bar, 100 pixels
// wide. Its letters must stand out from the light bar: a dark edge around white letters.
TEST(ScreenLooks, RecordGainTextStandsOutOverTheLightBar) {
    const std::string root = sh::MakeProgramFolder("looks-record-gain", {false, true});
    WriteSong(root, "Tiny", "NovG5=1.00\r\n", {{"NovG5.dat", "bpm=150\r\nnote=r4r4r4r4 ;1\r\n"}});
    Settings s;
    s.AUTO = 2;
    WriteSettings(root, s);
    const std::string fretR = sh::DefaultPlayKeys(root).fret[0];
    sh::RunOptions options;
    options.script = "0 key down " + fretR + "\n";
    options.maxFrames = 2000;
    options.extraArgs = {"--play", "Cat/Tiny", "--chart", "NovG5"};
    // The virtual clock makes the run repeatable: the first run finds the result's frame, the
    // second captures a frame of the animation and one with the comparison.
    const long start = ResultFrame(sh::RunGameHeadless(root, options).output);
    ASSERT_GT(start, 0);
    std::system(("rm -f '" + root + "/data/Cat/Tiny/NovG.ski'").c_str());
    options.captureFrames = std::to_string(start + 80) + "," + std::to_string(start + 110);
    options.maxFrames = start + 111;
    const sh::RunResult run = sh::RunGameHeadless(root, options);
    ASSERT_NE(run.output.find("rate 50.00"), std::string::npos) << run.output;
    const sh::Picture bars = sh::LoadPicture(sh::CapturePath(run, start + 80));
    const sh::Picture text = sh::LoadPicture(sh::CapturePath(run, start + 110));
    ASSERT_TRUE(bars.ok() && text.ok()) << run.output;
    int lighter = 0, darker = 0;
    for (int y = 57; y < 74; ++y) {
        for (int x = 218; x < 322; ++x) {
            const int change = Luminance(text.at(x, y)) - Luminance(bars.at(x, y));
            lighter += change > 40 ? 1 : 0;
            darker += change < -80 ? 1 : 0;
        }
    }
    EXPECT_GT(lighter, 15) << "no text over the bar";
    EXPECT_GT(darker, 60) << "the text has no dark edge against the bar";
}

// Title entry 4 (option screen), then five pages to the right: OTHERS with its 13 rows.
TEST(ScreenLooks, OthersOptionPageShowsAllThirteenRows) {
    const std::string root = sh::MakeProgramFolder("looks-option-others", {false, true});
    sh::RunOptions options;
    std::string script = "5 key down Down\n8 key up Down\n20 key down Enter\n22 key up Enter\n";
    for (int i = 0; i < 5; ++i) {
        const int f = 70 + 20 * i;
        script += std::to_string(f) + " key down Right\n" + std::to_string(f + 1) + " key up Right\n";
    }
    options.script = script;
    options.captureFrames = "200";
    options.maxFrames = 201;
    const sh::RunResult run = sh::RunGameHeadless(root, options);
    const sh::Picture page = sh::LoadPicture(sh::CapturePath(run, 200));
    ASSERT_TRUE(page.ok()) << run.output;
    // Down the left part of the rows, each row is a run of its fill colour (grey, dark grey, or
    // pink for the cursor row); count the runs above the help frame.
    auto isFill = [](uint32_t p) { return p == 0xC8C8C8u || p == 0x969696u || p == 0xFF9696u; };
    int rows = 0;
    bool inRow = false;
    int lastRowEnd = 0;
    for (int y = 100; y < 410; ++y) {
        const bool fill = isFill(page.at(60, y));
        if (fill && !inRow) ++rows;
        if (fill) lastRowEnd = y;
        inRow = fill;
    }
    EXPECT_EQ(rows, 13);
    EXPECT_LT(lastRowEnd, 405) << "the last row runs into the help frame";
}

// A radar value of 1000 (the editor's maximum) on two axes: the radar stays inside its picture
// (150 x 130 at (20, 50)), and is drawn there.
TEST(ScreenLooks, RadarStaysInsideItsPicture) {
    const std::string root = sh::MakeProgramFolder("looks-radar", {false, true});
    WriteSong(root, "Song", "NovG5=1.00\r\n", {{"NovG5.info", "radar0 = 1000\r\nradar2 = 1000\r\nradar4 = 60\r\n"}});
    sh::RunOptions options;
    options.script = IntoSongSelect();
    options.captureFrames = "150";
    options.maxFrames = 151;
    const sh::RunResult run = sh::RunGameHeadless(root, options);
    const sh::Picture frame = sh::LoadPicture(sh::CapturePath(run, 150));
    ASSERT_TRUE(frame.ok()) << run.output;
    auto outline = [](uint32_t p) { return p == 0x4FB5FEu; };   // (79, 181, 254)
    int inside = 0, outside = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 380; ++x) {
            if (!outline(frame.at(x, y))) continue;
            const bool in = x >= 20 && x < 170 && y >= 50 && y < 180;
            (in ? inside : outside) += 1;
        }
    }
    EXPECT_GT(inside, 50) << "no radar";
    EXPECT_EQ(outside, 0) << "the radar runs out of its picture";
}

// The editor's "平均密度" field holding 15: typing 50 gives 50 (not 1550, which would be stored
// as the maximum 1000).
TEST(ScreenLooks, TypedRadarValueReplacesTheOldOne) {
    const std::string root = sh::MakeProgramFolder("looks-radar-typing", {false, true});
    WriteSong(root, "Song", "NovG5=1.00\r\n", {{"NovG5.info", "radar0 = 15\r\n"}});
    sh::RunOptions options;
    options.script = IntoSongSelect() +
                     "120 mouse move 30 5\n121 mouse down left\n123 mouse up left\n"
                     "130 mouse move 160 342\n131 mouse down left\n132 mouse up left\n"
                     "140 text 5\n142 text 0\n"
                     "170 mouse down right\n200 mouse up right\n"
                     "230 mouse move 600 470\n260 close\n";
    options.maxFrames = 300;
    const sh::RunResult run = sh::RunGameHeadless(root, options);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string info = sh::ReadText(root + "/data/Cat/Song/NovG5.info");
    EXPECT_NE(info.find("radar0 = 50\r\n"), std::string::npos) << info;
}

}  // namespace
