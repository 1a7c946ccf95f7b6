// The self-update in real program folders against a loopback server: signed archives install,
// everything else is refused without touching the program folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>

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
        return RunSelfUpdate(game(), Version(), status, [messages](const std::string& message) {
            if (messages != nullptr) messages->push_back(message);
        });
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
        {"program file cannot be renamed",
         [](UpdateFixture& f) {
             f.SetArchive(ReleaseEntries("1.3.2"));
             f.folder.Write("game/PlektoraVX.old/keep", "a folder in the way");
         },
         kUpdateMsgNotCompleted, true},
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
    EXPECT_FALSE(RunSelfUpdate(f.game(), version, status, [](const std::string&) {}));
    EXPECT_EQ(status, kUpdateMsgNoKey);
    version = f.Version();
    version.NewestVersion = "../1";
    EXPECT_FALSE(RunSelfUpdate(f.game(), version, status, [](const std::string&) {}));
    EXPECT_EQ(status, kUpdateMsgBadVersion);
    EXPECT_EQ(f.server.connections(), 0);
}

TEST(SelfUpdate, DownloadFailures) {
    UpdateFixture f;
    f.archive.clear();
    LoopbackServer missing([](const std::string&) { return Status(404); });
    VersionInfo version = f.Version();
    version.server = ParseUpdateConfText("Host=" + missing.host() + "\r\nPublicKey=" + f.key.publicHex);
    std::string status;
    EXPECT_FALSE(RunSelfUpdate(f.game(), version, status, [](const std::string&) {}));
    EXPECT_EQ(status, kUpdateMsgDownloadFailed);
    EXPECT_FALSE(f.folder.Exists("game/temp/plektora.zip"));
}

// A name beginning with "." is neither moved nor removed, so its folder stays and the move step
// fails: the old program comes back and the player is told to finish by hand.
TEST(SelfUpdate, DotEntryStopsTheMoveAndRestoresTheProgram) {
    UpdateFixture f;
    std::vector<ZipEntry> entries = ReleaseEntries("1.3.2");
    entries.push_back({kTop + "/.notes", "x", 0100644});
    f.SetArchive(entries);
    std::string status;
    EXPECT_FALSE(f.Run(status));
    EXPECT_EQ(status, kUpdateMsgNotCompleted);
    EXPECT_EQ(f.folder.Read("game/PlektoraVX"), kOldProgram);
    EXPECT_TRUE(f.folder.Exists("game/temp/" + kTop + "/.notes"));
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
