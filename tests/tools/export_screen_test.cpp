// The export modes through the headless game: PLAYMODE 3 and 4 on a demo Master chart write their
// files where players look for them, show where, and return without playing; Esc held during the
// analysis leaves a stopped report and no sheet.
#include <gtest/gtest.h>

#include <string>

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

// Closing the window during the analysis ends it at once: every group left keeps its starting
// choice, the report and the sheet are still written whole, and the program ends.
TEST(ExportScreen, WindowClosedDuringTheAnalysisEndsItAndWritesTheFiles) {
    const std::string root = sh::MakeProgramFolder("export-delay-close");
    const sh::RunResult run = RunExport(root, 4, "5 close\n", "every:1");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The whole analysis of this chart redraws its progress up to frame 10 (the frames are the same
    // on every run: a redraw follows each percent done); closed at frame 5, the run ends by frame 6.
    EXPECT_TRUE(sh::Exists(sh::CapturePath(run, 5)));
    EXPECT_FALSE(sh::Exists(sh::CapturePath(run, 8))) << "the analysis went on after the window closed";
    const std::string text =
        Cp932ToUtf8(sh::ReadText(root + "/delay_output_img/Circuit Breaker/Circuit Breaker_delay_MstG5.txt"));
    EXPECT_EQ(text.find("combo = "), 0u) << text;
    EXPECT_EQ(text.find("データ出力は強制終了されました。"), std::string::npos) << text;
    EXPECT_TRUE(PngAt(root + "/delay_output_img/Circuit Breaker/Circuit Breaker_MstG5.png")) << run.output;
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
