// The title menu's wrapping selection and the hidden player-mode switch.
#include <gtest/gtest.h>

#include <string>

#include "menus/title_rules.h"

namespace {

TEST(TitleMenu, SelectionWrapsBothWays) {
    EXPECT_EQ(TitleSelectionDown(5), 1);
    EXPECT_EQ(TitleSelectionDown(1), 2);
    EXPECT_EQ(TitleSelectionUp(1), 5);
    EXPECT_EQ(TitleSelectionUp(3), 2);
}

struct Frame {
    bool p, two, one;
};

int RunFrames(PlayerModeSwitch& state, int mode, std::initializer_list<Frame> frames, std::string& text) {
    for (const Frame& f : frames) mode = UpdatePlayerModeSwitch(state, mode, f.p, f.two, f.one, text);
    return mode;
}

TEST(TitleMenu, PlayerModeNeedsTwoThenPAndOneThenP) {
    PlayerModeSwitch state;
    std::string text;
    EXPECT_EQ(RunFrames(state, 0, {{true, false, false}, {true, false, false}}, text), 0);   // P alone
    EXPECT_EQ(text, "");
    EXPECT_EQ(RunFrames(state, 0, {{false, true, false}, {true, true, false}}, text), 2);    // 2 held, then P
    EXPECT_EQ(text, "1P2PMODE");
    EXPECT_EQ(RunFrames(state, 2, {{true, true, false}}, text), 2);                          // 2 + P again: no change
    EXPECT_EQ(RunFrames(state, 2, {{false, false, true}, {true, false, false}}, text), 0);   // 1 held, then P
    EXPECT_EQ(text, "1PMODE");
}

}  // namespace
