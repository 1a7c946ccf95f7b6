// The export modes through the headless game: PLAYMODE 3 and 4 on a demo Master chart write their
// files where players look for them, show where, and return without playing; Esc held during the
// analysis leaves a stopped report and no sheet.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kit/text_encoding.h"
#include "menus/settings.h"
#include "tests/screens/screen_harness.h"

namespace sh = screen_harness;

namespace {

constexpr const char* kSong = "Plektora Classics/Circuit Breaker";

sh::RunResult RunExport(const std::string& root, int32_t playMode, const std::string& script,
                        const std::string& frames) {
    Settings s;
    s.PLAYMODE = playMode;
    sh::WriteText(root + "/conf/seq.conf", FormatSettingsText(s));
    sh::RunOptions options;
    options.script = script;
    options.captureFrames = frames;
    options.extraArgs = {"--play", kSong, "--chart", "MstG5"};
    options.maxFrames = 1500;
    return sh::RunGameHeadless(root, options);
}

// Pixels of the path's colour (255, 150, 150) in the row where the path is drawn.
int PathPixels(const sh::Picture& p) {
    int n = 0;
    for (int y = 30; y < 46; ++y)
        for (int x = 10; x < 630; ++x) {
            const uint32_t c = p.at(x, y);
            n += (c >> 16 & 0xFF) > 200 && (c >> 8 & 0xFF) > 100 && (c >> 8 & 0xFF) < 200 && (c & 0xFF) > 100 &&
                 (c & 0xFF) < 200;
        }
    return n;
}

bool PngAt(const std::string& path) {
    const std::string bytes = sh::ReadText(path);
    return bytes.size() > 8 && bytes.compare(1, 3, "PNG") == 0;
}

TEST(ExportScreen, ChartSheetModeWritesThePictureAndNamesIt) {
    const std::string root = sh::MakeProgramFolder("export-mscore");
    const sh::RunResult run = RunExport(root, 3, "200 key down Space\n202 key up Space\n", "20,150");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string path = "output_img/Plektora Classics/Circuit Breaker_MstG5.png";
    EXPECT_TRUE(PngAt(root + "/" + path));
    EXPECT_NE(run.output.find("export: " + path + "\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("play: ended"), std::string::npos) << run.output;
    const sh::Picture shown = sh::LoadPicture(sh::CapturePath(run, 150));
    const sh::Picture before = sh::LoadPicture(sh::CapturePath(run, 20));
    ASSERT_TRUE(shown.ok() && before.ok());
    EXPECT_GT(PathPixels(shown), 100) << "no path on the screen";
    EXPECT_LT(PathPixels(before), 20);
}

TEST(ExportScreen, DelayModeWritesReportAndSheetAndNamesTheSheet) {
    const std::string root = sh::MakeProgramFolder("export-delay");
    const sh::RunResult run = RunExport(root, 4, "200 key down Space\n202 key up Space\n", "150");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string report = "delay_output_img/Circuit Breaker/Circuit Breaker_delay_MstG5.txt";
    const std::string sheet = "delay_output_img/Circuit Breaker/Circuit Breaker_MstG5.png";
    EXPECT_TRUE(PngAt(root + "/" + sheet));
    EXPECT_NE(run.output.find("export: " + report + "\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("export: " + sheet + "\n"), std::string::npos) << run.output;
    // Shift_JIS with CR LF line ends, sections for the chart's wailings.
    const std::string bytes = sh::ReadText(root + "/" + report);
    EXPECT_EQ(bytes.find('\n'), bytes.find("\r\n") + 1);
    const std::string text = Cp932ToUtf8(bytes);
    EXPECT_EQ(text.find("combo = "), 0u);
    EXPECT_NE(text.find("------(各ワイリングノート同士が4秒以内のデータ群)------\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nnum=1 ("), std::string::npos) << text;
    EXPECT_NE(bytes.find(Utf8ToCp932("ワイリング")), std::string::npos);
    const sh::Picture shown = sh::LoadPicture(sh::CapturePath(run, 150));
    ASSERT_TRUE(shown.ok());
    EXPECT_GT(PathPixels(shown), 100) << "no path on the screen";
}

TEST(ExportScreen, EscHeldDuringTheAnalysisStopsItWithoutASheet) {
    const std::string root = sh::MakeProgramFolder("export-delay-esc");
    const sh::RunResult run = RunExport(root, 4, "5 key down Esc\n", "");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string text =
        Cp932ToUtf8(sh::ReadText(root + "/delay_output_img/Circuit Breaker/Circuit Breaker_delay_MstG5.txt"));
    const std::string stop = "データ出力は強制終了されました。";
    ASSERT_GE(text.size(), stop.size()) << run.output;
    EXPECT_EQ(text.substr(text.size() - stop.size()), stop);
    EXPECT_FALSE(sh::Exists(root + "/delay_output_img/Circuit Breaker/Circuit Breaker_MstG5.png"));
}

// A chart of two groups at 120 BPM with EARLY_PERFECT and DELAY_PERFECT off and a window of
// exactly 1 s: wailings on notes 0 (0 s) and 1 (2 s), then notes at 3.5 and 5.5 s; the same again
// 8 s later (wailings on notes 4 and 5). Each wailing has two options (its boost gains one note
// half a second into its window), so each group has 4 combinations, and the search shows its
// progress three times per group: 0, 12 and 25 %, then 50, 62 and 75 %.
constexpr const char* kTwoGroups = "bpm=120\r\nnote=r1w g2w o4 b1 y1 o4 r1w g2w o4 b1 y4;\r\n";

bool IsProgressFrame(const sh::Picture& p) {
    // The red advice line at (20, 15 * 2 + 55).
    int red = 0;
    for (int y = 85; y < 100; ++y)
        for (int x = 20; x < 600; ++x) red += p.at(x, y) == 0xFF0000;
    return red > 100;
}

// The report sections, each from its "num=" line on.
std::vector<std::string> Sections(const std::string& report) {
    std::vector<std::string> sections;
    size_t at = report.find("\r\nnum=");
    while (at != std::string::npos) {
        const size_t next = report.find("\r\nnum=", at + 1);
        sections.push_back(report.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next;
    }
    return sections;
}

sh::RunResult RunTwoGroups(const std::string& root, const std::string& script, const std::string& frames) {
    const std::string dir = root + "/data/Zz Extra/Groups";
    std::system(("mkdir -p '" + dir + "'").c_str());
    sh::WriteText(dir + "/conf.txt", "MstG5=5.00\r\n");
    sh::WriteText(dir + "/MstG5.dat", kTwoGroups);
    sh::WriteText(root + "/conf/seq.conf", "PLAYMODE=4\r\nEARLY_PERFECT=1\r\nDELAY_PERFECT=1\r\nDELAY_WAINOTE_PERFECT=1\r\n");
    sh::RunOptions options;
    options.script = script;
    options.captureFrames = frames;
    options.extraArgs = {"--play", "Zz Extra/Groups", "--chart", "MstG5"};
    options.maxFrames = 140;
    return sh::RunGameHeadless(root, options);
}

// Closing the window during the analysis ends it at once: the group being searched and every
// later one keep their starting choice (option 0 of every member, a total of 0), the groups done
// before stay whole, the report and the sheet are written, and the program ends. The window is
// closed right after the first progress frame of the second group.
TEST(ExportScreen, WindowClosedDuringTheAnalysisEndsItAndWritesTheFiles) {
    const std::string report = "/delay_output_img/Groups/Groups_delay_MstG5.txt";
    const std::string sheet = "/delay_output_img/Groups/Groups_MstG5.png";
    // The analysis starts after the play screen's loading and fade-in (frame 77 today).
    constexpr int kFirstLooked = 40, kLastLooked = 120;
    std::string frames = std::to_string(kFirstLooked);
    for (int f = kFirstLooked + 1; f <= kLastLooked; ++f) frames += "," + std::to_string(f);
    // The whole analysis, to find its progress frames and the report of both groups.
    const std::string whole = sh::MakeProgramFolder("export-delay-whole");
    const sh::RunResult full = RunTwoGroups(whole, "", frames);
    ASSERT_EQ(full.exitCode, 0) << full.output;
    int first = -1;
    for (int f = kFirstLooked; f <= kLastLooked - 6 && first < 0; ++f)
        if (IsProgressFrame(sh::LoadPicture(sh::CapturePath(full, f)))) first = f;
    ASSERT_GE(first, 0) << "no progress frame";
    for (int f = first; f < first + 6; ++f)
        EXPECT_TRUE(IsProgressFrame(sh::LoadPicture(sh::CapturePath(full, f)))) << "frame " << f;
    EXPECT_FALSE(IsProgressFrame(sh::LoadPicture(sh::CapturePath(full, first + 6))));
    const std::vector<std::string> fullSections = Sections(Cp932ToUtf8(sh::ReadText(whole + report)));
    ASSERT_EQ(fullSections.size(), 2u);
    EXPECT_EQ(fullSections[0].find("\r\nnum= 1 2 score = "), 0u) << fullSections[0];
    EXPECT_EQ(fullSections[0].find("score = 0\r\n"), std::string::npos) << fullSections[0];
    EXPECT_EQ(fullSections[1].find("score = 0\r\n"), std::string::npos) << fullSections[1];

    // Closed at the first progress frame of the second group (first + 3): the close arrives with
    // the next frame, during the second group's search.
    const std::string root = sh::MakeProgramFolder("export-delay-close");
    const sh::RunResult run = RunTwoGroups(root, std::to_string(first + 4) + " close\n",
                                           std::to_string(first + 3) + "," + std::to_string(first + 10));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(IsProgressFrame(sh::LoadPicture(sh::CapturePath(run, first + 3))));
    EXPECT_FALSE(sh::Exists(sh::CapturePath(run, first + 10))) << "the program went on after the window closed";
    const std::string text = Cp932ToUtf8(sh::ReadText(root + report));
    EXPECT_EQ(text.find("combo = 8 "), 0u) << text;
    EXPECT_EQ(text.find("データ出力は強制終了されました。"), std::string::npos) << text;
    const std::vector<std::string> sections = Sections(text);
    ASSERT_EQ(sections.size(), 2u) << text;
    EXPECT_EQ(sections[0], fullSections[0]) << "the first group is not whole";
    // The second group reports its starting choice: a total of 0 and each member's first option,
    // whose window starts at the wailing note (0.000) with no note added to the combo ((0)).
    EXPECT_EQ(sections[1].find("\r\nnum= 3 4 score = 0\r\n"), 0u) << sections[1];
    EXPECT_NE(sections[1].find("\r\n5  0.000 "), std::string::npos) << sections[1];
    EXPECT_NE(sections[1].find("\r\n6  0.000 "), std::string::npos) << sections[1];
    EXPECT_TRUE(PngAt(root + sheet)) << run.output;
}

// A report that cannot be written (a file stands where its folder should be) is said on the
// screen, and no sheet is made.
TEST(ExportScreen, UnwritableReportIsShownAndMakesNoSheet) {
    const std::string root = sh::MakeProgramFolder("export-delay-unwritable");
    sh::WriteText(root + "/delay_output_img", "not a folder");
    const sh::RunResult run = RunExport(root, 4, "200 key down Space\n202 key up Space\n", "150");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("export failed: delay_output_img/Circuit Breaker/Circuit Breaker_delay_MstG5.txt "),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("export: "), std::string::npos) << run.output;
    const sh::Picture shown = sh::LoadPicture(sh::CapturePath(run, 150));
    ASSERT_TRUE(shown.ok());
    int white = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 400; ++x) white += shown.at(x, y) == 0xFFFFFF;
    EXPECT_GT(white, 50) << "no message";
}

}  // namespace
