// The screens in English (LANGUAGE=en in conf/set.conf): every text the game draws is measured
// (PLEKTORA_LOG_TEXT=1) against the box it belongs in, and no Japanese is left where the player
// reads messages. The fixed texts tools look for are checked word for word.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "menus/settings.h"
#include "tests/screens/screen_harness.h"

namespace sh = screen_harness;

namespace {

struct DrawnText {
    long frame = 0;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;   // the drawn rectangle, edge included
    std::string text;
};

std::vector<DrawnText> DrawnTexts(const std::string& output) {
    std::vector<DrawnText> texts;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        DrawnText t;
        int used = 0;
        if (std::sscanf(line.c_str(), "text: %ld %d %d %d %d %n", &t.frame, &t.x1, &t.y1, &t.x2, &t.y2, &used) != 5)
            continue;
        t.text = line.substr(static_cast<size_t>(used));
        texts.push_back(t);
    }
    return texts;
}

// Hiragana, katakana, CJK ideographs and full-width forms, as UTF-8 lead sequences.
bool HasJapanese(const std::string& text) {
    for (size_t i = 0; i + 2 < text.size(); ++i) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        const auto b1 = static_cast<unsigned char>(text[i + 1]);
        if (b0 == 0xE3 && b1 >= 0x81 && b1 <= 0x83) return true;   // U+3040 .. U+30FF
        if (b0 >= 0xE4 && b0 <= 0xE9) return true;                  // U+4E00 .. U+9FFF
        if (b0 == 0xEF && (b1 == 0xBC || b1 == 0xBD)) return true;  // U+FF00 .. U+FF7F
    }
    return false;
}

// The demo songs' own titles and artists are Japanese; song data keeps its language.
constexpr const char* kDemoSongTexts = "灯籠の径|電脳サーキット|黄金の風|ネオン|ギター特攻隊|プレクトラ|夜想楽団|でんのう|こがね|ねおん|とうろう";

struct Box {
    int x1, y1, x2, y2;
};
constexpr Box kScreen = {0, 0, 640, 480};

// A rule for the texts drawn in a span of frames: those that match (a regular expression on the
// text, or every text) must lie inside the box.
struct Fit {
    long firstFrame;
    long lastFrame;
    const char* pattern;   // nullptr: every text
    Box box;
    int splitX = 0;        // not 0: two boxes side by side, a text belongs to the one its centre is in
    int bandTop = -1;      // not -1: only texts whose top lies in [bandTop, bandBottom)
    int bandBottom = -1;
};

std::string Describe(const DrawnText& t) {
    return "\"" + t.text + "\" at frame " + std::to_string(t.frame) + " covers (" + std::to_string(t.x1) + ", " +
           std::to_string(t.y1) + ")-(" + std::to_string(t.x2) + ", " + std::to_string(t.y2) + ")";
}

// Every text of the frames must fit each matching rule; none may hold Japanese unless it matches
// allowedJapanese (a song's own title, say). Returns the number of texts checked.
int ExpectTextsFit(const sh::RunResult& run, const std::vector<Fit>& fits, const char* allowedJapanese = kDemoSongTexts) {
    const std::vector<DrawnText> texts = DrawnTexts(run.output);
    int checked = 0;
    std::set<std::string> reported;   // one failure per text and rule
    for (const DrawnText& t : texts) {
        if (HasJapanese(t.text) && (allowedJapanese == nullptr || !std::regex_search(t.text, std::regex(allowedJapanese))) &&
            reported.insert("ja " + t.text).second)
            ADD_FAILURE() << "Japanese in an English run: " << Describe(t);
        for (size_t i = 0; i < fits.size(); ++i) {
            const Fit& fit = fits[i];
            if (t.frame < fit.firstFrame || t.frame > fit.lastFrame) continue;
            if (fit.pattern != nullptr && !std::regex_search(t.text, std::regex(fit.pattern))) continue;
            if (fit.bandTop >= 0 && (t.y1 < fit.bandTop || t.y1 >= fit.bandBottom)) continue;
            ++checked;
            Box box = fit.box;
            if (fit.splitX != 0) ((t.x1 + t.x2) / 2 < fit.splitX ? box.x2 : box.x1) = fit.splitX;
            const bool inside = t.x1 >= box.x1 && t.x2 <= box.x2 && t.y1 >= box.y1 && t.y2 <= box.y2;
            if (!inside && reported.insert(std::to_string(i) + " " + t.text).second) {
                ADD_FAILURE() << Describe(t) << ", outside (" << box.x1 << ", " << box.y1 << ")-(" << box.x2 << ", "
                              << box.y2 << ")";
            }
        }
    }
    return checked;
}

bool Drew(const sh::RunResult& run, const std::string& text) {
    for (const DrawnText& t : DrawnTexts(run.output))
        if (t.text == text) return true;
    return false;
}

std::string EnglishFolder(const std::string& name, const sh::FolderOptions& options = {}) {
    const std::string root = sh::MakeProgramFolder(name, options);
    sh::WriteText(root + "/conf/set.conf", "NewVer=Fretmania VX\r\nLANGUAGE=en\r\nName=");
    return root;
}

sh::RunResult RunEnglish(const std::string& root, sh::RunOptions options) {
    options.environment = "PLEKTORA_LOG_TEXT=1";
    return sh::RunGameHeadless(root, options);
}

std::string Press(long frame, const std::string& key, long hold = 1) {
    return std::to_string(frame) + " key down " + key + "\n" + std::to_string(frame + hold) + " key up " + key + "\n";
}

// A short song of its own, without music.
std::string TinySongFolder(const std::string& name, const std::string& stem, const std::string& chart) {
    const std::string root = EnglishFolder(name, {false, true});
    const std::string folder = root + "/data/Cat/Tiny/";
    std::system(("mkdir -p '" + folder + "'").c_str());
    sh::WriteText(folder + "conf.txt", stem + "=1.00\r\n");
    sh::WriteText(folder + stem + ".dat", chart);
    return root;
}

// The start: the scan's lines, then the title with the version check's line (the test folder has
// no update server, so the check fails with its fixed text).
TEST(EnglishScreens, StartScanAndTitle) {
    const std::string root = EnglishFolder("english-title");
    sh::RunOptions options;
    options.script = "120 close\n";
    options.captureFrames = "100";
    const sh::RunResult run = RunEnglish(root, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(Drew(run, "Could not check for updates.")) << run.output;
    EXPECT_TRUE(Drew(run, "Reading the song library...")) << run.output;
    EXPECT_GT(ExpectTextsFit(run, {{0, 120, nullptr, kScreen}}), 3);
    // The set file keeps the choice as it was written.
    EXPECT_EQ(sh::ReadText(root + "/conf/set.conf"), "NewVer=Fretmania VX\r\nLANGUAGE=en\r\nName=");
}

TEST(EnglishScreens, EmptyLibrarySaysNoSongsFound) {
    const std::string root = EnglishFolder("english-empty", {false, true});
    sh::RunOptions options;
    options.script = Press(5, "Enter", 2) + "60 key down Space\n61 key up Space\n100 close\n";
    const sh::RunResult run = RunEnglish(root, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(Drew(run, "No songs found.")) << run.output;
    ExpectTextsFit(run, {{0, 100, nullptr, kScreen}});
}

// The song select's hint line and info lines, the help overlay and the song information editor.
TEST(EnglishScreens, SongSelectHelpOverlayAndEditor) {
    const std::string root = EnglishFolder("english-select");
    sh::RunOptions options;
    options.script = Press(5, "Enter", 2) +
                     // the help overlay (the ? button at the top), closed with the right button
                     "150 mouse move 150 5\n151 mouse down left\n153 mouse up left\n154 mouse move 600 470\n"
                     "220 mouse down right\n222 mouse up right\n"
                     // the song information editor, closed the same way
                     "300 mouse move 30 5\n301 mouse down left\n303 mouse up left\n304 mouse move 600 470\n"
                     "380 mouse down right\n382 mouse up right\n450 close\n";
    options.captureFrames = "140,200,360";
    options.maxFrames = 500;
    const sh::RunResult run = RunEnglish(root, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(Drew(run, "[Controls]")) << "no help overlay\n" << run.output;
    EXPECT_TRUE(Drew(run, "Charter")) << "no song information editor\n" << run.output;
    // The select: the hint line at the top right, the info lines right-aligned at x 350.
    // The overlay and the editor: the texts start at x 60 and stay inside the frame (to 583).
    EXPECT_GT(ExpectTextsFit(run, {{100, 449, nullptr, kScreen},
                                   {100, 149, "^Charter: ", {90, 0, 352, 480}},
                                   {160, 215, "^(- |    |\\[)", {55, 50, 583, 440}},
                                   {310, 375, "^(Title|Charter|Density|Danger|Alt pick|Slide|Technique|Peak)",
                                    {55, 90, 583, 400}}}),
              20);
}

// Every page of the option screen with its help lines, the LANGUAGE row in edit mode and the
// leaving menu. Texts are measured while nothing slides: on each page after its slide.
TEST(EnglishScreens, OptionScreenAllPages) {
    const std::string root = EnglishFolder("english-options", {false, true});
    std::string script = "5 key down Down\n8 key up Down\n20 key down Enter\n22 key up Enter\n";
    std::vector<std::pair<long, long>> steady;   // frames between the slides
    long f = 70;
    // Each page: Down through its rows (at most 15), then Right to the next page.
    for (int page = 0; page < 6; ++page) {
        const long pageStart = f;
        for (int row = 0; row < 15; ++row, f += 12) script += Press(f, "Down");
        steady.push_back({pageStart, f - 1});
        if (page < 5) {
            script += Press(f, "Right");
            f += 40;
        }
    }
    // On LANGUAGE (the last row): into edit mode and out again.
    script += Press(f, "Enter");
    f += 20;
    script += Press(f, "Enter");
    f += 20;
    steady.back().second = f - 1;
    const long leave = f + 20;
    script += Press(leave, "Esc") + Press(leave + 80, "Down") + Press(leave + 100, "Down") + Press(leave + 130, "Enter") +
              std::to_string(leave + 220) + " close\n";
    sh::RunOptions options;
    options.script = script;
    options.captureFrames = std::to_string(steady[0].second) + "," + std::to_string(f - 30) + "," +
                            std::to_string(leave + 110);
    options.maxFrames = leave + 300;
    const sh::RunResult run = RunEnglish(root, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(Drew(run, "Discard all changes and go back")) << run.output;
    EXPECT_TRUE(Drew(run, "Choose the language of the game (日本語/English)")) << run.output;
    EXPECT_TRUE(Drew(run, "English")) << run.output;
    // Rows: the item name centred in (50, 320), the value in (320, 590), between y 100 and 405;
    // help lines inside the comment frame (95 .. 545); the leaving menu's boxes 170 .. 470.
    std::vector<Fit> fits;
    for (const auto& [first, last] : steady) {
        fits.push_back({first, last, nullptr, kScreen});
        fits.push_back({first, last, nullptr, {50, 115, 590, 405}, 320, 115, 405});
        fits.push_back({first, last, nullptr, {95, 410, 545, 460}, 0, 410, 460});
    }
    fits.push_back({leave + 60, leave + 125, "^(Save|Go back|Discard)", {170, 195, 470, 295}});
    EXPECT_GT(ExpectTextsFit(run, fits, "日本語|灯籠の径|電脳サーキット|黄金の風|ネオン|ギター特攻隊|プレクトラ|夜想楽団"),
              100);
    // The choice discarded everything: the file keeps its language.
    EXPECT_EQ(sh::ReadText(root + "/conf/set.conf"), "NewVer=Fretmania VX\r\nLANGUAGE=en\r\nName=");
}

// Switching to Japanese on the OTHERS page and saving: the texts change at once and the file keeps
// the choice beside the name.
TEST(EnglishScreens, LanguageChosenOnTheOthersPageIsSaved) {
    const std::string root = EnglishFolder("english-switch", {false, true});
    std::string script = "5 key down Down\n8 key up Down\n20 key down Enter\n22 key up Enter\n";
    long f = 60;
    for (int page = 0; page < 5; ++page, f += 40) script += Press(f, "Right", 1);
    for (int row = 0; row < 14; ++row, f += 12) script += Press(f, "Down", 1);
    script += Press(f, "Enter", 1) + Press(f + 20, "Right", 1) + Press(f + 40, "Enter", 1);
    f += 60;
    script += Press(f, "Esc", 1) + Press(f + 80, "Enter", 1) + std::to_string(f + 200) + " close\n";
    sh::RunOptions options;
    options.script = script;
    options.maxFrames = f + 300;
    const sh::RunResult run = RunEnglish(root, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(sh::ReadText(root + "/conf/set.conf"), "NewVer=Fretmania VX\r\nLANGUAGE=ja\r\nName=");
    // Back on the title after the save, the version line is in Japanese.
    EXPECT_TRUE(Drew(run, "バージョンが確認できませんでした")) << run.output;
}

TEST(EnglishScreens, ClassicSelectAndSkillSummary) {
    const std::string root = EnglishFolder("english-classic-skill");
    sh::RunOptions options;
    // Classic select (title entry 2), back with Esc, then the skill summary (entry 3).
    options.script = Press(5, "Down") + Press(20, "Enter") + Press(200, "Esc") + "300 key down Down\n301 key up Down\n" +
                     Press(320, "Enter") + "520 close\n";
    options.maxFrames = 600;
    const sh::RunResult run = RunEnglish(root, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(Drew(run, "R key / R+pick part   G key / G+pick difficulty")) << run.output;
    EXPECT_GT(ExpectTextsFit(run, {{40, 520, nullptr, kScreen}}), 5);
}

// Five-button play with its pause, then the result with its prompt.
TEST(EnglishScreens, PlayPauseAndResult) {
    const std::string root = TinySongFolder("english-play", "NovG5", "bpm=150\r\nnote=r4g4b4y4 r4g4r8g8b4 ;1\r\n");
    Settings settings;
    settings.AUTO = 3;
    sh::WriteText(root + "/conf/seq.conf", FormatSettingsText(settings));
    sh::RunOptions options;
    // START (Q) opens the pause half a second into the chart; Enter on CONTINUE goes on.
    // (The play clock stands still in the pause, so Q is let go by frame.)
    options.script = "play 500 key down Q\n230 key up Q\n" + Press(330, "Enter") + "900 key down Enter\n";
    options.maxFrames = 1000;
    options.extraArgs = {"--play", "Cat/Tiny", "--chart", "NovG5"};
    const sh::RunResult run = RunEnglish(root, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("result: player 1"), std::string::npos) << run.output;
    EXPECT_TRUE(Drew(run, "↑↓ / R G  move    Enter / START  OK")) << run.output;
    // The pause's hint stays inside its panel (200, 140)-(440, 340).
    EXPECT_GT(ExpectTextsFit(run, {{0, 1000, nullptr, kScreen}, {0, 1000, "Enter / START  OK", {200, 140, 440, 340}}}), 5);
}

TEST(EnglishScreens, ClassicPlayAndResult) {
    const std::string root = TinySongFolder("english-classic-play", "BscG3", "bpm=120\r\nnote=o1 o8 g8 o4 o2 r1;\r\n");
    sh::RunOptions options;
    options.script = "600 key down Enter\n";
    options.maxFrames = 700;
    options.extraArgs = {"--play", "Cat/Tiny", "--chart", "BscG3"};
    const sh::RunResult run = RunEnglish(root, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(Drew(run, "Enter / START  next")) << run.output;
    EXPECT_GT(ExpectTextsFit(run, {{0, 700, nullptr, kScreen}}), 3);
}

// Both phases of the calibration: the waiting texts, phase one running and its result, phase two.
TEST(EnglishScreens, DelayCalibration) {
    const std::string root = EnglishFolder("english-delay", {false, true});
    sh::RunOptions options;
    options.script = Press(30, "Enter") + Press(700, "Enter") + Press(760, "Enter") + Press(900, "F") + "1000 close\n";
    options.maxFrames = 1100;
    options.extraArgs = {"--delay-config"};
    const sh::RunResult run = RunEnglish(root, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(Drew(run, "Calibrate the delay of your controller.")) << run.output;
    EXPECT_TRUE(Drew(run, "Calibrate the delay of the sound.")) << run.output;
    // The instructions start at x 250 and must end on the screen.
    EXPECT_GT(ExpectTextsFit(run, {{0, 1100, nullptr, kScreen}}), 8);
}

// PLAYMODE 3 (the chart sheet) and 1 (the adjust mode), and a chart that cannot be read.
TEST(EnglishScreens, ExportAdjustAndLoadError) {
    struct Case {
        const char* name;
        int playMode;
        const char* chart;
        const char* expected;
        const char* script;
    };
    const Case cases[] = {
        {"sheet", 3, "bpm=150\r\nnote=r4g4b4y4 r4g4r8g8b4 ;1\r\n", "The chart sheet is written to",
         "300 key down Enter\n"},
        {"adjust", 1, "bpm=150\r\nnote=r4g4b4y4 r4g4r8g8b4 ;1\r\n",
         "Line up the music with the chart: ↓↑ adjust, Enter plays.",
         "60 key down Enter\n62 key up Enter\n200 close\n"},
        {"no-bpm", 0, "note=r4g4;\r\n", "The file gives no BPM.", "120 key down Enter\n"},
    };
    for (const Case& c : cases) {
        const std::string root = TinySongFolder(std::string("english-mode-") + c.name, "NovG5", c.chart);
        Settings settings;
        settings.PLAYMODE = c.playMode;
        sh::WriteText(root + "/conf/seq.conf", FormatSettingsText(settings));
        sh::RunOptions options;
        options.script = c.script;
        options.maxFrames = 400;
        options.extraArgs = {"--play", "Cat/Tiny", "--chart", "NovG5"};
        const sh::RunResult run = RunEnglish(root, options);
        EXPECT_EQ(run.exitCode, 0) << c.name << "\n" << run.output;
        EXPECT_TRUE(Drew(run, c.expected)) << c.name << "\n" << run.output;
        ExpectTextsFit(run, {{0, 400, nullptr, kScreen}});
    }
}

}  // namespace
