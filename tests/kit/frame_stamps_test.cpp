// Stamped input in the headless kit: every change reaches KitTakeInputChanges in order with its
// stamp, a "play MS" line stamped exactly MS on the play clock it fired on, a frame line with the
// clock of its frame, and a press and release within one frame both kept.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "kit/input_stamps.h"
#include "tests/kit/frame_test_util.h"

namespace {

class StampTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = frame_test::MakeTempFolder("stamps"); }
    void TearDown() override {
        KitEnd();
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    void Start(const std::string& script) {
        KitOptions options;
        options.headless = true;
        options.inputScript = dir_ + "/script.txt";
        std::ofstream out(options.inputScript);
        out << script;
        out.close();
        if (!out) throw std::runtime_error("cannot write " + options.inputScript);
        KitConfigure(options);
        ASSERT_EQ(KitInit(), 0);
    }
    std::string dir_;
};

std::vector<KitInputChange> Take() {
    std::vector<KitInputChange> changes;
    KitTakeInputChanges(changes);
    return changes;
}

TEST_F(StampTest, PlayLinesAreStampedAtTheirOwnPlayClockEvenWithinOneFrame) {
    // The play clock below starts at KitNow 1000; frames move it by 1000/60 ms.
    Start("play 10.5 key down X\nplay 12.25 key up X\nplay 40 pad down 2\nplay 41 hat 9000\n");
    KitWait(1000);
    const int32_t clockStart = KitNow();
    ASSERT_EQ(clockStart, 1000);
    Take();
    std::vector<KitInputChange> all;
    for (int frame = 0; frame < 4; ++frame) {
        const int32_t now = KitNow();
        const int32_t clock = now - clockStart;
        KitScriptPlayClock(clock);
        for (const KitInputChange& c : Take()) {
            // Delivered with the frame in which it falls: no later than this frame's clock.
            EXPECT_LE(c.stampMs - clockStart, clock);
            EXPECT_GT(c.stampMs - clockStart, clock - 1000.0 / 60.0 - 1);
            all.push_back(c);
        }
        KitPresent();
    }
    KitScriptPlayClock(-1);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].kind, kKitKeyChange);
    EXPECT_EQ(all[0].code, 0x2D);   // X
    EXPECT_EQ(all[0].value, 1);
    EXPECT_DOUBLE_EQ(all[0].stampMs - clockStart, 10.5);
    EXPECT_EQ(all[1].value, 0);
    EXPECT_DOUBLE_EQ(all[1].stampMs - clockStart, 12.25);
    EXPECT_EQ(all[2].kind, kKitPadButtonsChange);
    EXPECT_EQ(all[2].value, 1 << 5);
    EXPECT_DOUBLE_EQ(all[2].stampMs - clockStart, 40.0);
    EXPECT_EQ(all[3].kind, kKitPadHatChange);
    EXPECT_EQ(all[3].value, 9000);
    EXPECT_DOUBLE_EQ(all[3].stampMs - clockStart, 41.0);
    // The press and release inside one frame left the live state released.
    EXPECT_EQ(KitKeyDown(0x2D), 0);
}

TEST_F(StampTest, FrameLinesCarryTheirFramesClockAndOnlyRealChangesCount) {
    Start("2 key down Enter\n2 key down Enter\n3 pad down 1\n3 pad down 1\n5 key up Enter\n");
    Take();
    std::vector<KitInputChange> all;
    std::vector<int32_t> frameNow;
    for (int frame = 0; frame < 6; ++frame) {
        KitPumpMessages();
        for (const KitInputChange& c : Take()) {
            all.push_back(c);
            frameNow.push_back(KitNow());
        }
        KitPresent();
    }
    ASSERT_EQ(all.size(), 3u);   // the repeated lines change nothing
    EXPECT_EQ(all[0].kind, kKitKeyChange);
    EXPECT_EQ(all[0].code, KitKey::Enter);
    EXPECT_EQ(all[1].kind, kKitPadButtonsChange);
    EXPECT_EQ(all[1].value, 1 << 4);
    EXPECT_EQ(all[2].value, 0);
    for (size_t i = 0; i < all.size(); ++i) EXPECT_DOUBLE_EQ(all[i].stampMs, frameNow[i]) << i;
    EXPECT_EQ(frameNow[0], 2 * 1000 / 60);
    EXPECT_EQ(frameNow[2], 5 * 1000 / 60);
}

}  // namespace
