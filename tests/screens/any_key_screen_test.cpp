// "Please Hit Any Key" after a data error, through the headless game: a key, a joypad button or the
// hat moved from its centre answers it (a START bound to the hat included); a hat that was already
// held, or turns from one direction to another, does not.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/screens/screen_harness.h"

namespace sh = screen_harness;

namespace {

// The message is up well before this frame (the test checks the frame before it).
constexpr int kAnswerFrame = 60;
constexpr int kLateFrame = kAnswerFrame + 60;

int CountRed(const sh::Picture& p) {
    int n = 0;
    for (int y = 100; y < 130; ++y)
        for (int x = 180; x < 450; ++x) {
            const uint32_t c = p.at(x, y);
            n += ((c >> 16) & 0xFF) > 200 && ((c >> 8) & 0xFF) < 50 ? 1 : 0;
        }
    return n;
}

}  // namespace

TEST(AnyKey, AKeyAButtonOrTheHatLeavingItsCentreAnswersTheMessage) {
    const std::string root = sh::MakeProgramFolder("any-key", {false, true});
    // A chart the song names but does not have: the play screen reports it and waits for a key.
    ASSERT_EQ(std::system(("mkdir -p '" + root + "/data/Cat/Bad'").c_str()), 0);
    sh::WriteText(root + "/data/Cat/Bad/conf.txt", "NovG5=1.00\r\n");

    struct Case {
        const char* name;
        std::string script;
        bool answered;
    };
    const std::string at = std::to_string(kAnswerFrame);
    const Case cases[] = {
        {"key", at + " key down A\n", true},
        {"button", at + " pad down 3\n", true},
        {"hat up", at + " hat 0\n", true},
        {"hat down-left", at + " hat 22500\n", true},
        {"hat held from the start, turned", "1 hat 0\n" + at + " hat 9000\n", false},
        {"hat held from the start, centred", "1 hat 0\n" + at + " hat -1\n", false},
        {"hat held from the start, centred, moved", "1 hat 0\n30 hat -1\n" + at + " hat 18000\n", true},
        {"nothing", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sh::RunOptions options;
        options.script = c.script;
        options.extraArgs = {"--play", "Cat/Bad", "--chart", "NovG5"};
        options.captureFrames = std::to_string(kAnswerFrame - 1) + "," + std::to_string(kLateFrame);
        options.maxFrames = kLateFrame + 10;
        ASSERT_EQ(std::system(("rm -rf '" + root + "/captures'").c_str()), 0);
        const sh::RunResult run = sh::RunGameHeadless(root, options);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const sh::Picture waiting = sh::LoadPicture(sh::CapturePath(run, kAnswerFrame - 1));
        ASSERT_TRUE(waiting.ok());
        EXPECT_GT(CountRed(waiting), 30) << "no \"Please Hit Any Key\" before the answer";
        // Answered, the play screen returns and the direct start ends the program: no later frame.
        EXPECT_EQ(sh::Exists(sh::CapturePath(run, kLateFrame)), !c.answered) << run.output;
    }
}
