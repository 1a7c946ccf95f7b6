// The keyboard map against the bindable key table, the input script grammar and the capture list.
#include <gtest/gtest.h>

#include <set>

#include "kit/frame_internal.h"
#include "menus/settings.h"

namespace {

std::string WithoutSpaces(const std::string& s) {
    std::string out;
    for (const char c : s)
        if (c != ' ') out += c;
    return out;
}

// Each table entry must survive three round trips: its name with spaces removed gives back its
// scan code, its scan code maps to a nonzero SDL code, and that SDL code maps back to the same
// scan code. The set catches two entries that land on one SDL code. The final size check then
// needs exactly kKeyboardKeyCount distinct SDL codes.
TEST(KeyMap, EveryTableKeyHasANameAndItsOwnKey) {
    std::set<int> sdlCodes;
    for (const KeyboardKey& key : KeyboardKeyTable) {
        SCOPED_TRACE(key.name);
        EXPECT_EQ(KitScanCodeByName(WithoutSpaces(key.name)), key.scanCode);
        const int sdl = kitf::SdlFromScanCode(key.scanCode);
        // ASSERT ends the whole test, not just this entry, because the zero SDL code could not be
        // checked any further.
        ASSERT_NE(sdl, 0) << "no keyboard key gives this scan code";
        EXPECT_EQ(kitf::ScanCodeFromSdl(sdl), key.scanCode);
        EXPECT_TRUE(sdlCodes.insert(sdl).second) << "two table keys share a keyboard key";
    }
    EXPECT_EQ(sdlCodes.size(), size_t(kKeyboardKeyCount));
}

// Lookup ignores case ("pageup") and takes the spaced form ("Left Shift"), but a near miss
// ("Entr"), an empty name or a key outside the table ("F13") gives -1 rather than a guess.
TEST(KeyMap, NamesAreExactOrUnknown) {
    EXPECT_EQ(KitScanCodeByName("Enter"), 0x1C);
    EXPECT_EQ(KitScanCodeByName("Numpad*"), 0x37);
    EXPECT_EQ(KitScanCodeByName("Left Shift"), 0x2A);
    EXPECT_EQ(KitScanCodeByName("pageup"), 0xC9);
    EXPECT_EQ(KitScanCodeByName("Entr"), -1);
    EXPECT_EQ(KitScanCodeByName(""), -1);
    EXPECT_EQ(KitScanCodeByName("F13"), -1);
}

// One line of each action kind. A leading number puts an event on the frame count in at, while
// "play MS" puts it on the play clock in atMs. A "#" starts a comment on key lines, even after a
// CRLF ending, but a text line keeps it as text.
TEST(InputScript, ReadsEveryKindOfLine) {
    const kitf::ScriptParse parsed = kitf::ParseInputScript(
        "# a comment\n"
        "\n"
        "3 key down Enter\n"
        "4 key up LeftShift   # trailing comment\r\n"
        "5 pad down 1\n"
        "6 pad up 12\n"
        "7 hat 4500\n"
        "8 hat -1\n"
        "9 mouse move 320 -4\n"
        "10 mouse down left\n"
        "11 mouse up right\n"
        "12 text 曲名 # not a comment\n"
        "13 close\n"
        "play 938 key down Down\n"
        "play 0 text a b\n");
    ASSERT_EQ(parsed.error, "");
    // 15 lines give 13 events because the comment line and the blank line produce none.
    ASSERT_EQ(parsed.events.size(), 13u);
    using A = kitf::ScriptAction;
    struct Want {
        int64_t at;
        bool play;
        A action;
        int value;
    };
    // The value column holds the scan code for keys, the button number for pads, the angle or -1
    // for hats, 1 for the left mouse button and 2 for the right, and 0 for the other kinds.
    const Want want[] = {{3, false, A::KeyDown, 0x1C}, {4, false, A::KeyUp, 0x2A},   {5, false, A::PadDown, 1},
                         {6, false, A::PadUp, 12},      {7, false, A::Hat, 4500},     {8, false, A::Hat, -1},
                         {9, false, A::MouseMove, 0},   {10, false, A::MouseDown, 1}, {11, false, A::MouseUp, 2},
                         {12, false, A::Text, 0},       {13, false, A::Close, 0},     {938, true, A::KeyDown, 0xD0},
                         {0, true, A::Text, 0}};
    for (size_t i = 0; i < parsed.events.size(); ++i) {
        SCOPED_TRACE(i);
        const kitf::ScriptEvent& e = parsed.events[i];
        // Play-clock events keep their time in atMs rather than at, so the cast lets both kinds be
        // compared against one column.
        EXPECT_EQ(e.onPlayClock ? static_cast<int64_t>(e.atMs) : e.at, want[i].at);
        EXPECT_EQ(e.onPlayClock, want[i].play);
        EXPECT_EQ(e.action, want[i].action);
        EXPECT_EQ(e.value, want[i].value);
    }
    EXPECT_EQ(parsed.events[6].x, 320);
    EXPECT_EQ(parsed.events[6].y, -4);
    // Everything after "text " is kept, including the "#" and the words after it.
    EXPECT_EQ(parsed.events[9].text, "曲名 # not a comment");
    EXPECT_EQ(parsed.events[12].text, "a b");
}

TEST(InputScript, RejectsMalformedLinesNamingTheLine) {
    const char* bad[] = {
        "3 key down Entr",      "3 key press Enter", "x key down Enter", "-1 key down Enter", "3 pad down 0",
        "3 pad down two",       "3 hat 36000",       "3 mouse move 1",   "3 mouse down middle", "3 close now",
        "3 jump",               "3",                 "play key down A",  "play -5 key down A",  "3 key down",
        "play 12. key down A",  "play .5 key down A", "play 1.2.3 key down A", "play 1e3 key down A",
    };
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        const kitf::ScriptParse parsed = kitf::ParseInputScript(std::string("1 key down A\n") + line + "\n");
        EXPECT_NE(parsed.error.find("line 2"), std::string::npos) << parsed.error;
        EXPECT_TRUE(parsed.events.empty());
    }
}

// A plain list matches only the listed values, in any order. "every:N" matches each multiple of N,
// 0 included, so with N = 30 the value 60 matches and 31 does not.
TEST(CaptureList, ListsAndEveryN) {
    kitf::CaptureList list;
    ASSERT_TRUE(kitf::ParseCaptureList("40,12,90", list));
    EXPECT_TRUE(list.Contains(12));
    EXPECT_TRUE(list.Contains(90));
    EXPECT_FALSE(list.Contains(13));
    ASSERT_TRUE(kitf::ParseCaptureList("every:30", list));
    EXPECT_TRUE(list.Contains(0));
    EXPECT_TRUE(list.Contains(60));
    EXPECT_FALSE(list.Contains(31));
    // Rejected inputs are an empty string, a zero period, a non-numeric period, an empty item
    // between commas, letters and a negative value.
    for (const char* bad : {"", "every:0", "every:x", "1,,2", "a", "-3"}) EXPECT_FALSE(kitf::ParseCaptureList(bad, list)) << bad;
}

}  // namespace
