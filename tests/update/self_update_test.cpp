// The self-update in real program folders against a loopback server: signed archives install,
// everything else is refused without touching the program folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <thread>

#include "tests/data/temp_folder.h"
#include "tests/update/loopback_server.h"
#include "tests/update/test_archive.h"
#include "update/self_update.h"

namespace {

using namespace update_test;
namespace fs = std::filesystem;

const std::string kTop = "PlektoraVX_1_3_2";
const std::string kOldProgram = "#!/bin/sh\necho old program\n";

// Every file under root (path -> bytes; folders as "/"), leaving out one sub-folder.
std::map<std::string, std::string> Snapshot(const std::string& root, const std::string& skip) {
    std::map<std::string, std::string> files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string relative = fs::relative(it->path(), root).string();
        if (relative == skip) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_directory()) {
            files[relative] = "/";
        } else {
            std::ifstream in(it->path(), std::ios::binary);
            files[relative] = std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return files;
}

bool RunQuietly(const std::string& game, const VersionInfo& version, std::string& status) {
    UpdateMonitor monitor;
    return RunSelfUpdate(game, version, status, monitor);
}

// A program folder "game" inside the temporary folder, so writes beside it can be seen too.
struct UpdateFixture {
    TempFolder folder;
    KeyPair key = MakeKeyPair();
    std::string archive;
    std::string signature;
    bool serveSignature = true;
    LoopbackServer server{[this](const std::string& path) {
        if (path == "/kvt/sim/" + kTop + ".zip") return Ok(archive);
        if (path == "/kvt/sim/" + kTop + ".zip.sig" && serveSignature) return Ok(signature);
        return Status(404);
    }};

    UpdateFixture() {
        folder.Write("game/PlektoraVX", kOldProgram);
        folder.Write("game/data/Demo/Song/conf.txt", "NovG5=5.50\r\n");
        folder.Write("game/conf/seq.conf", "SPEED=20\r\n");
        folder.Write("game/img/title.png", "old title");
        folder.MakeFolder("game/temp");
    }
    std::string game() const { return folder.path() + "/game"; }
    void SetArchive(const std::vector<ZipEntry>& entries) {
        archive = MakeZip(entries);
        signature = Sign(archive, key);
    }
    VersionInfo Version() const {
        VersionInfo version;
        version.server = ParseUpdateConfText("Host=" + server.host() + "\r\nPublicKey=" + key.publicHex + "\r\n");
        version.NewestVersion = "1.3.2";
        version.VersionCheckResult = 0;
        return version;
    }
    bool Run(std::string& status, std::vector<std::string>* messages = nullptr) {
        UpdateMonitor monitor([messages](const std::string& message) {
            if (messages != nullptr) messages->push_back(message);
        });
        return RunSelfUpdate(game(), Version(), status, monitor);
    }
};

TEST(SelfUpdate, SignedArchiveReplacesTheProgramAndKeepsDataAndConf) {
    UpdateFixture f;
    f.SetArchive(ReleaseEntries("1.3.2"));
    fs::remove_all(f.game() + "/temp");   // made when missing
    std::string status = "before";
    std::vector<std::string> messages;
    ASSERT_TRUE(f.Run(status, &messages));

    EXPECT_EQ(status, "アップデート完了。Enterで終了して再起動してください。");
    const std::vector<std::string> progress = {kUpdateMsgDownload, kUpdateMsgExtract, kUpdateMsgMove};
    EXPECT_EQ(messages, progress);
    EXPECT_EQ(f.folder.Read("game/PlektoraVX"), "#!/bin/sh\necho new program 1.3.2\n");
    EXPECT_EQ(f.folder.Read("game/PlektoraVX.old"), kOldProgram);
    struct stat st {};
    ASSERT_EQ(stat((f.game() + "/PlektoraVX").c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IXUSR, 0u);
    EXPECT_EQ(f.folder.Read("game/img/new.png"), "new picture");
    EXPECT_EQ(f.folder.Read("game/img/title.png"), "old title");
    EXPECT_EQ(f.folder.Read("game/conf/seq.conf"), "SPEED=20\r\n");
    EXPECT_EQ(f.folder.Read("game/data/Demo/Song/conf.txt"), "NovG5=5.50\r\n");
    EXPECT_EQ(f.folder.Read("game/temp/plektora.zip"), f.archive);
    EXPECT_FALSE(f.folder.Exists("game/temp/" + kTop));
}

TEST(SelfUpdate, ProgramFileGetsItsExecutableBitFromAnyArchive) {
    UpdateFixture f;
    std::vector<ZipEntry> entries = ReleaseEntries("1.3.2");
    for (ZipEntry& entry : entries) entry.unixMode = 0;   // made where files carry no modes
    f.SetArchive(entries);
    std::string status;
    ASSERT_TRUE(f.Run(status));
    struct stat st {};
    ASSERT_EQ(stat((f.game() + "/PlektoraVX").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    ASSERT_EQ(stat((f.game() + "/img/new.png").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0111, 0u);
}

TEST(SelfUpdate, RefusedAttemptsChangeNothing) {
    struct Case {
        const char* what;
        std::function<void(UpdateFixture&)> prepare;
        const char* status;
        bool extracted;   // the archive was unpacked into temp/ before the step that failed
    };
    auto withEntry = [](ZipEntry extra) {
        return [extra](UpdateFixture& f) {
            std::vector<ZipEntry> entries = ReleaseEntries("1.3.2");
            entries.push_back(extra);
            f.SetArchive(entries);
        };
    };
    const Case cases[] = {
        {"tampered archive",
         [](UpdateFixture& f) {
             f.SetArchive(ReleaseEntries("1.3.2"));
             f.archive[f.archive.size() / 2] ^= 1;
         },
         kUpdateMsgBadSignature, false},
        {"missing signature",
         [](UpdateFixture& f) {
             f.SetArchive(ReleaseEntries("1.3.2"));
             f.serveSignature = false;
         },
         kUpdateMsgBadSignature, false},
        {"short signature",
         [](UpdateFixture& f) {
             f.SetArchive(ReleaseEntries("1.3.2"));
             f.signature.pop_back();
         },
         kUpdateMsgBadSignature, false},
        {"wrong key",
         [](UpdateFixture& f) {
             f.SetArchive(ReleaseEntries("1.3.2"));
             f.key = MakeKeyPair();
         },
         kUpdateMsgBadSignature, false},
        {"climbing entry", withEntry({kTop + "/../../evil.txt", "evil", 0100644}), kUpdateMsgExtractFailed, false},
        {"climbing backslash entry", withEntry({kTop + "\\..\\..\\evil.txt", "evil", 0}), kUpdateMsgExtractFailed, false},
        {"absolute entry", withEntry({"/tmp/plektora-evil.txt", "evil", 0100644}), kUpdateMsgExtractFailed, false},
        {"symbolic link", withEntry({kTop + "/img/link", "/etc", 0120777}), kUpdateMsgExtractFailed, false},
        {"another top folder",
         [](UpdateFixture& f) {
             std::vector<ZipEntry> entries = ReleaseEntries("1.3.3");
             f.SetArchive(entries);
         },
         kUpdateMsgExtractFailed, false},
        {"no program file",
         [](UpdateFixture& f) {
             std::vector<ZipEntry> entries = ReleaseEntries("1.3.2");
             entries.erase(entries.begin() + 1);
             f.SetArchive(entries);
         },
         kUpdateMsgExtractFailed, false},
        {"not a zip", [](UpdateFixture& f) { f.archive = "not a zip"; f.signature = Sign(f.archive, f.key); },
         kUpdateMsgExtractFailed, false},
        {"no conf folder",
         [](UpdateFixture& f) {
             std::vector<ZipEntry> entries = ReleaseEntries("1.3.2");
             entries.resize(entries.size() - 2);
             f.SetArchive(entries);
         },
         kUpdateMsgTempConf, true},
        {"no data folder",
         [](UpdateFixture& f) {
             std::vector<ZipEntry> entries = ReleaseEntries("1.3.2");
             entries.erase(entries.begin() + 4, entries.begin() + 6);
             f.SetArchive(entries);
         },
         kUpdateMsgTempData, true},
        {"backup of the program cannot be made",
         [](UpdateFixture& f) {
             f.SetArchive(ReleaseEntries("1.3.2"));
             f.folder.Write("game/PlektoraVX.old/keep", "a folder in the way");
         },
         kUpdateMsgNotCompleted, true},
        // It would replace the backup of the running program.
        {"entry named PlektoraVX.old", withEntry({kTop + "/PlektoraVX.old", "evil", 0100755}), kUpdateMsgExtractFailed,
         false},
        {"entry under temp", withEntry({kTop + "/temp/PlektoraVX.new", "evil", 0100755}), kUpdateMsgExtractFailed,
         false},
    };
    for (const Case& c : cases) {
        UpdateFixture f;
        c.prepare(f);
        const auto before = Snapshot(f.folder.path(), "game/temp");
        std::string status = "before";
        EXPECT_FALSE(f.Run(status)) << c.what;
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_EQ(Snapshot(f.folder.path(), "game/temp"), before) << c.what;
        EXPECT_FALSE(fs::exists("/tmp/plektora-evil.txt")) << c.what;
        EXPECT_EQ(f.folder.Exists("game/temp/" + kTop), c.extracted) << c.what;
        if (c.status == kUpdateMsgBadSignature) {
            EXPECT_FALSE(f.folder.Exists("game/temp/plektora.zip")) << c.what;
        }
    }
}

TEST(SelfUpdate, RefusedBeforeAnyDownload) {
    UpdateFixture f;
    f.SetArchive(ReleaseEntries("1.3.2"));
    VersionInfo version = f.Version();
    std::string status;
    version.server.hasPublicKey = false;
    EXPECT_FALSE(RunQuietly(f.game(), version, status));
    EXPECT_EQ(status, kUpdateMsgNoKey);
    // Not a usable name, or not newer than the program: a downgrade is never fetched.
    for (const char* offered : {"../1", "1.3.1", "1.3.0", "1.3", "0.9.9", "1.3.2-rc1"}) {
        version = f.Version();
        version.NewestVersion = offered;
        status.clear();
        EXPECT_FALSE(RunQuietly(f.game(), version, status)) << offered;
        EXPECT_EQ(status, kUpdateMsgBadVersion) << offered;
    }
    EXPECT_EQ(f.server.connections(), 0);
    EXPECT_EQ(f.folder.Read("game/PlektoraVX"), kOldProgram);
}

TEST(SelfUpdate, DownloadFailures) {
    UpdateFixture f;
    f.archive.clear();
    LoopbackServer missing([](const std::string&) { return Status(404); });
    VersionInfo version = f.Version();
    version.server = ParseUpdateConfText("Host=" + missing.host() + "\r\nPublicKey=" + f.key.publicHex);
    std::string status;
    EXPECT_FALSE(RunQuietly(f.game(), version, status));
    EXPECT_EQ(status, kUpdateMsgDownloadFailed);
    EXPECT_FALSE(f.folder.Exists("game/temp/plektora.zip"));
}

// Whatever stands at the download's name is removed before the download: a FIFO there used to
// block the open for ever, and a link was refused (or, followed, would have written elsewhere).
TEST(SelfUpdate, DownloadReplacesWhatStandsAtItsName) {
    const struct {
        const char* what;
        std::function<void(const std::string& path, const std::string& outside)> make;
    } cases[] = {
        {"a FIFO", [](const std::string& path, const std::string&) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }},
        {"a link", [](const std::string& path, const std::string& outside) {
             ASSERT_EQ(symlink(outside.c_str(), path.c_str()), 0);
         }},
        {"an old download", [](const std::string& path, const std::string&) {
             std::ofstream(path) << "an older archive";
         }},
        {"an empty folder", [](const std::string& path, const std::string&) { fs::create_directory(path); }},
    };
    for (const auto& c : cases) {
        UpdateFixture f;
        f.SetArchive(ReleaseEntries("1.3.2"));
        const std::string path = f.game() + "/temp/plektora.zip";
        const std::string outside = f.folder.Write("players-file.txt", "keep me");
        c.make(path, outside);
        std::string status;
        auto attempt = std::async(std::launch::async, [&] { return f.Run(status); });
        if (attempt.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // Let a blocked open go on, so the test can end.
            const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
            attempt.wait();
            if (reader >= 0) ::close(reader);
            ADD_FAILURE() << c.what << ": the attempt hung";
            continue;
        }
        EXPECT_TRUE(attempt.get()) << c.what << ": " << status;
        EXPECT_EQ(f.folder.Read("game/PlektoraVX"), "#!/bin/sh\necho new program 1.3.2\n") << c.what;
        EXPECT_EQ(f.folder.Read("game/temp/plektora.zip"), f.archive) << c.what;
        EXPECT_EQ(f.folder.Read("players-file.txt"), "keep me") << c.what;
    }
}

// A cancel request stops the attempt: before it starts (nothing is fetched) or in the middle of a
// slow download (within a moment, not when the server is done); the partial download is removed
// and the program stays as it was.
TEST(SelfUpdate, CancelStopsTheAttemptAndRemovesTheDownload) {
    for (const bool midway : {false, true}) {
        UpdateFixture f;
        // 1 KiB every 50 ms of an announced 1 MiB: 20 s to the end.
        LoopbackServer slow([](const std::string&) { return TrickleWithLength(1 << 20, 1024, 50, 20000); });
        VersionInfo version = f.Version();
        version.server = ParseUpdateConfText("Host=" + slow.host() + "\r\nPublicKey=" + f.key.publicHex);
        UpdateMonitor monitor;
        if (!midway) monitor.RequestCancel();
        std::string status;
        auto attempt = std::async(std::launch::async, [&] { return RunSelfUpdate(f.game(), version, status, monitor); });
        if (midway) {
            // Wait for bytes to arrive, then cancel.
            for (int i = 0; i < 500 && monitor.Read().receivedBytes < 4096; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const UpdateView view = monitor.Read();
            EXPECT_EQ(view.step, UpdateStep::kDownload);
            EXPECT_GE(view.receivedBytes, 4096u);
            EXPECT_EQ(view.totalBytes, 1u << 20);
            EXPECT_TRUE(f.folder.Exists("game/temp/plektora.zip"));
            monitor.RequestCancel();
        }
        ASSERT_EQ(attempt.wait_for(std::chrono::seconds(10)), std::future_status::ready) << midway;
        EXPECT_FALSE(attempt.get()) << midway;
        EXPECT_EQ(status, kUpdateMsgCancelled) << midway;
        EXPECT_FALSE(f.folder.Exists("game/temp/plektora.zip")) << midway;
        EXPECT_EQ(f.folder.Read("game/PlektoraVX"), kOldProgram) << midway;
        EXPECT_EQ(slow.connections(), midway ? 1 : 0);
    }
}

// A name beginning with "." is neither moved nor removed, so its folder stays and the move step
// fails before the program is replaced: the old program stays and the player is told to finish by
// hand.
TEST(SelfUpdate, DotEntryStopsTheMoveBeforeTheProgramIsReplaced) {
    for (const std::string& dotEntry : {kTop + "/.notes", kTop + "/img/.notes"}) {
        UpdateFixture f;
        std::vector<ZipEntry> entries = ReleaseEntries("1.3.2");
        entries.push_back({dotEntry, "x", 0100644});
        f.SetArchive(entries);
        std::string status;
        EXPECT_FALSE(f.Run(status)) << dotEntry;
        EXPECT_EQ(status, kUpdateMsgNotCompleted) << dotEntry;
        EXPECT_EQ(f.folder.Read("game/PlektoraVX"), kOldProgram) << dotEntry;
        EXPECT_EQ(f.folder.Read("game/PlektoraVX.old"), kOldProgram) << dotEntry;
        EXPECT_TRUE(f.folder.Exists("game/temp/" + dotEntry)) << dotEntry;
    }
}

// A release that adds files, replaces one, and reaches into a nested folder.
std::vector<ZipEntry> NestedRelease() {
    std::vector<ZipEntry> entries = ReleaseEntries("1.3.2");
    entries.push_back({kTop + "/img/title.png", "new title", 0100644});
    entries.push_back({kTop + "/NEWS.txt", "what is new", 0100644});
    entries.push_back({kTop + "/sound/", "", 040755});
    entries.push_back({kTop + "/sound/se/", "", 040755});
    entries.push_back({kTop + "/sound/se/hit.wav", "new hit", 0100644});
    return entries;
}

// A kill at any point of the installation (the installation stopped before each of its steps in
// turn, with hard links, and around the backup with the copy that file systems without hard links
// need) leaves a whole
// program, the old or the new one, a whole backup when there is one, and the player's conf/ and
// data/ as they were; a later attempt then completes.
TEST(SelfUpdate, KillAtEveryInstallStepLeavesAWholeProgram) {
    const std::string kEarlierBackup = "#!/bin/sh\necho the one before\n";
    const std::string kNewProgram = "#!/bin/sh\necho new program 1.3.2\n";
    // The release unpacked once, as the update leaves it before the installation; each run below
    // installs a copy of it.
    TempFolder unpacked;
    const std::string zip = unpacked.Write("plektora.zip", MakeZip(NestedRelease()));
    ASSERT_TRUE(ExtractArchive(unpacked.path(), zip, kTop));
    ASSERT_TRUE(RemoveTree(unpacked.path() + "/" + kTop + "/data") && RemoveTree(unpacked.path() + "/" + kTop + "/conf"));

    auto isExecutable = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IXUSR) != 0;
    };
    for (const bool noHardLinks : {false, true}) {
        int stepsOfAWholeInstall = -1;
        for (int stop = 0; stop < 100 && stepsOfAWholeInstall < 0; ++stop) {
            // The copy differs from the link in the first step only: past it, the whole run.
            if (noHardLinks && stop == 2) stop = 19;
            const std::string what = std::string(noHardLinks ? "copy" : "link") + " stop " + std::to_string(stop);
            TempFolder folder;
            const std::string game = folder.path() + "/game";
            folder.Write("game/PlektoraVX", kOldProgram);
            fs::permissions(game + "/PlektoraVX", fs::perms(0755));
            folder.Write("game/PlektoraVX.old", kEarlierBackup);
            folder.Write("game/img/title.png", "old title");
            folder.Write("game/data/Demo/Song/conf.txt", "NovG5=5.50\r\n");
            folder.Write("game/data/Demo/Song/NovG.ski", "record");
            folder.Write("game/conf/seq.conf", "SPEED=20\r\n");
            const auto data = Snapshot(game + "/data", "");
            const auto conf = Snapshot(game + "/conf", "");
            const std::string extraction = game + "/temp/" + kTop;
            auto unpack = [&] {
                fs::create_directories(game + "/temp");
                fs::remove_all(extraction);
                fs::copy(unpacked.path() + "/" + kTop, extraction, fs::copy_options::recursive);
            };
            unpack();

            InstallFaults faults;
            faults.stopBeforeStep = stop;
            faults.noHardLinks = noHardLinks;
            const bool whole = InstallExtractedTree(extraction, game, faults);
            if (whole) stepsOfAWholeInstall = stop;

            const std::string program = folder.Read("game/PlektoraVX");
            EXPECT_TRUE(program == kOldProgram || (whole && program == kNewProgram)) << what << ": " << program;
            EXPECT_TRUE(isExecutable(game + "/PlektoraVX")) << what;
            if (folder.Exists("game/PlektoraVX.old")) {
                const std::string backup = folder.Read("game/PlektoraVX.old");
                EXPECT_TRUE(backup == kEarlierBackup || backup == kOldProgram) << what << ": " << backup;
            }
            EXPECT_EQ(Snapshot(game + "/data", ""), data) << what;
            EXPECT_EQ(Snapshot(game + "/conf", ""), conf) << what;

            // After the kill, the next attempt (unpacking again) completes the installation.
            if (!whole) {
                unpack();
                ASSERT_TRUE(InstallExtractedTree(extraction, game, InstallFaults{-1, noHardLinks})) << what;
            }
            EXPECT_EQ(folder.Read("game/PlektoraVX"), kNewProgram) << what;
            EXPECT_TRUE(isExecutable(game + "/PlektoraVX")) << what;
            EXPECT_EQ(folder.Read("game/PlektoraVX.old"), kOldProgram) << what;
            EXPECT_TRUE(isExecutable(game + "/PlektoraVX.old")) << what;
            EXPECT_EQ(folder.Read("game/img/title.png"), "new title") << what;
            EXPECT_EQ(folder.Read("game/sound/se/hit.wav"), "new hit") << what;
            EXPECT_EQ(folder.Read("game/NEWS.txt"), "what is new") << what;
            EXPECT_FALSE(folder.Exists("game/temp/" + kTop)) << what;
            EXPECT_FALSE(folder.Exists("game/temp/PlektoraVX.new")) << what;
            EXPECT_EQ(Snapshot(game + "/data", ""), data) << what;
            EXPECT_EQ(Snapshot(game + "/conf", ""), conf) << what;
        }
        // Backup, 4 folders made, 5 files moved, 4 flushed, 4 removed, the program replaced.
        EXPECT_EQ(stepsOfAWholeInstall, 19) << noHardLinks;
    }
}

// The download gives up on a server that trickles (here at a test scale: 16 KiB in every 0.5 s
// window, 1.5 s in all) and at the deadline even when the pace is kept; a quick transfer passes both.
TEST(SelfUpdate, DownloadPaceAndDeadline) {
    TempFolder folder;
    const std::string path = folder.path() + "/plektora.zip";
    FetchLimits limits = ArchiveFetchLimits();
    limits.pace.windowMs = 500;
    limits.totalTimeoutMs = 1500;
    struct Case {
        const char* what;
        Reply reply;
        bool transferred;
    };
    const Case cases[] = {
        // 2 KiB/s for 20 s: without the pace rule the body would end normally after 20 s.
        {"trickle", Trickle(200, 100, 20000), false},
        // 320 KiB/s keeps the pace, but 20 s of it passes the deadline.
        {"steady past the deadline", Trickle(16384, 50, 20000), false},
        {"quick", Ok(std::string(300 * 1024, 'z')), true},
    };
    for (const Case& c : cases) {
        LoopbackServer server([&](const std::string&) { return c.reply; });
        const FetchResult result = FetchToFile("http://" + server.host() + "/a.zip", path, limits);
        EXPECT_EQ(result.transferred, c.transferred) << c.what;
        EXPECT_EQ(fs::exists(path), c.transferred) << c.what;
    }
    EXPECT_EQ(folder.Read("plektora.zip"), std::string(300 * 1024, 'z'));
}

// The game's own figures: at most 512 MiB, within 2048 s, 16 KiB in every 10 s.
TEST(SelfUpdate, ArchiveDownloadLimits) {
    const FetchLimits limits = ArchiveFetchLimits();
    EXPECT_EQ(limits.maxBytes, uint64_t{512} << 20);
    EXPECT_EQ(limits.totalTimeoutMs, 2048000);
    EXPECT_TRUE(limits.checkPace);
    EXPECT_EQ(limits.pace.windowMs, 10000);
    EXPECT_EQ(limits.pace.minBytes, 16u * 1024);
}

TEST(SelfUpdate, ExtractionLimitsGuardAgainstBombs) {
    TempFolder folder;
    const std::string zip = folder.Write("a.zip", MakeZip(ReleaseEntries("1.3.2")));
    ArchiveLimits limits;
    limits.maxTotalBytes = 40;
    EXPECT_FALSE(ExtractArchive(folder.path() + "/out", zip, kTop, limits));
    EXPECT_FALSE(folder.Exists("out/" + kTop));
    limits = ArchiveLimits{};
    limits.maxEntries = 5;
    EXPECT_FALSE(ExtractArchive(folder.path() + "/out", zip, kTop, limits));
    EXPECT_TRUE(ExtractArchive(folder.path() + "/out", zip, kTop));
    EXPECT_EQ(folder.Read("out/" + kTop + "/img/new.png"), "new picture");
}

}  // namespace
