// The menu screens through the headless game: title, song select with its editor, option screen
// and skill summary, driven by scripted input and checked against captured frames and the files
// they write.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

#include "kit/kit.h"
#include "menus/menu_keys.h"
#include "menus/settings.h"
#include "tests/screens/screen_harness.h"

namespace sh = screen_harness;

namespace {

// A song folder written by the test: conf.txt levels and optional cache and record files.
struct SongFiles {
    std::string conf;                              // conf.txt text
    std::map<std::string, std::string> files;      // other files by name ("NovG5.info", "NovG.ski")
};

void WriteSong(const std::string& root, const std::string& category, const std::string& folder, const SongFiles& song) {
    const std::string dir = root + "/data/" + category + "/" + folder;
    std::system(("mkdir -p '" + dir + "'").c_str());
    sh::WriteText(dir + "/conf.txt", song.conf);
    for (const auto& [name, text] : song.files) sh::WriteText(dir + "/" + name, text);
}

std::string RecordFile(const char* rate) { return std::string("AchievementRate=") + rate + "\r\nFc=0\r\nClear=1\r\n"; }

// Number of pixels in a rectangle for which pred holds.
template <typename Pred>
int CountPixels(const sh::Picture& p, int x1, int y1, int x2, int y2, Pred pred) {
    int n = 0;
    for (int y = y1; y < y2; ++y) {
        for (int x = x1; x < x2; ++x) n += pred(p.at(x, y)) ? 1 : 0;
    }
    return n;
}

bool IsWhite(uint32_t c) { return c == 0xFFFFFF; }

int PlayedChart(const sh::RunResult& run, int* category = nullptr, int* song = nullptr) {
    std::smatch m;
    static const std::regex kLine("PlaySelection (\\d+) (\\d+) (\\d+)");
    if (!std::regex_search(run.output, m, kLine)) return -1;
    if (category != nullptr) *category = std::stoi(m[1]);
    if (song != nullptr) *song = std::stoi(m[2]);
    return std::stoi(m[3]);
}

// From the title (entry 1 selected) into the song select; the opening is over by frame 90. The
// title reads Enter after presenting, so a press there lasts two frames.
std::string IntoSongSelect() { return "5 key down Enter\n7 key up Enter\n"; }

// The first-time bindings of a laid-out program folder: ten keyboard keys, all different, none of
// them a key that some menu answers (a bound key is also read through its function by the menus).
TEST(DefaultBindings, ShareNoKeyWithAnyMenuAndArePlayable) {
    const std::string root = sh::MakeProgramFolder("menus-default-bindings", {false, false});
    const Bindings bindings = ParseBindingsText(sh::ReadText(root + "/conf/key.conf"));
    std::map<int, std::string> menuKeys;   // scan code -> menu
    auto add = [&menuKeys](const char* menu, const auto& names) {
        for (const char* name : names) {
            const int code = KitScanCodeByName(name);
            ASSERT_NE(code, -1) << menu << " key " << name;
            menuKeys[code] = menu;
        }
    };
    add("song select", kSongSelectKeys);
    add("title", kTitleKeys);
    add("option screen", kOptionScreenKeys);
    add("song information editor", kSongInfoEditorKeys);
    add("help overlay", kHelpOverlayKeys);
    // The play screen's own keys: Esc ends a play, Enter shortens the fades and opens the adjust
    // screen, Up / Down with Shift change the offset there.
    add("play screen", std::array<const char*, 6>{"Esc", "Enter", "Up", "Down", "LeftShift", "RightShift"});
    // Screens with keys of their own beyond those: the classic song select (G changes the
    // difficulty, R the part) and the delay calibration (F skips or leaves a phase).
    add("classic song select", std::array<const char*, 2>{"G", "R"});
    add("delay calibration", std::array<const char*, 4>{"F", "Left", "Right", "Enter"});
    std::map<int, int> used;   // scan code -> function
    for (int f = 0; f < kFunctionCount; ++f) {
        SCOPED_TRACE(kFunctionNames[f]);
        ASSERT_EQ(bindings[f].kind, 2) << "not a keyboard key";
        ASSERT_GE(bindings[f].value, 0);
        ASSERT_LT(bindings[f].value, kKeyboardKeyCount);
        const KeyboardKey& key = KeyboardKeyTable[bindings[f].value];
        EXPECT_EQ(menuKeys.count(key.scanCode), 0u) << key.name << " is also a key of the " << menuKeys[key.scanCode];
        EXPECT_TRUE(used.emplace(key.scanCode, f).second) << key.name << " is bound twice";
    }
}

TEST(TitleScreen, HeldDownWrapsFromExitToTheFirstEntry) {
    const std::string root = sh::MakeProgramFolder("menus-title-wrap");
    // Four steps from entry 1 reach the exit entry: Enter ends the program at once with code 0.
    sh::RunOptions exitRun;
    exitRun.script = "10 key down Down\n14 key up Down\n40 key down Enter\n";
    exitRun.maxFrames = 400;
    exitRun.captureFrames = "39,200";
    const sh::RunResult ended = sh::RunGameHeadless(root, exitRun);
    EXPECT_EQ(ended.exitCode, 0) << ended.output;
    EXPECT_TRUE(sh::Exists(sh::CapturePath(ended, 39)));
    EXPECT_FALSE(sh::Exists(sh::CapturePath(ended, 200))) << "the exit entry did not end the program";

    // Five steps wrap back to entry 1: Enter opens the song select instead.
    sh::RunOptions wrapRun;
    wrapRun.script = "10 key down Down\n15 key up Down\n40 key down Enter\n42 key up Enter\n";
    wrapRun.maxFrames = 200;
    wrapRun.captureFrames = "190";
    const sh::RunResult wrapped = sh::RunGameHeadless(sh::MakeProgramFolder("menus-title-wrap2"), wrapRun);
    EXPECT_EQ(wrapped.exitCode, 0) << wrapped.output;
    EXPECT_TRUE(sh::Exists(sh::CapturePath(wrapped, 190))) << "the program ended instead of opening the song select";
}

TEST(TitleScreen, TwoThenPShowsTheModeText) {
    const std::string root = sh::MakeProgramFolder("menus-title-mode");
    sh::RunOptions run;
    run.script = "10 key down P\n11 key up P\n20 key down 2\n22 key down P\n23 key up P\n23 key up 2\n60 close\n";
    run.captureFrames = "19,40";
    const sh::RunResult result = sh::RunGameHeadless(root, run);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const sh::Picture before = sh::LoadPicture(sh::CapturePath(result, 19));
    const sh::Picture after = sh::LoadPicture(sh::CapturePath(result, 40));
    ASSERT_TRUE(before.ok() && after.ok());
    // P alone changes nothing; 2 then P writes "1P2PMODE" in white at the top left.
    EXPECT_LT(CountPixels(before, 0, 0, 90, 16, IsWhite), 5);
    EXPECT_GT(CountPixels(after, 0, 0, 90, 16, IsWhite), 40);
}

TEST(SongSelect, EmptyLibraryShowsTheMessageAndGoesBack) {
    const std::string root = sh::MakeProgramFolder("menus-select-empty", {false, true});
    sh::RunOptions run;
    run.script = IntoSongSelect() + "40 key down Space\n41 key up Space\n120 close\n";
    run.captureFrames = "30,110";
    const sh::RunResult result = sh::RunGameHeadless(root, run);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const sh::Picture message = sh::LoadPicture(sh::CapturePath(result, 30));
    ASSERT_TRUE(message.ok());
    EXPECT_GT(CountPixels(message, 0, 0, 200, 30, IsWhite), 40) << "no message at the top left";
    EXPECT_EQ(PlayedChart(result), -1);
    EXPECT_TRUE(sh::Exists(sh::CapturePath(result, 110)));   // back on the title
}

// One song per case; the chart that Enter starts after the keys of the case.
TEST(SongSelect, ChartChoiceByTheControls) {
    struct Case {
        const char* name;
        const char* conf;
        const char* keys;     // lines after the song select opened
        int chart;
    };
    const Case cases[] = {
        {"plain", "NovG5=1.00\r\nRegG5=2.00\r\n", "", 9},
        {"bass-only", "NovB5=1.00\r\nExpB5=5.00\r\n", "", 10},
        {"nov-mst-b-twice", "NovG5=1.00\r\nMstG5=9.00\r\n", "120 key down B\n121 key up B\n130 key down B\n131 key up B\n", 9},
        {"nov-mst-b-once", "NovG5=1.00\r\nMstG5=9.00\r\n", "120 key down B\n121 key up B\n", 15},
        {"y-guitar-only", "NovG5=1.00\r\nRegG5=2.00\r\n", "120 key down Y\n121 key up Y\n", 9},
        {"y-both", "RegG5=2.00\r\nRegB5=2.50\r\n", "120 key down Y\n121 key up Y\n", 12},
    };
    for (const Case& c : cases) {
        const std::string root = sh::MakeProgramFolder(std::string("menus-chart-") + c.name, {false, true});
        WriteSong(root, "Cat", "Song", {c.conf, {}});
        sh::RunOptions run;
        run.script = IntoSongSelect() + c.keys + "150 key down Enter\n151 key up Enter\n";
        run.maxFrames = 300;
        const sh::RunResult result = sh::RunGameHeadless(root, run);
        EXPECT_EQ(PlayedChart(result), c.chart) << c.name << "\n" << result.output;
    }
}

TEST(SongSelect, PreferredGuitarChartComesBackOnTheNextSong) {
    // Library order walks categories backwards: "B" first (bass only), then "A" (guitar).
    const std::string root = sh::MakeProgramFolder("menus-chart-preferred", {false, true});
    WriteSong(root, "A", "Guitar", {"ExpG5=5.00\r\nExpB5=5.00\r\n", {}});
    WriteSong(root, "B", "BassOnly", {"NovB5=1.00\r\n", {}});
    sh::RunOptions run;
    // Novice guitar is preferred: the bass-only song shows Novice bass, the next song the nearest
    // guitar chart (Expert guitar), not the bass chart of the same difficulty.
    run.script = IntoSongSelect() + "120 key down Down\n121 key up Down\n160 key down Enter\n161 key up Enter\n";
    run.maxFrames = 300;
    const sh::RunResult result = sh::RunGameHeadless(root, run);
    int category = -1;
    EXPECT_EQ(PlayedChart(result, &category), 13) << result.output;
    EXPECT_EQ(category, 0);
}

TEST(SongSelect, OrderChangeGoesToTheFirstEntryByTitleBytes) {
    // Titles from the cache files; library order is "b title", "a title", "B title" (categories
    // backwards). By bytes: "B title" (category 0), "a title" (1), "b title" (2).
    const int expectedCategory[3] = {0, 1, 2};
    for (int downs = 0; downs < 3; ++downs) {
        const std::string root = sh::MakeProgramFolder("menus-select-order-" + std::to_string(downs), {false, true});
        WriteSong(root, "1", "s1", {"NovG5=1.00\r\n", {{"NovG5.info", "music = B title\r\n"}}});
        WriteSong(root, "2", "s2", {"NovG5=1.00\r\n", {{"NovG5.info", "music = a title\r\n"}}});
        WriteSong(root, "3", "s3", {"NovG5=1.00\r\n", {{"NovG5.info", "music = b title\r\n"}}});
        // Move away from the first entry, change the order (back to entry 0), then step down.
        std::string script = IntoSongSelect() + "120 key down Down\n121 key up Down\n140 key down Right\n141 key up Right\n";
        for (int i = 0; i < downs; ++i) {
            const int f = 170 + 20 * i;
            script += std::to_string(f) + " key down Down\n" + std::to_string(f + 1) + " key up Down\n";
        }
        sh::RunOptions run;
        run.script = script + "240 key down Enter\n241 key up Enter\n";
        run.maxFrames = 400;
        const sh::RunResult result = sh::RunGameHeadless(root, run);
        int category = -1;
        PlayedChart(result, &category);
        EXPECT_EQ(category, expectedCategory[downs]) << "entry " << downs << " of the byte order\n" << result.output;
    }
}

TEST(SongSelect, LongTitleScrollsAndStopsAtItsEnd) {
    const std::string root = sh::MakeProgramFolder("menus-select-marquee", {false, true});
    const std::string title = "A very long song title that will never fit into the row of the list";
    WriteSong(root, "Cat", "Song", {"NovG5=1.00\r\n", {{"NovG5.info", "music = " + title + "\r\n"}}});
    sh::RunOptions run;
    run.script = IntoSongSelect() + "900 close\n";
    run.captureFrames = "80,120,400,890";
    run.maxFrames = 1000;
    const sh::RunResult result = sh::RunGameHeadless(root, run);
    const sh::Picture still = sh::LoadPicture(sh::CapturePath(result, 80));
    const sh::Picture moving = sh::LoadPicture(sh::CapturePath(result, 120));
    const sh::Picture end1 = sh::LoadPicture(sh::CapturePath(result, 400));
    const sh::Picture end2 = sh::LoadPicture(sh::CapturePath(result, 890));
    ASSERT_TRUE(still.ok() && moving.ok() && end1.ok() && end2.ok()) << result.output;
    // The current row's text (405..640, 187..203) moves, then stands still with the end in view.
    auto rowDiffers = [](const sh::Picture& a, const sh::Picture& b) {
        int n = 0;
        for (int y = 187; y < 203; ++y) {
            for (int x = 405; x < 630; ++x) n += a.at(x, y) != b.at(x, y) ? 1 : 0;
        }
        return n;
    };
    EXPECT_GT(rowDiffers(still, moving), 50);
    EXPECT_EQ(rowDiffers(end1, end2), 0);
}

TEST(SongInfoEditor, DangerValueIsClampedAndTheCacheFileRewritten) {
    const std::string root = sh::MakeProgramFolder("menus-editor-radar", {false, true});
    WriteSong(root, "Cat", "Song", {"NovG5=1.00\r\n", {}});
    sh::RunOptions run;
    run.script = IntoSongSelect() +
                 "120 mouse move 30 5\n121 mouse down left\n123 mouse up left\n"
                 "130 mouse move 160 362\n131 mouse down left\n132 mouse up left\n"
                 "140 text 5000\n"
                 "150 mouse move 60 125\n151 mouse down left\n152 mouse up left\n"
                 "160 text _Edited\n"
                 "170 mouse down right\n200 mouse up right\n"
                 "230 mouse move 600 470\n280 close\n";
    run.captureFrames = "115,145,165,250,270";
    run.maxFrames = 400;
    const sh::RunResult result = sh::RunGameHeadless(root, run);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // The list shows the edited title at once. With one song the row above the current one shows
    // the same song, away from the pulsing highlight: its text changed and nothing else there.
    const sh::Picture before = sh::LoadPicture(sh::CapturePath(result, 115));
    const sh::Picture after = sh::LoadPicture(sh::CapturePath(result, 250));
    const sh::Picture later = sh::LoadPicture(sh::CapturePath(result, 270));
    ASSERT_TRUE(before.ok() && after.ok() && later.ok());
    auto rowAboveDiffers = [](const sh::Picture& a, const sh::Picture& b) {
        int n = 0;
        for (int y = 150; y < 175; ++y) {
            for (int x = 420; x < 630; ++x) n += a.at(x, y) != b.at(x, y) ? 1 : 0;
        }
        return n;
    };
    EXPECT_GT(rowAboveDiffers(before, after), 30);
    EXPECT_EQ(rowAboveDiffers(after, later), 0);
    const std::string info = sh::ReadText(root + "/data/Cat/Song/NovG5.info");
    EXPECT_NE(info.find("radar1 = 1000\r\n"), std::string::npos) << info;
    EXPECT_NE(info.find("music = Song_Edited\r\n"), std::string::npos) << info;
}

// Enter while a field is typed stores it like a click, and the field opens again for more typing.
TEST(SongInfoEditor, EnterInsideAFieldStoresItAndTypingGoesOn) {
    const std::string root = sh::MakeProgramFolder("menus-editor-enter", {false, true});
    WriteSong(root, "Cat", "Song", {"NovG5=1.00\r\n", {}});
    sh::RunOptions run;
    run.script = IntoSongSelect() +
                 "120 mouse move 30 5\n121 mouse down left\n123 mouse up left\n"
                 "150 mouse move 60 125\n151 mouse down left\n152 mouse up left\n"
                 "160 text _X\n170 key down Enter\n171 key up Enter\n180 text Y\n"
                 "190 mouse down right\n220 mouse up right\n"
                 "250 mouse move 600 470\n280 close\n";
    run.maxFrames = 400;
    const sh::RunResult result = sh::RunGameHeadless(root, run);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const std::string info = sh::ReadText(root + "/data/Cat/Song/NovG5.info");
    EXPECT_NE(info.find("music = Song_XY\r\n"), std::string::npos) << info;
}

// The help overlay returns to a song select that simply continues: the title marquee keeps its
// place and the radar does not grow again from nothing.
TEST(SongSelect, ReturnFromTheHelpOverlayContinuesMarqueeAndRadar) {
    const std::string root = sh::MakeProgramFolder("menus-select-help-return", {false, true});
    const std::string title = "A very long song title that will never fit into the row of the list";
    WriteSong(root, "Cat", "Song",
              {"NovG5=1.00\r\n",
               {{"NovG5.info", "music = " + title + "\r\nradar0 = 100\r\nradar1 = 100\r\nradar2 = 100\r\n"
                               "radar3 = 100\r\nradar4 = 100\r\nradar5 = 100\r\n"}}});
    sh::RunOptions run;
    run.script = IntoSongSelect() +
                 "380 mouse move 150 5\n381 mouse down left\n383 mouse up left\n"
                 "384 mouse move 600 470\n"
                 "400 mouse down right\n402 mouse up right\n440 close\n";
    run.captureFrames = "370,410";
    run.maxFrames = 500;
    const sh::RunResult result = sh::RunGameHeadless(root, run);
    const sh::Picture before = sh::LoadPicture(sh::CapturePath(result, 370));
    const sh::Picture after = sh::LoadPicture(sh::CapturePath(result, 410));
    ASSERT_TRUE(before.ok() && after.ok()) << result.output;
    auto differs = [](const sh::Picture& a, const sh::Picture& b, int x1, int y1, int x2, int y2) {
        int n = 0;
        for (int y = y1; y < y2; ++y) {
            for (int x = x1; x < x2; ++x) n += a.at(x, y) != b.at(x, y) ? 1 : 0;
        }
        return n;
    };
    EXPECT_EQ(differs(before, after, 405, 187, 630, 203), 0) << "the title marquee started again";
    EXPECT_EQ(differs(before, after, 40, 70, 130, 160), 0) << "the radar grows again";
}

std::string SeqLine(const std::string& conf, const std::string& key) {
    const size_t at = conf.find(key + "=");
    if (at == std::string::npos) return "";
    return conf.substr(at, conf.find('\r', at) - at);
}

// Title entry 4 (option screen): three Downs, Enter.
std::string IntoOptions() { return "5 key down Down\n8 key up Down\n20 key down Enter\n22 key up Enter\n"; }

// On into page 4 of the options, the key bindings, with row R chosen (done by frame 131).
std::string IntoKeyBindings() {
    std::string script = IntoOptions();
    for (int i = 0; i < 4; ++i) {
        const int f = 70 + 20 * i;
        script += std::to_string(f) + " key down Right\n" + std::to_string(f + 1) + " key up Right\n";
    }
    return script;
}

TEST(OptionScreen, SpeedAndMusicSpeedCyclesSavedByTheFirstChoice) {
    const std::string root = sh::MakeProgramFolder("menus-options-speed", {false, true});
    sh::WriteText(root + "/conf/seq.conf", "SPEED=20\r\nMSPEED=200\r\n");
    sh::RunOptions run;
    // SPEED 100: Right twice gives 200 then 5. Page 5 (five Rights in browse mode), MSPEED: Right wraps to 1.
    std::string script = IntoOptions() +
                         "80 key down Enter\n81 key up Enter\n90 key down Right\n91 key up Right\n100 key down Right\n"
                         "101 key up Right\n110 key down Enter\n111 key up Enter\n";
    for (int i = 0; i < 5; ++i) {
        const int f = 120 + 25 * i;
        script += std::to_string(f) + " key down Right\n" + std::to_string(f + 1) + " key up Right\n";
    }
    script += "260 key down Enter\n261 key up Enter\n270 key down Right\n271 key up Right\n"
              "280 key down Enter\n281 key up Enter\n"
              "300 key down Esc\n301 key up Esc\n360 key down Enter\n361 key up Enter\n460 close\n";
    run.script = script;
    run.captureFrames = "105,290,340";
    run.maxFrames = 600;
    const sh::RunResult result = sh::RunGameHeadless(root, run);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const std::string conf = sh::ReadText(root + "/conf/seq.conf");
    EXPECT_EQ(SeqLine(conf, "SPEED"), "SPEED=1") << conf;
    EXPECT_EQ(SeqLine(conf, "MSPEED"), "MSPEED=1") << conf;
    EXPECT_TRUE(sh::Exists(root + "/conf/key.conf"));
}

struct LeaveCase {
    const char* name;
    int downs;              // choice in the leaving menu
    bool filesWritten;
};

TEST(OptionScreen, CaptureAddsOnlyNewButtonBitsAndTheLeavingChoices) {
    const LeaveCase cases[] = {{"save", 0, true}, {"use", 1, false}, {"cancel", 2, false}};
    for (const LeaveCase& c : cases) {
        const std::string root = sh::MakeProgramFolder(std::string("menus-options-leave-") + c.name, {false, true});
        const std::string oldKeys = "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n"
                                    "2\r\n2\r\n2\r\n2\r\n2\r\n2\r\n2\r\n2\r\n2\r\n2\r\n";
        sh::WriteText(root + "/conf/key.conf", oldKeys);
        // Button 1 already held when Enter starts the capture.
        std::string script = IntoKeyBindings();
        script += "150 pad down 1\n160 key down Enter\n161 key up Enter\n185 pad down 3\n186 pad up 3\n"
                  "187 pad up 1\n";
        script += "220 key down Esc\n221 key up Esc\n";
        int f = 280;
        for (int i = 0; i < c.downs; ++i, f += 15) {
            script += std::to_string(f) + " key down Down\n" + std::to_string(f + 1) + " key up Down\n";
        }
        script += std::to_string(f + 10) + " key down Enter\n" + std::to_string(f + 11) + " key up Enter\n";
        script += std::to_string(f + 100) + " close\n";
        sh::RunOptions run;
        run.script = script;
        run.maxFrames = 800;
        run.captureFrames = "200";
        const sh::RunResult result = sh::RunGameHeadless(root, run);
        EXPECT_EQ(result.exitCode, 0) << c.name << result.output;
        const std::string keys = sh::ReadText(root + "/conf/key.conf");
        if (c.filesWritten) {
            // Button 3 is bit 6 (four direction bits first): 64, kind 1; button 1 (16) is not in it.
            EXPECT_EQ(keys.substr(0, keys.find('\r')), "64") << keys;
            EXPECT_EQ(keys.substr(keys.find("\r\n", 0) + 2, 1), "0");
            EXPECT_NE(keys.find("1\r\n2\r\n2\r\n"), std::string::npos) << keys;
            EXPECT_TRUE(sh::Exists(root + "/conf/seq.conf"));
        } else {
            EXPECT_EQ(keys, oldKeys) << c.name;
            EXPECT_FALSE(sh::Exists(root + "/conf/seq.conf")) << c.name;
        }
    }
}

// A capture ends on a key (Esc cancels; a keyboard binding may be Enter itself). Held on for a
// second, that key must not start another capture (Enter) or open the leaving menu (Esc).
TEST(OptionScreen, AKeyHeldOutOfTheCaptureIsNotTakenAgain) {
    struct Case {
        const char* name;
        const char* key;
        const char* firstBinding;   // the R binding saved afterwards: value and kind lines
    };
    // Enter is entry 2 of the keyboard key table (Backspace, Tab, Enter, ...); kind 2 is a key.
    // The first-time R binding is H, entry 71.
    const Case cases[] = {{"esc", "Esc", "71\r\n"}, {"enter", "Enter", "2\r\n"}};
    auto rowGrey = [](uint32_t c) { return c == 0xC8C8C8 || c == 0x969696; };
    for (const Case& c : cases) {
        const std::string root = sh::MakeProgramFolder(std::string("menus-options-held-") + c.name, {false, true});
        std::string script = IntoKeyBindings();
        script += "160 key down Enter\n161 key up Enter\n";
        script += std::string("200 key down ") + c.key + "\n270 key up " + c.key + "\n";
        script += "300 key down Esc\n301 key up Esc\n340 key down Enter\n341 key up Enter\n420 close\n";
        sh::RunOptions run;
        run.script = script;
        run.captureFrames = "150,185,260,290";
        run.maxFrames = 600;
        const sh::RunResult result = sh::RunGameHeadless(root, run);
        ASSERT_EQ(result.exitCode, 0) << c.name << result.output;
        const sh::Picture page = sh::LoadPicture(sh::CapturePath(result, 150));
        const sh::Picture capturing = sh::LoadPicture(sh::CapturePath(result, 185));
        const sh::Picture held = sh::LoadPicture(sh::CapturePath(result, 260));
        const sh::Picture released = sh::LoadPicture(sh::CapturePath(result, 290));
        ASSERT_TRUE(page.ok() && capturing.ok() && held.ok() && released.ok()) << c.name;
        // The capture's dark box covers the middle of the rows; the leaving menu veils them all.
        const int boxRows = CountPixels(page, 215, 205, 425, 275, rowGrey);
        const int allRows = CountPixels(page, 50, 120, 590, 400, rowGrey);
        ASSERT_GT(boxRows, 2000) << c.name << ": no option rows under the capture box";
        EXPECT_LT(CountPixels(capturing, 215, 205, 425, 275, rowGrey), boxRows / 10) << c.name << ": no capture box";
        for (const sh::Picture* p : {&held, &released}) {
            const std::string when = c.name + std::string(p == &held ? " (held)" : " (released)");
            EXPECT_GT(CountPixels(*p, 215, 205, 425, 275, rowGrey), boxRows * 9 / 10)
                << when << ": the middle rows covered (a capture box or the leaving menu)";
            EXPECT_GT(CountPixels(*p, 50, 120, 590, 400, rowGrey), allRows * 9 / 10) << when << ": not the plain option page";
        }
        const std::string keys = sh::ReadText(root + "/conf/key.conf");
        EXPECT_EQ(keys.substr(0, keys.find('\n') + 1), c.firstBinding) << c.name << keys;
        EXPECT_EQ(keys.substr(keys.find("\r\n", 0) + 2, 2), "73") << c.name << ": G changed";
        EXPECT_EQ(keys.substr(keys.size() - 15), "2\r\n2\r\n2\r\n2\r\n2\r\n") << c.name;
    }
}

// Compares a digit drawn at (x, 9) with the cell of img/skillcolor.png (8x16 cells, 39 columns).
bool DigitDrawnInTier(const sh::Picture& frame, const sh::Picture& sheet, int x, int column, int tier) {
    int lit = 0;
    for (int dy = 0; dy < 16; ++dy) {
        for (int dx = 0; dx < 8; ++dx) {
            const uint32_t cell = sheet.at(column * 8 + dx, tier * 16 + dy);
            if (cell == 0) continue;
            ++lit;
            if (frame.at(x + dx, 9 + dy) != cell) return false;
        }
    }
    return lit > 0;
}

// Title entry 3 (skill summary): two Downs, Enter.
std::string IntoSkill() { return "5 key down Down\n7 key up Down\n20 key down Enter\n22 key up Enter\n"; }

TEST(SkillSummary, TotalsDrawnInTheirTierAndTheTwentySixthSongNotCounted) {
    const sh::Picture sheet = sh::LoadPicture(sh::ContentDir() + "/img/skillcolor.png");
    ASSERT_TRUE(sheet.ok());
    struct Case {
        const char* name;
        std::vector<std::string> levels;   // one song each, NovG5 with a 100 % record
        int tier;
        std::vector<std::pair<int, int>> digits;   // (x, digit)
    };
    std::vector<std::string> twentySix(26, "2.00");   // 26 x 40.00 points: only 25 count
    const Case cases[] = {
        {"zero", {}, 0, {{150, 0}, {166, 0}, {174, 0}}},
        {"thousand", twentySix, 1, {{150, 1}, {158, 0}, {166, 0}, {174, 0}, {190, 0}, {198, 0}}},
        {"twentyfivehundred", {"50.00", "75.00"}, 3, {{150, 2}, {158, 5}, {166, 0}, {174, 0}}},
    };
    for (const Case& c : cases) {
        const std::string root = sh::MakeProgramFolder(std::string("menus-skill-") + c.name, {false, true});
        for (size_t i = 0; i < c.levels.size(); ++i) {
            char folder[32];
            std::snprintf(folder, sizeof folder, "Song%02zu", i);
            WriteSong(root, "Fretmania VX", folder,
                      {"NovG5=" + c.levels[i] + "\r\n", {{"NovG.ski", RecordFile("100.00")}}});
        }
        sh::RunOptions run;
        run.script = IntoSkill() + "100 key down Down\n101 key up Down\n200 close\n";
        run.captureFrames = "80,150";
        run.maxFrames = 400;
        const sh::RunResult result = sh::RunGameHeadless(root, run);
        const sh::Picture frame = sh::LoadPicture(sh::CapturePath(result, 80));
        ASSERT_TRUE(frame.ok()) << c.name << result.output;
        for (const auto& [x, digit] : c.digits) {
            EXPECT_TRUE(DigitDrawnInTier(frame, sheet, x, 26 + digit, c.tier)) << c.name << " digit at x " << x;
        }
        if (!c.levels.empty()) {
            // Rows of Novice charts are drawn in the Novice colour.
            auto isNovice = [](uint32_t p) { return p == 0x00C864; };
            EXPECT_GT(CountPixels(frame, 80, 66, 590, 80, isNovice), 20) << c.name;
        }
        if (c.levels.size() == 26) {
            // Scrolled by one: rank 26 is the last row, its number in white; rank 25 above it in red.
            const sh::Picture scrolled = sh::LoadPicture(sh::CapturePath(result, 150));
            ASSERT_TRUE(scrolled.ok());
            auto isRed = [](uint32_t p) { return p == 0xFF0000; };
            EXPECT_GT(CountPixels(scrolled, 50, 450, 75, 464, IsWhite), 5);
            EXPECT_EQ(CountPixels(scrolled, 50, 450, 75, 464, isRed), 0);
            EXPECT_GT(CountPixels(scrolled, 50, 434, 75, 448, isRed), 5);
        }
    }
}

}  // namespace
