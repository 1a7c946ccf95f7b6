// The still field the classic play shows before its clock starts, through the headless game: with
// REVERSE the items that land at the top of the screen are drawn, and a headless run draws the
// same RANDOM lanes every time (the generator takes the virtual clock).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include "tests/screens/screen_harness.h"

namespace sh = screen_harness;

namespace {

// The still field is the first frame of the play that shows the field: it stays for two seconds
// (two waits of 1000 ms on the virtual clock) before the first frame of the running field. The
// frames before it (the scan, the loading) are captured too, to find it.
constexpr int kLastCapturedFrame = 12;

void WriteSong(const std::string& root, const std::string& folder, const std::string& chart) {
    const std::string dir = root + "/data/" + folder;
    std::system(("mkdir -p '" + dir + "'").c_str());
    sh::WriteText(dir + "/conf.txt", "BscG3=3\r\n");
    sh::WriteText(dir + "/BscG3.dat", chart);
}

sh::RunResult RunStill(const std::string& root, const std::string& seq) {
    sh::WriteText(root + "/conf/seq.conf", seq);
    sh::RunOptions options;
    options.extraArgs = {"--play", "Zz Extra/Still", "--chart", "BscG3"};
    options.captureFrames = "0";
    for (int f = 1; f <= kLastCapturedFrame; ++f) options.captureFrames += "," + std::to_string(f);
    options.maxFrames = kLastCapturedFrame + 1;
    return sh::RunGameHeadless(root, options);
}

int Channel(uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFF); }
template <typename Pred>
int CountPixels(const sh::Picture& p, int x1, int y1, int x2, int y2, Pred pred) {
    int n = 0;
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x) n += pred(p.at(x, y)) ? 1 : 0;
    return n;
}
// The first frame with the yellow judge marker of the R lane (x 25 .. 55, y a .. a + 2 with a = 90,
// or 380 with REVERSE): the still field. An empty picture when no frame shows it.
sh::Picture StillField(const sh::RunResult& run, bool reverse) {
    const int a = reverse ? 380 : 90;
    for (int f = 0; f <= kLastCapturedFrame; ++f) {
        sh::Picture p = sh::LoadPicture(sh::CapturePath(run, f));
        if (!p.ok()) continue;
        int yellow = 0;
        for (int y = a; y <= a + 2; ++y)
            for (int x = 25; x <= 55; ++x) yellow += p.at(x, y) == 0xFFFF00;
        if (yellow > 40) return p;
    }
    ADD_FAILURE() << "no frame shows the classic field";
    return sh::Picture();
}

bool Green(uint32_t c) { return Channel(c, 8) > 120 && Channel(c, 16) < 100 && Channel(c, 0) < 100; }
bool White(uint32_t c) { return c == 0xFFFFFF; }

// REVERSE at SPEED 1.0: the scroll starts at 106 - 386 = -280 and a chart position p is drawn at
// y = 280 - p. The chart "o1 o8 g8 o4 o2 r1" at 120 BPM has a G note at 256 (y 24) and bar lines
// at 0, 228 and 456 (y 280, 52 and -176); the still field must show the note and the bar at 52.
TEST(ClassicStart, ReverseStillFieldShowsTheItemsAtTheTopOfTheScreen) {
    const std::string root = sh::MakeProgramFolder("classic-still-reverse");
    WriteSong(root, "Zz Extra/Still", "bpm=120\r\nnote=o1 o8 g8 o4 o2 r1;\r\n");
    const sh::RunResult run = RunStill(root, "REVERSE=1\r\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const sh::Picture still = StillField(run, true);
    ASSERT_TRUE(still.ok());
    // The G note (28 x 10 at x 58, y 24) and nothing green in the same place a lane away.
    EXPECT_GT(CountPixels(still, 58, 24, 86, 34, Green), 40) << "no G note at y 24";
    EXPECT_EQ(CountPixels(still, 90, 24, 118, 34, Green), 0);
    // The bar line: a white box (26, 52)-(120, 54).
    EXPECT_GT(CountPixels(still, 30, 52, 116, 55, White), 150) << "no bar line at y 52";
    // The bar line at position 0 lies at y 280 in the lanes as well.
    EXPECT_GT(CountPixels(still, 30, 280, 116, 283, White), 150) << "no bar line at y 280";
}

// With SRAN every R note takes its own draw: two runs whose wall clocks differ
// by a second still show the same still field, pixel for pixel.
TEST(ClassicStart, HeadlessRandomIsTheSameInEveryRun) {
    const std::string chart = "bpm=120\r\nnote=l16 rrrrrrrrrrrrrrrr;\r\n";
    const std::string rootA = sh::MakeProgramFolder("classic-still-sran-a");
    const std::string rootB = sh::MakeProgramFolder("classic-still-sran-b");
    WriteSong(rootA, "Zz Extra/Still", chart);
    WriteSong(rootB, "Zz Extra/Still", chart);
    const sh::RunResult a = RunStill(rootA, "RANDOM=2\r\n");
    ASSERT_EQ(a.exitCode, 0) << a.output;
    // The second run starts in a later second of the wall clock.
    const std::time_t after = std::time(nullptr);
    while (std::time(nullptr) == after) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const sh::RunResult b = RunStill(rootB, "RANDOM=2\r\n");
    ASSERT_EQ(b.exitCode, 0) << b.output;
    const sh::Picture pa = StillField(a, false);
    const sh::Picture pb = StillField(b, false);
    ASSERT_TRUE(pa.ok() && pb.ok());
    // The notes are there (not all R: sixteen draws that all give R are one in 43 million).
    EXPECT_GT(CountPixels(pa, 26, 190, 120, 405, [](uint32_t c) { return c != 0 && !White(c); }), 200);
    EXPECT_GT(CountPixels(pa, 58, 190, 118, 405, [](uint32_t c) { return c != 0 && !White(c); }), 40)
        << "every note still R: SRAN did not run";
    EXPECT_TRUE(pa.pixels == pb.pixels) << "two headless SRAN runs drew different lanes";
}

}  // namespace
