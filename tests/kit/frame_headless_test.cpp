// The headless mode as the whole-screen tests use it: a tiny screen loop in this process with a
// virtual clock, scripted input and captured frames.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "tests/kit/frame_test_util.h"

namespace {

// Each test gets its own temporary folder for scripts and captures; TearDown ends the kit and
// deletes that folder.
class HeadlessTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = frame_test::MakeTempFolder("headless"); }
    void TearDown() override {
        KitEnd();
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }

    // Options are applied with KitConfigure before KitInit; the script is written to a file first,
    // and maxFrames is passed on as given.
    void Start(const std::string& script, const std::string& captureFrames = "", int64_t maxFrames = -1) {
        KitOptions options;
        options.headless = true;
        if (!script.empty()) {
            options.inputScript = dir_ + "/script.txt";
            std::ofstream out(options.inputScript);
            out << script;
            out.close();
            // An unwritten script (a full disk) would leave the kit waiting for keys for ever.
            if (!out) throw std::runtime_error("cannot write " + options.inputScript);
        }
        if (!captureFrames.empty()) {
            options.captureDir = dir_ + "/captures";
            options.captureFrames = captureFrames;
        }
        options.maxFrames = maxFrames;
        KitConfigure(options);
        ASSERT_EQ(KitInit(), 0);
    }

    // Colour of a captured frame at (x, y), or -1 when the file is missing.
    int64_t CapturedPixel(int64_t frame, int x, int y) {
        char name[64];
        // Captures are named by six-digit frame number, e.g. frame 3 is frame-000003.png.
        std::snprintf(name, sizeof name, "/captures/frame-%06lld.png", static_cast<long long>(frame));
        SDL_Surface* loaded = IMG_Load((dir_ + name).c_str());
        if (loaded == nullptr) return -1;
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(loaded);
        EXPECT_EQ(argb->w, 640);
        EXPECT_EQ(argb->h, 480);
        // Pitch is in bytes, so it is divided by 4 to give a row length in pixels.
        const uint32_t p = static_cast<uint32_t*>(argb->pixels)[size_t(y) * size_t(argb->pitch / 4) + size_t(x)];
        SDL_FreeSurface(argb);
        return p & 0xFFFFFF;
    }

    std::string dir_;
};

TEST_F(HeadlessTest, ScriptedKeyShowsInTheCapturedFrame) {
    // Each script line gives a frame number and then an event; the second argument lists the
    // frames to capture.
    Start("3 key down Enter\n6 key up Enter\n", "2,3,5,7");
    for (int frame = 0; frame < 8 && KitPumpMessages() == 0; ++frame) {
        KitClearScreen();
        if (KitKeyDown(KitKey::Enter) != 0) KitDrawBox(100, 100, 200, 200, KitColor(255, 255, 255), 1);
        KitPresent();
    }
    EXPECT_EQ(CapturedPixel(2, 150, 150), 0);
    EXPECT_EQ(CapturedPixel(3, 150, 150), 0xFFFFFF) << "pressed at the start of frame 3";
    EXPECT_EQ(CapturedPixel(5, 150, 150), 0xFFFFFF);
    // Released at frame 6, so frame 7 is black again.
    EXPECT_EQ(CapturedPixel(7, 150, 150), 0);
    EXPECT_EQ(CapturedPixel(4, 150, 150), -1) << "frame 4 was not asked for";
}

TEST_F(HeadlessTest, VirtualClockMovesOnlyWithFramesAndWaits) {
    Start("");
    EXPECT_EQ(KitNow(), 0);
    struct Step {
        int presents;
        int waitMs;
        int32_t expected;
    };
    // Frame n is at n * 1000 / 60 ms, without drift; waits add exactly their length.
    const Step steps[] = {{1, 0, 16}, {2, 0, 50}, {0, 7, 57}, {57, 0, 1007}, {0, 0, 1007}};
    // For example, after 3 presents the clock is 3*1000/60 = 50; after 60 presents it is exactly
    // 1000, and the 7 ms wait makes 1007.
    for (const Step& s : steps) {
        for (int i = 0; i < s.presents; ++i) KitPresent();
        KitWait(s.waitMs);
        EXPECT_EQ(KitNow(), s.expected);
    }
    EXPECT_EQ(KitFrameNumber(), 60);
    Start("");   // already started: nothing changes
    EXPECT_EQ(KitNow(), 1007);
}

TEST_F(HeadlessTest, ThousandsOfFramesStayExact) {
    Start("");
    for (int i = 0; i < 6000; ++i) KitPresent();
    // 6000 * 1000/60 is exactly 100000; any error piling up frame by frame would show here.
    EXPECT_EQ(KitNow(), 100000);
}

TEST_F(HeadlessTest, MaxFramesAndCloseEndTheRun) {
    Start("", "", 5);
    int frames = 0;
    while (KitPumpMessages() == 0) {
        KitPresent();
        ++frames;
        // Stops a runaway loop if the frame limit is ignored.
        ASSERT_LT(frames, 100);
    }
    EXPECT_EQ(frames, 5);
    KitEnd();
    // A close event at frame 2 ends the run after two presents.
    Start("2 close\n");
    frames = 0;
    while (KitPumpMessages() == 0) {
        KitPresent();
        ++frames;
        ASSERT_LT(frames, 100);
    }
    EXPECT_EQ(frames, 2);
}

TEST_F(HeadlessTest, WaitKeyRunsFramesUntilTheScriptPressesAKey) {
    Start("0 key down A\n10 key down Space\n");
    EXPECT_EQ(KitKeyDown(KitKey::Space), 0);
    const int key = KitWaitKey();   // A is already down at frame 0: not a new press
    EXPECT_EQ(key, KitKey::Space);
    EXPECT_EQ(KitFrameNumber(), 10);
    // Ten frames of 1000/60 ms are 166.67 ms, floored to 166.
    EXPECT_EQ(KitNow(), 166);
}

TEST_F(HeadlessTest, WaitKeyReturnsWhenTheWindowCloses) {
    Start("", "", 30);
    // With no key in the script, only the 30-frame limit ends the wait, and the result is 0.
    EXPECT_EQ(KitWaitKey(), 0);
    EXPECT_EQ(KitFrameNumber(), 30);
}

TEST_F(HeadlessTest, PadHatAndMouseFromTheScript) {
    // Every frame-1 event takes effect only after the first present.
    Start("1 pad down 1\n1 pad down 3\n1 hat 9000\n1 mouse move 320 240\n1 mouse down right\n2 pad up 1\n2 hat -1\n");
    EXPECT_EQ(KitPadButtons(1), 0);
    EXPECT_EQ(KitPadHat(1, 0), -1);
    EXPECT_EQ(KitAnyInput(), 0);
    KitPresent();
    // Script buttons 1 and 3 show up as bits 4 and 6.
    EXPECT_EQ(KitPadButtons(1), (1 << 4) | (1 << 6));
    EXPECT_EQ(KitPadHat(1, 0), 9000);
    EXPECT_EQ(KitMouseButtons(), kKitMouseRight);
    int x = 0, y = 0;
    KitMousePos(&x, &y);
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 240);
    // Mouse and pad input are down, but no key is.
    EXPECT_EQ(KitAnyInput(kKitCheckKeys), 0);
    EXPECT_EQ(KitAnyInput(kKitCheckPad), 1);
    KitPresent();
    EXPECT_EQ(KitPadButtons(1), 1 << 6);
    // Hat -1 gives back the value seen before any hat event.
    EXPECT_EQ(KitPadHat(1, 0), -1);
    EXPECT_EQ(KitPadButtons(2), 0);
}

TEST_F(HeadlessTest, PlayClockEventsFireInFileOrderPerPlay) {
    Start("play 100 key down Down\nplay 200 key up Down\nplay 50 key down Up\n");
    struct Step {
        int64_t clock;
        bool down, up;
    };
    const Step steps[] = {
        {0, false, false},   {99, false, false},  {100, true, false},
        {450, false, false},  // 200 fires; 50 belongs to the next play
        {-1, false, false},  {0, false, false},   {60, false, true},
    };
    // Events fire in file order, so 50 after 200 waits for the clock to start over; once it drops
    // to -1 and climbs again to 60, Up goes down.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.clock);
        KitScriptPlayClock(s.clock);
        EXPECT_EQ(KitKeyDown(KitKey::Down) != 0, s.down);
        EXPECT_EQ(KitKeyDown(KitKey::Up) != 0, s.up);
    }
}

TEST_F(HeadlessTest, ScriptedTextReachesTheActiveInput) {
    Start("1 text 曲名\n2 key down Enter\n");
    const int input = KitMakeTextInput(50, 0, 0, 0);
    KitActivateTextInput(input);
    KitPresent();
    EXPECT_EQ(KitGetInputText(input), "曲名");
    KitPresent();
    // The scripted Enter in frame 2 moves the input to state 1.
    EXPECT_EQ(KitTextInputState(input), 1);
}

TEST_F(HeadlessTest, MalformedScriptStopsTheRunWithCode2) {
    const std::string path = dir_ + "/bad.txt";
    std::ofstream(path) << "1 key down Enter\n2 key down Entr\n";
    KitOptions options;
    options.headless = true;
    options.inputScript = path;
    KitConfigure(options);
    // Runs in a child process; the message must name the line and the bad key.
    EXPECT_EXIT(KitInit(), ::testing::ExitedWithCode(2), "line 2.*Entr");
}

}  // namespace

namespace {

// The window path on SDL's offscreen video driver (no display needed); skipped where that driver
// cannot open a window.
TEST(WindowModeTest, OpensPresentsSwitchesModeAndCloses) {
    // Both drivers must be chosen before KitInit opens the window and the sound device.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::string dir = frame_test::MakeTempFolder("window");
    KitOptions options;
    options.captureDir = dir;
    options.captureFrames = "1";
    options.maxFrames = 3;
    KitConfigure(options);
    // Starts in mode 1, then switches to mode 0 after the first frame.
    ChangeWindowMode(1);
    KitSetWindowTitle("PlektoraVX");
    if (KitInit() != 0) {
        // Cleared before skipping, so later tests in this process do not inherit the driver.
        unsetenv("SDL_VIDEODRIVER");
        GTEST_SKIP() << "no offscreen video driver here";
    }
    int frames = 0;
    while (KitPumpMessages() == 0) {
        KitClearScreen();
        KitDrawBox(10, 10, 20, 20, KitColor(0, 255, 0), 1);
        KitPresent();
        if (frames == 0) ChangeWindowMode(0);
        ++frames;
        ASSERT_LT(frames, 10);
    }
    EXPECT_EQ(frames, 3);
    EXPECT_GE(KitNow(), 0);
    KitEnd();
    // Mode and options go back to their defaults, so later tests start as if this one had not run.
    ChangeWindowMode(0);
    KitConfigure(KitOptions());
    unsetenv("SDL_VIDEODRIVER");
    // The capture of frame 1, as captureFrames asked.
    SDL_Surface* shot = IMG_Load((dir + "/frame-000001.png").c_str());
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->w, 640);
    SDL_FreeSurface(shot);
    std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
