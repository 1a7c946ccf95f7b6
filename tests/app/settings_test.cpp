// conf/seq.conf, conf/key.conf and conf/set.conf: the reading rules players' files rely on.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>

#include "kit/files.h"
#include "kit/text_encoding.h"
#include "tests/data/temp_folder.h"
#include "menus/settings.h"

namespace {

TEST(SettingsText, EmptyTextGivesDefaults) {
    const Settings s = ParseSettingsText("");
    EXPECT_EQ(s.SPEED, 10);
    EXPECT_EQ(s.MSPEED, 100);
    EXPECT_EQ(s.TIMING, 10);
    EXPECT_EQ(s.SYNCHRO_INTERVAL, 30);
    EXPECT_EQ(s.OVER_THEORETICAL_SEC, 20);
    EXPECT_EQ(s.FULLSCREEN, 0);
    EXPECT_EQ(s.JUDGE_AT_PRESS, 1);   // a file written before the added keys judges at the press
    EXPECT_EQ(s.TIMING_DISPLAY, 0);
    EXPECT_EQ(s, Settings{});
}

// The added keys read and write like the others: a file with them read by an older reader loses
// nothing else, and this reader takes their values or the defaults.
TEST(SettingsText, AddedKeysReadAndDefault) {
    EXPECT_EQ(ParseSettingsText("JUDGE_AT_PRESS=0\r\nTIMING_DISPLAY=2\r\n").JUDGE_AT_PRESS, 0);
    EXPECT_EQ(ParseSettingsText("JUDGE_AT_PRESS=0\r\nTIMING_DISPLAY=2\r\n").TIMING_DISPLAY, 2);
    EXPECT_EQ(ParseSettingsText("TIMING=22\r\n").JUDGE_AT_PRESS, 1);
}

struct LineCase {
    const char* text;
    int32_t Settings::*field;
    int32_t expected;
};

class SettingsLine : public testing::TestWithParam<LineCase> {};

TEST_P(SettingsLine, ReadsAsThePlayerFileMeans) {
    const LineCase& c = GetParam();
    EXPECT_EQ(ParseSettingsText(c.text).*(c.field), c.expected) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsLine,
    testing::Values(LineCase{"SPEED=3\r\n", &Settings::SPEED, 15},        // file holds tenths / 5
                    LineCase{"SPEED=41\r\n", &Settings::SPEED, 205},      // no label, but kept
                    LineCase{"TIMING=\r\n", &Settings::TIMING, 0},        // seen with no digits: 0, not the default
                    LineCase{"TIMING=12ms\r\n", &Settings::TIMING, 12},
                    LineCase{"TIMING=-5\r\n", &Settings::TIMING, 0},
                    LineCase{"timing=5\r\n", &Settings::TIMING, 10},      // keys are case-sensitive
                    LineCase{"TIMING = 5\r\n", &Settings::TIMING, 10},    // no trimming around "="
                    LineCase{"TIMING=5\r\nTIMING=7\r\n", &Settings::TIMING, 7},
                    LineCase{"AVDELAY=40\n", &Settings::AVDELAY, 40},     // a bare LF ends a line too
                    LineCase{"MSPEED=150", &Settings::MSPEED, 150},       // last line without a line end
                    LineCase{"DMY=7\r\nRISKY=3\r\n", &Settings::RISKY, 3},
                    LineCase{"DELAY_PERFECT=1\r\n", &Settings::DELAY_PERFECT, 1},
                    LineCase{"AUTO=99999999999\r\n", &Settings::AUTO, static_cast<int32_t>(99999999999ull & 0xFFFFFFFFu)}));

TEST(SettingsText, DmyLineChangesNothing) { EXPECT_EQ(ParseSettingsText("DMY=7\r\n"), Settings{}); }

TEST(SettingsText, WrittenFileReadsBackForEveryOptionValue) {
    // Every value the option screen can set survives a save and a load.
    Settings s;
    s.SPEED = 200;
    s.HIDSUD = 4;
    s.DARK = 2;
    s.REVERSE = 1;
    s.POSITION = 3;
    s.COMBO = 1;
    s.SHUTTER = 10;
    s.RISKY = 9;
    s.RANDOM = 4;
    s.LEFT = 1;
    s.AUTO = 4;
    s.JUDGE = 99;
    s.INSHUTTER = 99;
    s.OUTSHUTTER = 98;
    s.MSPEED = 1;
    s.PLAYMODE = 4;
    s.MOVIE = 2;
    s.STAGEFAILED = 1;
    s.FULLSCREEN = 1;
    s.TIMING = 999;
    s.AVDELAY = 998;
    s.SYNCHRONISM = 1;
    s.SYNCHRO_INTERVAL = 99;
    s.WAILING_EFFECT = 1;
    s.OVER_THEORETICAL_SEC = 49;
    s.EARLY_PERFECT = 1;
    s.DELAY_PERFECT = 1;
    s.DELAY_WAINOTE_PERFECT = 1;
    s.JUDGE_AT_PRESS = 0;
    s.TIMING_DISPLAY = 2;
    const std::string text = FormatSettingsText(s);
    EXPECT_EQ(ParseSettingsText(text), s);
    EXPECT_EQ(text.rfind("SPEED=40\r\nHIDSUD=4\r\n", 0), 0u);
    int lines = 0;
    for (const char c : text) lines += c == '\n' ? 1 : 0;
    EXPECT_EQ(lines, 30);   // the 28 keys and the two added ones at the end
    EXPECT_NE(text.find("DELAY_WAINOTE_PERFECT=1\r\nJUDGE_AT_PRESS=0\r\nTIMING_DISPLAY=2\r\n"), std::string::npos);
    EXPECT_EQ(text.find("DMY"), std::string::npos);
    for (int speed = 5; speed <= 100; speed += 5) {
        Settings t;
        t.SPEED = speed;
        EXPECT_EQ(ParseSettingsText(FormatSettingsText(t)).SPEED, speed);
    }
}

// Random bytes name no key at the start of a line, so every setting keeps its default, the set
// file has neither text, and junk without digits or line ends binds nothing.
TEST(SettingsText, GarbageKeepsTheDefaults) {
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        std::string junk(static_cast<size_t>(rng() % 4000), '\0');
        for (char& c : junk) c = static_cast<char>(rng());
        EXPECT_EQ(ParseSettingsText(junk), Settings{}) << "round " << round;
        const SetFile set = ParseSetFileText(&junk);
        EXPECT_EQ(set.newVer, "") << "round " << round;
        EXPECT_EQ(set.name, "") << "round " << round;
        std::string oneLine = junk.substr(0, 200);   // one piece: the reader cuts lines at 255 bytes
        for (char& c : oneLine)
            if ((c >= '0' && c <= '9') || c == '\n') c = 'x';
        for (const ButtonBinding& b : ParseBindingsText(oneLine)) {
            EXPECT_EQ(b.value, 0) << "round " << round;
            EXPECT_EQ(b.kind, 0) << "round " << round;
        }
    }
}

// Endless digits: the line reader hands over 255 bytes, so "SPEED=" keeps 249 nines, which wrap
// around 32 bits like any number; the file holds SPEED / 5. The rest of the digits are lines
// without "=".
TEST(SettingsText, EndlessDigitsWrapAtTheLineLimit) {
    uint32_t nines = 0;
    for (int i = 0; i < 249; ++i) nines = nines * 10u + 9u;
    Settings expected;
    expected.SPEED = static_cast<int32_t>(nines * 5u);
    EXPECT_EQ(ParseSettingsText("SPEED=" + std::string(100000, '9') + "\r\n"), expected);
}

TEST(BindingsText, ValuesThenKinds) {
    // R on the joypad button with mask bit 4; B on the keyboard's A key; a missing line is empty.
    const Bindings b = ParseBindingsText("16\r\n0\r\n64\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n1\r\n0\r\n2\r\n");
    EXPECT_EQ(b[kFuncR].value, 16);
    EXPECT_EQ(b[kFuncR].kind, 1);
    EXPECT_EQ(b[kFuncB].value, 64);
    EXPECT_EQ(b[kFuncB].kind, 2);
    EXPECT_EQ(b[kFuncY].kind, 0);  // beyond the end of the file: unchanged
    EXPECT_EQ(KeyboardKeyTable[b[kFuncB].value].scanCode, 0x1E);
    EXPECT_STREQ(KeyboardKeyTable[7].name, "Esc");
}

TEST(BindingsText, KindIsTheLineLastCharacter) {
    std::string text;
    for (int i = 0; i < 10; ++i) text += "5\r\n";
    text += "kind 1\r\nx\r\n";
    const Bindings b = ParseBindingsText(text);
    EXPECT_EQ(b[0].kind, 1);
    EXPECT_EQ(b[1].kind, 2);  // no digit: the keyboard
    EXPECT_EQ(ParseBindingsText(FormatBindingsText(b))[0].kind, 1);
}

TEST(BindingsText, MissingFileLeavesEverythingAtZero) {
    for (const ButtonBinding& binding : ParseBindingsText("")) {
        EXPECT_EQ(binding.value, 0);
        EXPECT_EQ(binding.kind, 0);
    }
}

TEST(FunctionDown, EachKindTestsItsInput) {
    uint8_t keys[256] = {};
    keys[0x1E] = 1;  // A
    LiveInput input;
    input.hatAngle = 9000;
    input.padButtons = 0b10010;
    input.keysDown = keys;
    EXPECT_TRUE(IsFunctionDownIn({9000, 0}, input));
    EXPECT_FALSE(IsFunctionDownIn({0, 0}, input));    // hat must match exactly
    EXPECT_TRUE(IsFunctionDownIn({16, 1}, input));
    EXPECT_FALSE(IsFunctionDownIn({32, 1}, input));
    EXPECT_TRUE(IsFunctionDownIn({64, 2}, input));
    EXPECT_TRUE(IsFunctionDownIn({64, 7}, input));    // any other kind is the keyboard
    EXPECT_FALSE(IsFunctionDownIn({65, 2}, input));
    EXPECT_FALSE(IsFunctionDownIn({1000, 2}, input)); // out of the table: never down
    input.hatAngle = -1;
    EXPECT_FALSE(IsFunctionDownIn({0, 0}, input));
}

TEST(SetFileText, ReadsAndNormalises) {
    const std::string sjisName = Utf8ToCp932("たろう");
    const std::string text = "Junk\r\nNewVer=" + Utf8ToCp932("新曲") + "\r\nName=ABCDEFGHIJ\r\n";
    const SetFile set = ParseSetFileText(&text);
    EXPECT_EQ(set.newVer, "新曲");
    EXPECT_EQ(set.name, "ABCDEFGH");
    EXPECT_EQ(FormatSetFileText(set), "NewVer=" + Utf8ToCp932("新曲") + "\r\nName=ABCDEFGH");
    // A name is cut at 8 Shift_JIS bytes, never inside a character.
    const std::string longName = "Name=" + Utf8ToCp932("あいうえおか") + "\r\n";
    EXPECT_EQ(ParseSetFileText(&longName).name, "あいうえ");
    const std::string oddName = "Name=A" + Utf8ToCp932("あいうえ") + "\r\n";
    EXPECT_EQ(ParseSetFileText(&oddName).name, "Aあいう");
    EXPECT_EQ(ParseSetFileText(nullptr).newVer, "Fretmania VX");
    const std::string empty;
    EXPECT_EQ(ParseSetFileText(&empty).newVer, "");
}

class SettingsFiles : public testing::Test {
protected:
    void SetUp() override {
        dir_ = MakeTestTempFolder("plektora-settings");
        ASSERT_EQ(getcwd(old_, sizeof old_), old_);
        ASSERT_EQ(chdir(dir_.c_str()), 0);
    }
    void TearDown() override {
        ASSERT_EQ(chdir(old_), 0);
        std::system(("rm -rf " + dir_).c_str());
    }
    std::string dir_;
    char old_[4096] = {};
};

TEST_F(SettingsFiles, MissingConfFolderWritesNothingAndKeepsValues) {
    Settings s;
    s.TIMING = 55;
    EXPECT_FALSE(SaveSettings(s));
    bool opened = true;
    EXPECT_EQ(LoadSettings(&opened), Settings{});
    EXPECT_FALSE(opened);
    const SetFile set = LoadSetFile();
    EXPECT_EQ(set.newVer, "Fretmania VX");
}

TEST_F(SettingsFiles, SaveReplacesTheFileWhole) {
    ASSERT_TRUE(MakeFolders("conf"));
    Settings s;
    s.SPEED = 35;
    s.LEFT = 1;
    ASSERT_TRUE(SaveSettings(s));
    Bindings b{};
    b[kFuncWailing] = {79, 2};
    ASSERT_TRUE(SaveBindings(b));
    bool opened = false;
    EXPECT_EQ(LoadSettings(&opened), s);
    EXPECT_TRUE(opened);
    EXPECT_EQ(LoadBindings()[kFuncWailing].value, 79);
    EXPECT_FALSE(PathExists("conf/seq.conf.tmp"));
    // set.conf is rewritten in normal form at every start, without a final line end.
    ASSERT_TRUE(WriteFileAtomic("conf/set.conf", "Name=PLAYER1\r\nNewVer=X\r\n"));
    LoadSetFile();
    EXPECT_EQ(*ReadWholeFile("conf/set.conf"), "NewVer=X\r\nName=PLAYER1");
}

TEST(SettingsText, GarbageGivesValuesThatSurviveASave) {
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        std::string junk(static_cast<size_t>(rng() % 4000), '\0');
        for (char& c : junk) c = static_cast<char>(rng());
        if (round % 3 == 0) junk = "SPEED=" + std::string(100000, '9') + junk;  // endless digits
        if (round % 5 == 0) junk += "\r\nTIMING=77\r\n";                    // a good line after the junk
        SCOPED_TRACE(round);
        // Whatever the reader stored is what a save writes and the next start reads again (the
        // reader has no sign, so only values from 0 up; SPEED is saved in fifths).
        const Settings s = ParseSettingsText(junk);
        const Settings again = ParseSettingsText(FormatSettingsText(s));
        for (int slot = 1; slot < kSettingSlotCount; ++slot) {
            const int32_t* value = SettingBySlot(s, slot);
            if (value != nullptr && *value >= 0) {
                EXPECT_EQ(*SettingBySlot(again, slot), *value) << kSettingSlotNames[slot];
            }
        }
        if (s.SPEED >= 0) {
            EXPECT_EQ(again.SPEED, s.SPEED / 5 * 5);
        }
        if (round % 5 == 0) {
            EXPECT_EQ(s.TIMING, 77);
        }
        const Bindings b = ParseBindingsText(junk);
        for (const ButtonBinding& binding : b) EXPECT_TRUE(binding.kind >= 0 && binding.kind <= 9);
        const SetFile set = ParseSetFileText(&junk);
        EXPECT_LE(Utf8ToCp932(set.name).size(), 8u);
    }
}

}  // namespace
