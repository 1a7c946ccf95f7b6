// Files that are not what they seem, through the headless game: FIFOs in place of a chart, the
// settings, pictures, sounds and the font (reported or skipped, the game goes on); a music folder
// that is a link, or a planted temporary link, when the adjust mode writes the offset; sheets
// written where a link or a shared file stood; stale temporary names at start-up; SIGTERM and
// SIGINT ending a game that waits at a screen.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "menus/settings.h"
#include "tests/screens/screen_harness.h"

namespace sh = screen_harness;
namespace fs = std::filesystem;

namespace {

constexpr const char* kDemoSong = "Plektora Classics/Circuit Breaker";

int Channel(uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); }

template <typename Pred>
int CountPixels(const sh::Picture& p, int x1, int y1, int x2, int y2, Pred pred) {
    int n = 0;
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x) n += pred(p.at(x, y)) ? 1 : 0;
    return n;
}

// A data error as every screen shows it: white text at the top left, "Please Hit Any Key" in red.
void ExpectMessageShown(const sh::Picture& frame, const std::string& what) {
    ASSERT_TRUE(frame.ok()) << what;
    EXPECT_GT(CountPixels(frame, 0, 0, 400, 14, [](uint32_t p) { return Channel(p, 16) > 200 && Channel(p, 0) > 200; }), 30)
        << what << ": no message at the top left";
    EXPECT_GT(CountPixels(frame, 180, 100, 450, 130, [](uint32_t p) { return Channel(p, 16) > 200 && Channel(p, 8) < 50; }),
              30)
        << what << ": no \"Please Hit Any Key\"";
}

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

void MakeFifo(const std::string& path) {
    std::remove(path.c_str());
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path;
}

void WriteSettings(const std::string& root, const Settings& settings) {
    sh::WriteText(root + "/conf/seq.conf", FormatSettingsText(settings));
}

std::vector<std::string> TempNamesUnder(const std::string& root) {
    std::vector<std::string> found;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        if (name.size() > 8 && name.compare(name.size() - 8, 8, ".pvx-tmp") == 0) found.push_back(it->path().string());
    }
    return found;
}

bool IsLink(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

// The settings file, the chart, the title picture, the decide sound, the private font and the song's
// music are FIFOs; another song's conf.txt too. The game starts, reaches the song select, reports the
// chart as it reports a missing one, and comes back to the select for a second try.
TEST(FilesScreen, FifosInPlaceOfAChartAndTheConfFilesAreReportedAndTheGameGoesOn) {
    const std::string root = sh::MakeProgramFolder("files-fifo", {false, true});
    const std::string song = root + "/data/Cat/Song/";
    fs::create_directories(song + "music");
    sh::WriteText(song + "conf.txt", "NovG5=1.00\r\n");
    fs::create_directories(root + "/data/Cat/Zz Other");
    for (const std::string& path :
         {song + "NovG5.dat", song + "music/main.ogg", root + "/data/Cat/Zz Other/conf.txt", root + "/conf/seq.conf",
          root + "/img/title.png", root + "/sound/decidefund.wav", root + "/KD/cinecaption227.ttf"})
        MakeFifo(path);
    sh::RunOptions options;
    // The song select's decide takes about 100 frames, its opening after a return about 90.
    options.script = "5 key down Enter\n7 key up Enter\n"                     // title: into the song select
                     "150 key down Enter\n151 key up Enter\n"                 // the chart: its message
                     "320 key down Space\n321 key up Space\n"                 // any key: back in the select
                     "440 key down Enter\n441 key up Enter\n"                 // the same chart again
                     "620 key down Space\n621 key up Space\n"
                     "700 close\n";
    options.captureFrames = "300,600";
    options.maxFrames = 900;
    options.timeoutSeconds = 60;
    const sh::RunResult run = sh::RunGameHeadless(root, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(Occurrences(run.output, "data/Cat/Song/NovG5.datが存在しないか開けません。"), 2u) << run.output;
    ExpectMessageShown(sh::LoadPicture(sh::CapturePath(run, 300)), "FIFO chart");
    ExpectMessageShown(sh::LoadPicture(sh::CapturePath(run, 600)), "FIFO chart, second try");
}

namespace {

// The adjust mode (PLAYMODE 1) opens when the play starts; three Downs with Shift and one without
// move the offset by +31, then Enter writes it. With keyAfterEnter a key is pressed 40 frames after
// the Enter (to answer a message). The play is left with Esc 3 s into it.
sh::RunResult RunAdjust(const std::string& root, bool keyAfterEnter, int64_t* enterFrame) {
    Settings s;
    s.PLAYMODE = 1;
    WriteSettings(root, s);
    std::string script;
    int frame = 150;
    script += std::to_string(frame) + " key down LeftShift\n";
    for (int i = 0; i < 3; ++i) {
        script += std::to_string(frame += 3) + " key down Down\n";
        script += std::to_string(frame += 1) + " key up Down\n";
    }
    script += std::to_string(frame += 3) + " key up LeftShift\n";
    script += std::to_string(frame += 3) + " key down Down\n";
    script += std::to_string(frame += 1) + " key up Down\n";
    script += std::to_string(frame += 5) + " key down Enter\n";
    script += std::to_string(frame += 1) + " key up Enter\n";
    *enterFrame = frame - 1;
    if (keyAfterEnter) {
        script += std::to_string(*enterFrame + 40) + " key down Space\n";
        script += std::to_string(*enterFrame + 41) + " key up Space\n";
    }
    script += "play 3000 key down Esc\n";
    sh::RunOptions options;
    options.script = script;
    options.captureFrames = std::to_string(*enterFrame + 20);
    options.extraArgs = {"--play", kDemoSong, "--chart", "NovG5"};
    options.maxFrames = 2500;
    options.timeoutSeconds = 120;
    return sh::RunGameHeadless(root, options);
}

}  // namespace

// A song pack can hold links. The offset is never written through a music folder that is a link
// (the game says it could not write it and the play goes on), and a temporary name planted as a
// link to elsewhere is removed at start-up, so the offset lands in the song's own folder.
TEST(FilesScreen, AdjustOffsetIsNeverWrittenThroughALink) {
    struct Case {
        const char* name;
        const char* tag;
        bool musicLinked;        // music/ is a link to outside/music
        bool musicLinkDangles;   // ... and outside/music does not exist
        bool plantedTempLink;    // music/AdjustTimer.txt.pvx-tmp is a link to outside/planted.txt
    };
    const Case cases[] = {
        {"linked music folder", "linked", true, false, false},
        {"dangling linked music folder", "dangling", true, true, false},
        {"planted temporary link", "planted", false, false, true},
    };
    for (const Case& c : cases) {
        const std::string root = sh::MakeProgramFolder(std::string("files-adjust-") + c.tag);
        const std::string music = root + "/data/" + kDemoSong + "/music";
        const std::string outside = root + "/outside";
        fs::create_directories(outside);
        sh::WriteText(music + "/AdjustTimer.txt", "-20\r\n");
        if (c.musicLinked) {
            if (!c.musicLinkDangles) fs::rename(music, outside + "/music");
            else fs::remove_all(music);
            fs::create_directory_symlink(outside + "/music", music);
        }
        if (c.plantedTempLink) fs::create_symlink(outside + "/planted.txt", music + "/AdjustTimer.txt.pvx-tmp");
        const bool refused = c.musicLinked;
        int64_t enter = 0;
        const sh::RunResult run = RunAdjust(root, refused, &enter);
        ASSERT_EQ(run.exitCode, 0) << c.name << run.output;
        EXPECT_NE(run.output.find("play: ended by Esc"), std::string::npos) << c.name << ": the play did not go on\n"
                                                                            << run.output;
        const std::string message = "adjust: data/Plektora Classics/Circuit Breaker/music/AdjustTimer.txt に書き込めませんでした。";
        if (refused) {
            EXPECT_NE(run.output.find(message), std::string::npos) << c.name << run.output;
            ExpectMessageShown(sh::LoadPicture(sh::CapturePath(run, enter + 20)), c.name);
            if (c.musicLinkDangles) {
                EXPECT_FALSE(fs::exists(outside + "/music")) << c.name;
            } else {
                EXPECT_EQ(sh::ReadText(outside + "/music/AdjustTimer.txt"), "-20\r\n") << c.name;
            }
            EXPECT_TRUE(IsLink(music)) << c.name;
        } else {
            EXPECT_EQ(run.output.find(message), std::string::npos) << c.name << run.output;
            EXPECT_EQ(sh::ReadText(music + "/AdjustTimer.txt"), "11") << c.name;
        }
        EXPECT_EQ(fs::directory_iterator(outside) == fs::directory_iterator() ? 0 : 1, c.musicLinked && !c.musicLinkDangles ? 1 : 0)
            << c.name << ": something appeared outside";
        EXPECT_FALSE(fs::exists(outside + "/planted.txt")) << c.name;
        EXPECT_TRUE(TempNamesUnder(root + "/data").empty()) << c.name;
    }
}

// Both sheets are encoded in memory and written by the one writer: a link where the sheet stood is
// replaced (what it pointed at keeps its bytes), an old sheet shared with another name keeps its
// bytes there, and a FIFO in place of a picture the sheet uses is skipped. Stale temporary names
// under the sheet folders go at start-up.
TEST(FilesScreen, SheetsReplaceWhatStoodThereAndNeverWriteThroughIt) {
    const struct {
        int32_t playMode;
        const char* sheet;
    } cases[] = {
        {3, "output_img/Plektora Classics/Circuit Breaker_NovG5.png"},
        {4, "delay_output_img/Circuit Breaker/Circuit Breaker_NovG5.png"},
    };
    for (const auto& c : cases) {
        const std::string root = sh::MakeProgramFolder("files-sheet-" + std::to_string(c.playMode));
        const std::string sheet = root + "/" + c.sheet;
        const std::string folder = fs::path(sheet).parent_path().string();
        fs::create_directories(folder);
        fs::create_directories(root + "/outside");
        sh::WriteText(root + "/outside/precious.png", "precious");
        fs::create_symlink(root + "/outside/precious.png", sheet);
        sh::WriteText(folder + "/older.png", "old sheet");
        fs::create_hard_link(folder + "/older.png", folder + "/older-copy.png");
        fs::create_symlink(root + "/outside/through-stale-link.png", folder + "/stale.png.pvx-tmp");
        fs::create_directories(root + "/output_img");
        sh::WriteText(root + "/output_img/x.png.pvx-tmp", "half");
        fs::create_directories(root + "/delay_output_img/Other/deeper");
        sh::WriteText(root + "/delay_output_img/Other/deeper/y.txt.pvx-tmp", "half");
        MakeFifo(root + "/img/wai1.png");
        Settings s;
        s.PLAYMODE = c.playMode;
        WriteSettings(root, s);
        sh::RunOptions options;
        options.script = "200 key down Space\n202 key up Space\n";
        options.extraArgs = {"--play", kDemoSong, "--chart", "NovG5"};
        options.maxFrames = 1500;
        options.timeoutSeconds = 120;
        const sh::RunResult run = sh::RunGameHeadless(root, options);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find(std::string("export: ") + c.sheet + "\n"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("drawn without the missing images img/wai1.png"), std::string::npos) << run.output;
        EXPECT_FALSE(IsLink(sheet));
        const std::string bytes = sh::ReadText(sheet);
        EXPECT_TRUE(bytes.size() > 8 && bytes.compare(1, 3, "PNG") == 0) << "no sheet";
        EXPECT_EQ(sh::ReadText(root + "/outside/precious.png"), "precious");
        EXPECT_EQ(sh::ReadText(folder + "/older-copy.png"), "old sheet");
        EXPECT_FALSE(fs::exists(root + "/outside/through-stale-link.png"));
        EXPECT_TRUE(TempNamesUnder(root).empty());
    }
}

namespace {

// The game started headless in its own process (output to a file), so that a test can signal it.
struct RunningGame {
    pid_t pid = -1;
    std::string outputPath;
    std::string Output() const { return sh::ReadText(outputPath); }
};

RunningGame StartGame(const std::string& root, const std::vector<std::string>& args) {
    RunningGame game;
    game.outputPath = root + "/output.txt";
    std::vector<std::string> argv = {PLEKTORA_BINARY, "--root", root, "--headless", "--max-frames", "100000000"};
    argv.insert(argv.end(), args.begin(), args.end());
    game.pid = fork();
    if (game.pid == 0) {
        if (!freopen(game.outputPath.c_str(), "w", stdout) || !freopen(game.outputPath.c_str(), "a", stderr)) _exit(126);
        setvbuf(stderr, nullptr, _IONBF, 0);
        std::vector<char*> raw;
        for (std::string& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        execv(raw[0], raw.data());
        _exit(127);
    }
    return game;
}

// Waits until ready() holds, at most ten seconds.
template <typename Ready>
bool WaitUntil(Ready&& ready) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// The exit status when the game ends within ten seconds; otherwise it is killed and -1 returned.
int WaitForExit(const RunningGame& game) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (waitpid(game.pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(game.pid, SIGKILL);
            waitpid(game.pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

// SIGTERM or SIGINT ends a game waiting at a screen as a closed window does: at once, exit code 0,
// every file it wrote whole. One case waits at the result of a play (which writes its record as it
// closes), one at the title, one at the message of a chart that is a FIFO.
TEST(FilesScreen, SigtermAndSigintEndAWaitingGameWithItsFilesWhole) {
    const struct {
        const char* name;
        int signal;
        const char* waitFor;   // the output that says the game waits at its screen (plays)
        bool play;             // a one-note chart picked on time: a record, then the result
        bool fifoChart;
    } cases[] = {
        {"SIGTERM at the result", SIGTERM, "result: player 1", true, false},
        {"SIGINT at the title", SIGINT, "", false, false},
        {"SIGTERM at a FIFO chart's message", SIGTERM, "NovG5.datが存在しないか開けません。", true, true},
    };
    for (const auto& c : cases) {
        const std::string root = sh::MakeProgramFolder(std::string("files-signal-") + std::to_string(c.signal) +
                                                           (c.fifoChart ? "-fifo" : ""),
                                                       {false, true});
        const std::string song = root + "/data/Cat/Song/";
        fs::create_directories(song);
        sh::WriteText(song + "conf.txt", "NovG5=1.00\r\n");
        if (c.fifoChart) MakeFifo(song + "NovG5.dat");
        else sh::WriteText(song + "NovG5.dat", "bpm=120\r\nnote=r4;\r\n");
        Settings s;
        WriteSettings(root, s);
        // The note meets the judge line about 930 ms into the play (106 px at 114 px/s).
        bool held[5] = {false, false, false, false, false};
        sh::WriteText(root + "/script.txt", sh::PickStroke(930, 1, 5, held, 0, sh::DefaultPlayKeys(root)));
        std::vector<std::string> args = {"--input", root + "/script.txt"};
        if (c.play) args.insert(args.end(), {"--play", "Cat/Song", "--chart", "NovG5"});
        const RunningGame game = StartGame(root, args);
        ASSERT_GT(game.pid, 0);
        // At the title: conf/set.conf is written at start-up, before the title comes.
        // conf/set.conf is written at start-up, before the title comes.
        const bool waiting = WaitUntil([&] {
            return c.play ? game.Output().find(c.waitFor) != std::string::npos : sh::Exists(root + "/conf/set.conf");
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(c.play ? 300 : 1000));
        const std::string record = sh::ReadText(song + "NovG.ski");
        const std::string setFile = sh::ReadText(root + "/conf/set.conf");
        kill(game.pid, c.signal);
        const int exitCode = WaitForExit(game);
        const std::string output = game.Output();
        EXPECT_TRUE(waiting) << c.name << ": never reached its screen\n" << output;
        EXPECT_EQ(exitCode, 0) << c.name << ": did not end at once, as a closed window does\n" << output;
        EXPECT_NE(output.find(c.signal == SIGTERM ? "SIGTERM received" : "SIGINT received"), std::string::npos)
            << c.name << output;
        if (c.play && !c.fifoChart) {
            // The result writes the record when it ends, by Enter or, as here, by the close.
            EXPECT_EQ(sh::ReadText(song + "NovG.ski"),
                      "AchievementRate=100.00\r\nFc=1\r\nClear=1\r\nPerfect=1\r\nGreat=0\r\nGood=0\r\nPoor=0\r\nMiss=0\r\n"
                      "MaxCombo=1\r\n")
                << c.name;
        } else {
            EXPECT_EQ(sh::ReadText(song + "NovG.ski"), record) << c.name;
        }
        EXPECT_FALSE(setFile.empty()) << c.name;
        EXPECT_EQ(sh::ReadText(root + "/conf/set.conf"), setFile) << c.name;
        EXPECT_TRUE(TempNamesUnder(root).empty()) << c.name;
    }
}
