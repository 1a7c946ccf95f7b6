// Finding a song through the headless game: a typed search (case, width, kana) that starts the
// found song, Esc that clears a search before it leaves, the jump by initial in title order, the
// random song, the classic select's search, and the play history on the result screen.
#include <gtest/gtest.h>

#include <iterator>
#include <regex>
#include <string>

#include "menus/settings.h"
#include "tests/screens/play_test_lines.h"
#include "tests/screens/screen_harness.h"

namespace sh = screen_harness;

namespace {

void WriteSong(const std::string& root, const std::string& category, const std::string& title,
               const std::string& artist, const std::string& conf = "NovG5=1.00\r\n") {
    const std::string dir = root + "/data/" + category + "/song";
    std::system(("mkdir -p '" + dir + "'").c_str());
    sh::WriteText(dir + "/conf.txt", conf);
    sh::WriteText(dir + "/NovG5.info", "music = " + title + "\r\nartist = " + artist + "\r\n");
}

// Three songs, one per category: 0 "Alpha Song" by Night Band, 1 "Midnight Drive" by The Roads,
// 2 "夜のドライブ" (Shift_JIS on disk). The list in scan order: 2, 1, 0 (categories backwards).
std::string FinderFolder(const std::string& name) {
    const std::string root = sh::MakeProgramFolder(name, {false, true});
    WriteSong(root, "1", "Alpha Song", "Night Band");
    WriteSong(root, "2", "Midnight Drive", "The Roads");
    WriteSong(root, "3", "\x96\xE9\x82\xCC\x83\x68\x83\x89\x83\x43\x83\x75", "");
    return root;
}

int PlayedCategory(const sh::RunResult& run) {
    std::smatch m;
    static const std::regex kLine("PlaySelection (\\d+) (\\d+) (\\d+)");
    if (!std::regex_search(run.output, m, kLine)) return -1;
    return std::stoi(m[1]);
}

std::string Press(int frame, const std::string& key) {
    return std::to_string(frame) + " key down " + key + "\n" + std::to_string(frame + 1) + " key up " + key + "\n";
}

// From the title into the song select; its opening is over by frame 90.
std::string IntoSongSelect() { return "5 key down Enter\n7 key up Enter\n"; }

TEST(SongFinder, TypedSearchStartsTheFoundSong) {
    const struct {
        const char* query;
        int category;
    } cases[] = {
        {"midnight", 1},               // title, other case
        {"ｎｉｇｈｔ　ｂａｎｄ", 0},   // artist, full width, two words
        {"どらいぶ", 2},               // hiragana finds katakana
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string root = FinderFolder("finder-search-" + std::to_string(n++));
        sh::RunOptions run;
        run.script = IntoSongSelect() + Press(120, "F3") + "126 text " + c.query + "\n" + Press(140, "Enter") +
                     Press(160, "Down") + Press(180, "Enter");
        run.captureFrames = "135,155";
        run.maxFrames = 260;
        const sh::RunResult result = sh::RunGameHeadless(root, run);
        EXPECT_EQ(PlayedCategory(result), c.category) << c.query << "\n" << result.output;
        // The field shows the typed text while open, the chip after Enter: the top of the list differs.
        const sh::Picture open = sh::LoadPicture(sh::CapturePath(result, 135));
        const sh::Picture chip = sh::LoadPicture(sh::CapturePath(result, 155));
        ASSERT_TRUE(open.ok() && chip.ok()) << result.output;
        int differ = 0;
        for (int y = 26; y < 46; ++y)
            for (int x = 384; x < 636; ++x) differ += open.at(x, y) != chip.at(x, y) ? 1 : 0;
        EXPECT_GT(differ, 100) << c.query;
    }
}

// Esc with a search in force clears it and stays; the whole list is back around the same song
// (Down from Midnight Drive reaches Alpha Song). Had Esc left for the title, no song would start.
TEST(SongFinder, EscClearsTheSearchBeforeItLeaves) {
    const std::string root = FinderFolder("finder-esc");
    sh::RunOptions run;
    run.script = IntoSongSelect() + Press(120, "F3") + "126 text midnight\n" + Press(140, "Enter") + Press(160, "Esc") +
                 Press(180, "Down") + Press(200, "Enter");
    run.maxFrames = 280;
    const sh::RunResult first = sh::RunGameHeadless(root, run);
    EXPECT_EQ(PlayedCategory(first), 0) << first.output;
}

// Title order (Right): Alpha Song, Midnight Drive, 夜のドライブ; End jumps A -> M -> #, Home back.
TEST(SongFinder, JumpByInitialInTitleOrder) {
    const struct {
        std::string keys;
        int category;
    } cases[] = {
        {Press(150, "End"), 1},
        {Press(150, "End") + Press(170, "End"), 2},
        {Press(150, "End") + Press(170, "End") + Press(190, "End"), 0},   // # wraps to A
        {Press(150, "Home"), 2},                                          // A back to #
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string root = FinderFolder("finder-jump-" + std::to_string(n++));
        sh::RunOptions run;
        run.script = IntoSongSelect() + Press(120, "Right") + c.keys + Press(220, "Enter");
        run.captureFrames = "158";
        run.maxFrames = 300;
        const sh::RunResult result = sh::RunGameHeadless(root, run);
        EXPECT_EQ(PlayedCategory(result), c.category) << c.keys << "\n" << result.output;
    }
}

TEST(SongFinder, RandomSongIsAnotherSong) {
    for (int n = 0; n < 2; ++n) {
        const std::string root = FinderFolder("finder-random-" + std::to_string(n));
        sh::RunOptions run;
        run.script = IntoSongSelect() + Press(120, "F5") + Press(150, "Enter");
        run.maxFrames = 240;
        const sh::RunResult result = sh::RunGameHeadless(root, run);
        const int played = PlayedCategory(result);
        EXPECT_TRUE(played == 0 || played == 1) << result.output;   // the first row is category 2
    }
}

// The classic select's search over the demo songs' folder names: the list starts on "Touro no Michi"
// (category 1); "KOGANE" finds "Kogane no Kaze" (category 0), which Enter then starts.
TEST(SongFinder, ClassicSelectSearchStartsTheFoundSong) {
    const std::string root = sh::MakeProgramFolder("finder-classic");
    sh::RunOptions run;
    run.script = Press(5, "Down") + Press(15, "Enter") + Press(150, "F3") + "160 text KOGANE\n" + Press(175, "Enter") +
                 Press(200, "Enter");
    run.maxFrames = 260;
    const sh::RunResult result = sh::RunGameHeadless(root, run);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(result.output, m, std::regex("classic PlaySelection (\\d+) (\\d+) (\\d+)")))
        << result.output;
    EXPECT_EQ(std::stoi(m[1]), 0) << result.output;
}

// An automatic play of a demo chart with earlier plays in the history: the new play is added after
// them, and the result screen counts the plays of the chart.
TEST(PlayHistory, EveryFinishedPlayIsKeptAndCounted) {
    const std::string root = sh::MakeProgramFolder("finder-history");
    sh::WriteText(root + "/conf/seq.conf", FormatSettingsText([] {
                      Settings s;
                      s.AUTO = 3;
                      return s;
                  }()));
    std::string earlier;
    for (const char* play : {"20261101120000\t9\t5000\t5000\t1\t0\t0\t0\t0\t1\t1\t0\t",
                             "20261102120000\t9\t5000\t2500\t1\t0\t0\t0\t9\t1\t0\t0\t",
                             "20261103120000\t11\t5000\t9000\t1\t0\t0\t0\t0\t1\t1\t0\t",
                             "20261104120000\t9\t5000\t7525\t1\t0\t0\t0\t0\t1\t1\t0\t"}) {
        earlier += std::string(play) + "Plektora%20Classics/Circuit%20Breaker\r\n";
    }
    sh::WriteText(root + "/conf/history.txt", earlier);
    // Enter, held from just after the last note, leaves the result as soon as it is allowed.
    Settings s;
    const ChartContext chart =
        ParseChartFile(root + "/data/Plektora Classics/Circuit Breaker/NovG5.dat", s.SPEED);
    ASSERT_FALSE(chart.notePositions.empty());
    const int32_t judgeLineY = 95 + static_cast<int32_t>(s.JUDGE * 0.4);
    const int32_t origin = -95 - s.SPEED * 106 / 10 - static_cast<int32_t>(s.JUDGE * 0.4);
    const int64_t last = (int64_t{chart.notePositions.back()} - judgeLineY - origin) * 1000 / (s.SPEED * 114 / 10);
    sh::RunOptions options;
    options.script = "play " + std::to_string(last + 400) + " key down Enter\n";
    options.extraArgs = {"--play", "Plektora Classics/Circuit Breaker", "--chart", "NovG5"};
    options.captureFrames = "every:60";
    const sh::RunResult result = sh::RunGameHeadless(root, options);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const std::string lines = sh::ReadText(root + "/conf/history.txt");
    EXPECT_EQ(lines.substr(0, earlier.size()), earlier);
    // Three earlier plays of NovG5 (one of RegG5 is another chart) and this one.
    EXPECT_NE(result.output.find("history: 4 plays of the chart"), std::string::npos) << result.output;
    std::regex line("(\\d{14})\t9\t\\d+\t0\t\\d+\t0\t0\t0\t\\d+\t\\d+\t1\t3\tPlektora%20Classics/Circuit%20Breaker\r\n");
    const auto begin = std::sregex_iterator(lines.begin(), lines.end(), line);
    EXPECT_EQ(std::distance(begin, std::sregex_iterator()), 1) << lines;
}

}  // namespace
