// The update through the real program: the title's status line and "Click!" link in the headless
// game, the --update direct start, and the release scripts end to end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/screens/screen_harness.h"
#include "tests/update/loopback_server.h"
#include "tests/update/test_archive.h"

namespace {

using namespace update_test;
using namespace screen_harness;

const std::string kTop = "PlektoraVX_1_3_2";
const std::string kOldProgram = "#!/bin/sh\necho old program\n";

RunOptions Options(const std::string& script, const std::string& captureFrames, int64_t maxFrames,
                   std::vector<std::string> extraArgs = {}) {
    RunOptions options;
    options.script = script;
    options.captureFrames = captureFrames;
    options.maxFrames = maxFrames;
    options.extraArgs = std::move(extraArgs);
    return options;
}

// The program folder's own files only: img/, sound/ and KD/ are links to the shared content and
// must never receive files, so this release carries none there.
std::vector<ZipEntry> ScreenRelease() {
    return {
        {kTop + "/", "", 040755},
        {kTop + "/PlektoraVX", "#!/bin/sh\necho new program\n", 0100755},
        {kTop + "/NEWS.txt", "what is new", 0100644},
        {kTop + "/data/", "", 040755},
        {kTop + "/conf/", "", 040755},
        {kTop + "/conf/update.conf", "Host=evil.example\r\n", 0100644},
    };
}

// 512 bytes every 50 ms of an announced 1 MiB: the trickle ends after 60 s, short of the whole
// archive. At 10 KiB/s it keeps the pace rule (16 KiB in every 10 s), so only the player, a closed
// window or a signal can end it sooner.
Reply SlowArchive() { return TrickleWithLength(1 << 20, 512, 50, 60000); }

struct Release {
    KeyPair key = MakeKeyPair();
    std::string version = "1.3.2";
    std::string archive;
    std::string signature;
    bool slow = false;
    LoopbackServer server{[this](const std::string& path) {
        if (path == "/kvt/sim/ver.txt") return Ok(version);
        if (path == "/kvt/sim/" + kTop + ".zip") return slow ? SlowArchive() : Ok(archive);
        if (path == "/kvt/sim/" + kTop + ".zip.sig") return Ok(signature);
        return Status(404);
    }};
    Release() {
        archive = MakeZip(ScreenRelease());
        signature = Sign(archive, key);
    }
    std::string Folder(const std::string& name) const {
        const std::string root = MakeProgramFolder(name, {false, true});
        WriteText(root + "/conf/update.conf", "Host=" + server.host() + "\r\nPublicKey=" + key.publicHex + "\r\n");
        WriteText(root + "/PlektoraVX", kOldProgram);
        return root;
    }
};

// Cyan (0, 255, 255) or magenta (200, 0, 200) text pixels on the status line: the link's columns.
struct LinkPixels {
    int cyan = 0;
    int magenta = 0;
    int firstX = 640;
    int lastX = -1;
};
LinkPixels FindLink(const Picture& picture) {
    LinkPixels link;
    for (int y = 455; y < 480; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const uint32_t p = picture.at(x, y);
            const bool cyan = p == 0x00FFFF;
            const bool magenta = p == 0xC800C8;
            link.cyan += cyan;
            link.magenta += magenta;
            if (cyan || magenta) {
                link.firstX = std::min(link.firstX, x);
                link.lastX = std::max(link.lastX, x);
            }
        }
    }
    return link;
}

TEST(UpdateScreen, StatusLineAndLinkFollowTheCheck) {
    Release release;
    // Up to date: the line names the version and no link is drawn.
    release.version = "1.3.1";
    const std::string same = release.Folder("update-same");
    const RunResult sameRun = RunGameHeadless(same, Options("", "8", 12));
    ASSERT_EQ(sameRun.exitCode, 0) << sameRun.output;
    const LinkPixels none = FindLink(LoadPicture(CapturePath(sameRun, 8)));
    EXPECT_EQ(none.cyan + none.magenta, 0);

    // A different version: the link appears after the line, magenta under the pointer.
    release.version = "1.3.2";
    const std::string other = release.Folder("update-offer");
    const RunResult offer = RunGameHeadless(other, Options("", "8", 12));
    ASSERT_EQ(offer.exitCode, 0) << offer.output;
    const LinkPixels link = FindLink(LoadPicture(CapturePath(offer, 8)));
    EXPECT_GT(link.cyan, 20);
    EXPECT_EQ(link.magenta, 0);
    ASSERT_LT(link.firstX, link.lastX);
    EXPECT_GT(link.firstX, 200);   // after the status text

    const int x = (link.firstX + link.lastX) / 2;
    const std::string script = "7 mouse move " + std::to_string(x) + " 466\n";
    const RunResult hover = RunGameHeadless(other, Options(script, "9", 12));
    const LinkPixels hovered = FindLink(LoadPicture(CapturePath(hover, 9)));
    EXPECT_GT(hovered.magenta, 20);
    EXPECT_EQ(hovered.cyan, 0);
    EXPECT_EQ(release.server.paths().size(), 3u);   // three version checks, no download yet
}

TEST(UpdateScreen, ClickInstallsWaitsForEnterAndEnds) {
    Release release;
    const std::string root = release.Folder("update-click");
    const RunResult probe = RunGameHeadless(root, Options("", "8", 12));
    const LinkPixels link = FindLink(LoadPicture(CapturePath(probe, 8)));
    ASSERT_LT(link.firstX, link.lastX);
    const int x = (link.firstX + link.lastX) / 2;

    const std::string script = "7 mouse move " + std::to_string(x) + " 466\n"
                               "9 mouse down left\n"
                               "10 mouse up left\n"
                               "30 key down Enter\n";
    const int64_t maxFrames = 2000;
    const RunResult run = RunGameHeadless(root, Options(script, "every:1", maxFrames));
    // The program ended by itself after Enter, long before the frame limit.
    ASSERT_EQ(run.exitCode, 0) << run.output;
    int64_t last = 0;
    while (Exists(CapturePath(run, last + 1))) ++last;
    EXPECT_LT(last, maxFrames - 1);
    EXPECT_EQ(ReadText(root + "/PlektoraVX"), "#!/bin/sh\necho new program\n");
    EXPECT_EQ(ReadText(root + "/PlektoraVX.old"), kOldProgram);
    EXPECT_EQ(ReadText(root + "/NEWS.txt"), "what is new");
    EXPECT_NE(ReadText(root + "/conf/update.conf").find(release.server.host()), std::string::npos);
    auto whiteOnStatusLine = [&](int64_t frame) {
        const Picture picture = LoadPicture(CapturePath(run, frame));
        int white = 0;
        for (int y = 458; y < 478; ++y)
            for (int x2 = 0; x2 < 640; ++x2) white += picture.at(x2, y) == 0xFFFFFF;
        return white;
    };
    // From frame 9 the progress messages are drawn in white; the last frame shows the success line,
    // grey like every status line, without the link.
    int progressFrames = 0;
    for (int64_t frame = 9; frame < last; ++frame) progressFrames += whiteOnStatusLine(frame) > 50;
    EXPECT_GE(progressFrames, 1);
    EXPECT_EQ(whiteOnStatusLine(last), 0);
    EXPECT_EQ(FindLink(LoadPicture(CapturePath(run, last))).cyan, 0);
}

// White pixels in a band of rows left of the menu: the update's progress line (bytes, per cent and
// the Esc hint) above its step message.
int WhiteInRows(const Picture& picture, int top, int bottom) {
    int white = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < 400; ++x) white += picture.at(x, y) == 0xFFFFFF;
    return white;
}

// The click position of the "Click!" link in a folder whose check offers an update.
int LinkX(const std::string& root) {
    const RunResult probe = RunGameHeadless(root, Options("", "8", 12));
    const LinkPixels link = FindLink(LoadPicture(CapturePath(probe, 8)));
    EXPECT_LT(link.firstX, link.lastX) << probe.output;
    return (link.firstX + link.lastX) / 2;
}

// A slow download no longer holds the title: the screen keeps drawing its progress, and Esc or a
// closed window ends the attempt at once (the server would go on for 60 s), removing the partial
// download and leaving the program as it was.
TEST(UpdateScreen, SlowDownloadShowsProgressAndEscOrACloseEndsIt) {
    const struct {
        const char* what;
        const char* stop;          // script line that ends the download, "" for the frame limit
        int64_t progressFrame;     // a frame during the download
        int64_t titleFrame;        // a frame of the title after it, or -1
        int64_t maxFrames;
    } cases[] = {
        {"Esc", "69 key down Esc\n71 key up Esc\n", 60, 95, 100},
        {"closed window", "", 45, -1, 50},
    };
    for (const auto& c : cases) {
        Release release;
        release.slow = true;
        const std::string root = release.Folder(std::string("update-slow-") + (c.titleFrame < 0 ? "close" : "esc"));
        const int x = LinkX(root);
        const std::string script = "7 mouse move " + std::to_string(x) + " 466\n9 mouse down left\n10 mouse up left\n" +
                                   c.stop;
        std::string frames = std::to_string(c.progressFrame);
        if (c.titleFrame >= 0) frames += "," + std::to_string(c.titleFrame);
        const auto start = std::chrono::steady_clock::now();
        const RunResult run = RunGameHeadless(root, Options(script, frames, c.maxFrames));
        const auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
        ASSERT_EQ(run.exitCode, 0) << c.what << run.output;
        // Far from the 60 s the server would have taken.
        EXPECT_LT(seconds, 30) << c.what;
        const Picture during = LoadPicture(CapturePath(run, c.progressFrame));
        ASSERT_TRUE(during.ok()) << c.what;
        EXPECT_GT(WhiteInRows(during, 440, 456), 100) << c.what << ": no progress line";
        EXPECT_GT(WhiteInRows(during, 458, 478), 100) << c.what << ": no download message";
        if (c.titleFrame >= 0) {
            // The title again: the cancel message in grey, no progress line, no link this visit.
            const Picture after = LoadPicture(CapturePath(run, c.titleFrame));
            ASSERT_TRUE(after.ok()) << c.what;
            EXPECT_EQ(WhiteInRows(after, 440, 478), 0) << c.what;
            EXPECT_EQ(FindLink(after).cyan + FindLink(after).magenta, 0) << c.what;
        }
        EXPECT_FALSE(Exists(root + "/temp/plektora.zip")) << c.what;
        EXPECT_EQ(ReadText(root + "/PlektoraVX"), kOldProgram) << c.what;
    }
}

// The game started headless in its own process, so that the test can send it SIGTERM.
struct RunningGame {
    pid_t pid = -1;
    std::string outputPath;
};

RunningGame StartGame(const std::string& root, const std::string& script) {
    RunningGame game;
    game.outputPath = root + "/output.txt";
    WriteText(root + "/script.txt", script);
    std::vector<std::string> argv = {PLEKTORA_BINARY, "--root", root, "--headless", "--input", root + "/script.txt"};
    game.pid = fork();
    if (game.pid == 0) {
        if (!freopen(game.outputPath.c_str(), "w", stdout) || !freopen(game.outputPath.c_str(), "a", stderr)) _exit(126);
        std::vector<char*> raw;
        for (std::string& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        execv(raw[0], raw.data());
        _exit(127);
    }
    return game;
}

// The exit code when the game ends within maxMs; otherwise it is killed and -1 returned.
int WaitForExit(const RunningGame& game, int maxMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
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

// The first SIGTERM during a slow download ends the game as a closed window does: the attempt is
// cancelled, the partial download removed, exit code 0.
TEST(UpdateScreen, SigtermDuringASlowDownloadEndsTheGame) {
    Release release;
    release.slow = true;
    const std::string root = release.Folder("update-slow-sigterm");
    const int x = LinkX(root);
    const RunningGame game =
        StartGame(root, "7 mouse move " + std::to_string(x) + " 466\n9 mouse down left\n10 mouse up left\n");
    ASSERT_GT(game.pid, 0);
    // The download has begun and some of it has arrived.
    bool downloading = false;
    for (int i = 0; i < 1000 && !downloading; ++i) {
        const std::vector<std::string> paths = release.server.paths();
        downloading = Exists(root + "/temp/plektora.zip") && !paths.empty() && paths.back() == "/kvt/sim/" + kTop + ".zip";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(game.pid, SIGTERM);
    // Within a second as the goal, with room for a busy machine; the server would go on for 60 s.
    const int exitCode = WaitForExit(game, 10000);
    const std::string output = ReadText(game.outputPath);
    EXPECT_TRUE(downloading) << output;
    EXPECT_EQ(exitCode, 0) << output;
    EXPECT_NE(output.find("SIGTERM received"), std::string::npos) << output;
    EXPECT_FALSE(Exists(root + "/temp/plektora.zip"));
    EXPECT_EQ(ReadText(root + "/PlektoraVX"), kOldProgram);
}

TEST(UpdateScreen, DirectUpdateFromTheCommandLine) {
    Release release;
    const std::string root = release.Folder("update-direct");
    const RunResult run = RunGameHeadless(root, Options("", "", 100, {"--update"}));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string expected =
        "最新バージョン1.3.2が公開されています(現在 1.3.1)　アップデート⇒\n"
        "ダウンロード開始...　パソコンを操作しないで下さい。1分程度かかる場合があります。\n"
        "解凍中...パソコンを操作しないで下さい。1分程度かかる場合があります。\n"
        "ファイルの移動中...パソコンを操作しないで下さい。1分程度かかる場合があります。\n"
        "アップデート完了。Enterで終了して再起動してください。\n";
    EXPECT_EQ(run.output, expected);
    EXPECT_EQ(ReadText(root + "/PlektoraVX"), "#!/bin/sh\necho new program\n");

    // A tampered archive: refused, exit 1, the program stays.
    release.archive[release.archive.size() / 3] ^= 0x20;
    const std::string tampered = release.Folder("update-direct-tampered");
    const RunResult refused = RunGameHeadless(tampered, Options("", "", 100, {"--update"}));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.output.find("更新ファイルの署名を確認できませんでした。"), std::string::npos) << refused.output;
    EXPECT_EQ(ReadText(tampered + "/PlektoraVX"), kOldProgram);

    // Already the newest: exit 1 without a download.
    release.version = "1.3.1";
    const RunResult newest = RunGameHeadless(tampered, Options("", "", 100, {"--update"}));
    EXPECT_EQ(newest.exitCode, 1);
    EXPECT_EQ(newest.output, "現在最新バージョンです 1.3.1\n");
}

// The maintainer's scripts: a key pair, a release built from a program folder and signed, then
// installed by --update.
TEST(UpdateScreen, ReleaseScriptsMakeAnInstallableUpdate) {
    const std::string work = MakeProgramFolder("update-scripts", {false, false});
    const std::string scripts = std::string(PLEKTORA_SOURCE_DIR) + "/scripts";
    const std::string built = work + "/built";
    WriteText(work + "/mk.sh", "set -e\nmkdir -p '" + built + "'/img '" + built + "'/data/Cat/Song '" + built +
                                   "'/conf '" + built + "'/temp\n"
                                   "printf 'new program' > '" + built + "'/PlektoraVX\nchmod 755 '" + built +
                                   "'/PlektoraVX\n"
                                   "printf 'pic' > '" + built + "'/img/a.png\n"
                                   "printf 'mine' > '" + built + "'/data/Cat/Song/conf.txt\n"
                                   "printf 'SPEED=1' > '" + built + "'/conf/seq.conf\n"
                                   // The maintainer's own files beside the program: never released.
                                   "mkdir -p '" + built + "'/output_img '" + built + "'/delay_output_img\n"
                                   "printf 'maintainer sheet' > '" + built + "'/output_img/sheet.png\n"
                                   "printf 'report' > '" + built + "'/delay_output_img/report.txt\n"
                                   "printf 'old' > '" + built + "'/PlektoraVX.old\n"
                                   "printf 'notes' > '" + built + "'/notes.txt\n");
    ASSERT_EQ(std::system(("sh '" + work + "/mk.sh'").c_str()), 0);
    const std::string key = work + "/release.pem";
    const std::string keyOutput = work + "/key.txt";
    ASSERT_EQ(std::system(("'" + scripts + "/make-update-key.sh' '" + key + "' > '" + keyOutput + "'").c_str()), 0);
    const std::string keyText = ReadText(keyOutput);
    const size_t at = keyText.find("PublicKey=");
    ASSERT_NE(at, std::string::npos) << keyText;
    const std::string publicHex = keyText.substr(at + 10, 64);
    // A second run never overwrites the key.
    EXPECT_NE(std::system(("'" + scripts + "/make-update-key.sh' '" + key + "' > /dev/null 2>&1").c_str()), 0);

    ASSERT_EQ(std::system(("cd '" + work + "' && '" + scripts + "/make-update.sh' 1.3.2 '" + key + "' '" + built +
                           "' > /dev/null")
                              .c_str()),
              0);
    const std::string archive = ReadText(work + "/PlektoraVX_1_3_2.zip");
    const std::string signature = ReadText(work + "/PlektoraVX_1_3_2.zip.sig");
    ASSERT_FALSE(archive.empty());
    ASSERT_EQ(signature.size(), 64u);

    LoopbackServer server([&](const std::string& path) {
        if (path == "/kvt/sim/ver.txt") return Ok("1.3.2");
        if (path == "/kvt/sim/PlektoraVX_1_3_2.zip") return Ok(archive);
        if (path == "/kvt/sim/PlektoraVX_1_3_2.zip.sig") return Ok(signature);
        return Status(404);
    });
    const std::string root = MakeProgramFolder("update-scripts-game", {false, false});
    WriteText(root + "/conf/update.conf", "Host=" + server.host() + "\r\nPublicKey=" + publicHex + "\r\n");
    WriteText(root + "/PlektoraVX", kOldProgram);
    WriteText(root + "/conf/seq.conf", "SPEED=20");
    ASSERT_EQ(std::system(("mkdir -p '" + root + "/output_img'").c_str()), 0);
    WriteText(root + "/output_img/sheet.png", "player's sheet");
    const RunResult run = RunGameHeadless(root, Options("", "", 100, {"--update"}));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(ReadText(root + "/PlektoraVX"), "new program");
    EXPECT_EQ(ReadText(root + "/img/a.png"), "pic");
    EXPECT_EQ(ReadText(root + "/conf/seq.conf"), "SPEED=20");
    EXPECT_FALSE(Exists(root + "/data/Cat"));
    // Only the program's own files came with the update.
    EXPECT_EQ(ReadText(root + "/output_img/sheet.png"), "player's sheet");
    EXPECT_FALSE(Exists(root + "/delay_output_img"));
    EXPECT_FALSE(Exists(root + "/notes.txt"));
    EXPECT_EQ(ReadText(root + "/PlektoraVX.old"), kOldProgram);
    struct stat st {};
    ASSERT_EQ(stat((root + "/PlektoraVX").c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IXUSR, 0u);
}

}  // namespace
