// Start-up and shutdown of the whole program, headless: an empty program folder still reaches
// the title, a closed window ends the run with exit code 0, and set.conf is rewritten at start.
#include <gtest/gtest.h>

#include "tests/screens/screen_harness.h"

namespace sh = screen_harness;

namespace {

TEST(Startup, EmptyFolderReachesTitleAndClosesCleanly) {
    // No conf files, no songs, no images: the game must still start and run its first screen.
    const std::string root = sh::MakeProgramFolder("startup-empty", {false, false});
    sh::RunOptions options;
    options.script = "# close the window once the title has been up for a while\n40 close\n";
    options.captureFrames = "30";
    const sh::RunResult run = sh::RunGameHeadless(root, options);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const sh::Picture frame = sh::LoadPicture(sh::CapturePath(run, 30));
    ASSERT_TRUE(frame.ok()) << "no capture at frame 30\n" << run.output;
    EXPECT_EQ(frame.width, 640);
    EXPECT_EQ(frame.height, 480);
    // set.conf is created with the default category and an empty name, without a final line end.
    EXPECT_EQ(sh::ReadText(root + "/conf/set.conf"), "NewVer=Fretmania VX\r\nName=");
}

TEST(Startup, MaxFramesEndsLikeAClosedWindow) {
    const std::string root = sh::MakeProgramFolder("startup-maxframes");
    sh::RunOptions options;
    options.maxFrames = 20;
    const sh::RunResult run = sh::RunGameHeadless(root, options);
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

TEST(Startup, TitleWithContentIsNotBlank) {
    const std::string root = sh::MakeProgramFolder("startup-title");
    sh::RunOptions options;
    options.script = "60 close\n";
    options.captureFrames = "50";
    const sh::RunResult run = sh::RunGameHeadless(root, options);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const sh::Picture frame = sh::LoadPicture(sh::CapturePath(run, 50));
    ASSERT_TRUE(frame.ok()) << run.output;
    int lit = 0;
    for (const uint32_t p : frame.pixels) lit += p != 0 ? 1 : 0;
    EXPECT_GT(lit, 640 * 480 / 10) << "the title frame is almost black";
}

TEST(Startup, BadScriptLineIsReported) {
    const std::string root = sh::MakeProgramFolder("startup-badscript", {false, false});
    sh::RunOptions options;
    options.script = "5 key down NoSuchKey\n";
    const sh::RunResult run = sh::RunGameHeadless(root, options);
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_NE(run.output.find("NoSuchKey"), std::string::npos) << run.output;
}

}  // namespace
