// The controller in the menus without a window: the bindings as stand-ins for the menu keys, the
// names the KEYS page shows, the title's mouse and Esc, the pause menu and the classic select's
// neck-button taps.
#include <gtest/gtest.h>

#include "classic/classic_select_rules.h"
#include "kit/kit.h"
#include "menus/menu_aliases.h"
#include "menus/option_rules.h"
#include "menus/title_rules.h"
#include "screens/pause_overlay.h"

namespace {

TEST(BindingNames, KeysButtonsSticksAndHatsByName) {
    struct Case {
        ButtonBinding binding;
        const char* name;
    };
    // Keyboard indexes from the key table: 71 H, 8 Space, 3 Left Shift, 27 Semicolon; joypad masks
    // with button N at bit 3 + N; hat angles in hundredths of a degree clockwise from up.
    const Case cases[] = {
        {{71, 2}, "H"},
        {{8, 2}, "Space"},
        {{3, 2}, "Left Shift"},
        {{71, 7}, "H"},                      // any other kind is the keyboard
        {{100, 2}, "Key 100"},
        {{1 << 6, 1}, "Joypad button 3"},
        {{1 << 4, 1}, "Joypad button 1"},
        {{(1 << 4) | (1 << 5), 1}, "Joypad button 1 + Joypad button 2"},
        {{8, 1}, "Stick ↑"},
        {{1, 1}, "Stick ↓"},
        {{0, 1}, "Joypad (none)"},
        {{0, 0}, "Hat ↑"},
        {{9000, 0}, "Hat →"},
        {{18000, 0}, "Hat ↓"},
        {{27000, 0}, "Hat ←"},
        {{4500, 0}, "Hat ↑→"},
        {{1000, 0}, "Hat 10°"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BindingNameText(c.binding), c.name) << c.binding.value << " kind " << c.binding.kind;
    }
    // The stored text keeps its own form.
    EXPECT_EQ(BindingValueText({71, 2}), "712");
}

TEST(MenuKeyAliases, EachFunctionStandsInForItsKeyAsBound) {
    Bindings b{};
    b[kFuncStart] = {1 << 11, 1};   // joypad button 8
    b[kFuncSelect] = {86, 2};       // W
    b[kFuncR] = {0, 0};             // hat up
    b[kFuncG] = {18000, 0};         // hat down
    b[kFuncPickUp] = {87, 2};       // X
    b[kFuncPickDown] = {150, 2};    // outside the key table: no stand-in
    const std::vector<KitKeyAlias> aliases = MenuKeyAliases(b);
    struct Want {
        int scanCode, kind, value, group;
    };
    const Want want[] = {
        {KitKey::Enter, 1, 1 << 11, kKitAliasConfirm},
        {KitKey::Esc, 2, 0x11, kKitAliasConfirm},   // W's scan code
        {KitKey::Up, 0, 0, kKitAliasCursor},
        {KitKey::Down, 0, 18000, kKitAliasCursor},
        {KitKey::Left, 2, 0x2D, kKitAliasValue},    // X's scan code
    };
    ASSERT_EQ(aliases.size(), std::size(want));
    for (size_t i = 0; i < aliases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(aliases[i].scanCode, want[i].scanCode);
        EXPECT_EQ(aliases[i].sourceKind, want[i].kind);
        EXPECT_EQ(aliases[i].sourceValue, want[i].value);
        EXPECT_EQ(aliases[i].group, want[i].group);
    }
}

TEST(TitleMouse, EntryUnderThePointer) {
    // Entry k is drawn 200x39 at (420, 212 + 38 k); where two overlap by a row the lower one is on top.
    const struct {
        int x, y, entry;
    } cases[] = {{420, 250, 1}, {619, 250, 1}, {620, 250, 0}, {419, 260, 0}, {500, 287, 1}, {500, 288, 2},
                 {500, 402, 5}, {500, 440, 5}, {500, 441, 0}, {500, 249, 0}};
    for (const auto& c : cases) EXPECT_EQ(TitleEntryAt(c.x, c.y), c.entry) << c.x << "," << c.y;
}

TEST(TitleEscape, FirstPressGoesToExitSecondChoosesIt) {
    for (int selection = 1; selection <= 4; ++selection) {
        const TitleEscape step = TitleEscapePressed(selection);
        EXPECT_EQ(step.selection, 5);
        EXPECT_FALSE(step.choose);
    }
    const TitleEscape again = TitleEscapePressed(5);
    EXPECT_EQ(again.selection, 5);
    EXPECT_TRUE(again.choose);
}

TEST(PauseMenu, CursorWrapsAndStartOpensOnItsPressOnly) {
    EXPECT_EQ(PauseCursorStep(0, true, false), 2);
    EXPECT_EQ(PauseCursorStep(2, false, true), 0);
    EXPECT_EQ(PauseCursorStep(1, false, false), 1);
    EXPECT_EQ(PauseChoiceOf(0), PauseChoice::kContinue);
    EXPECT_EQ(PauseChoiceOf(1), PauseChoice::kRetry);
    EXPECT_EQ(PauseChoiceOf(2), PauseChoice::kQuit);
    PauseRequest held{true};   // START held when play began
    EXPECT_FALSE(PausePressed(held, true));
    EXPECT_FALSE(PausePressed(held, false));
    EXPECT_TRUE(PausePressed(held, true));
    EXPECT_FALSE(PausePressed(held, true));
}

TEST(ClassicNeckTap, TapMovesTheCursorPickWithTheButtonDoesNot) {
    struct Frame {
        bool r, g, pick;
        int step;
    };
    // R tapped alone: up on release. G held with a pick stroke: no move on release (it changed the
    // difficulty). G tapped: down. Both held, one let go after a pick: nothing until both are free.
    const Frame frames[] = {
        {true, false, false, 0}, {true, false, false, 0}, {false, false, false, -1},
        {false, true, false, 0}, {false, true, true, 0},  {false, true, false, 0}, {false, false, false, 0},
        {false, true, false, 0}, {false, false, false, 1},
        {true, true, true, 0},   {true, false, false, 0}, {false, false, false, 0},
    };
    ClassicNeckTap tap;
    int i = 0;
    for (const Frame& f : frames) EXPECT_EQ(ClassicNeckTapStep(tap, f.r, f.g, f.pick), f.step) << "frame " << i++;
    ClassicNeckTap entered{true, false, true};   // R held on entry: its release is no tap
    EXPECT_EQ(ClassicNeckTapStep(entered, false, false, false), 0);
}

}  // namespace
