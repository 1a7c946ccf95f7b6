// Files survive a crash: a helper writing the settings, the bindings, a record and a cache file in a
// loop is killed with SIGKILL at random moments; every file must then hold a whole old or new
// content and temporary files must not pile up. A full disk and a read-only folder make the writes
// fail cleanly with the old files kept.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "kit/files.h"
#include "library/chart_statistics.h"
#include "library/records.h"
#include "library/song_scan.h"
#include "menus/settings.h"
#include "tests/data/temp_folder.h"

namespace fs = std::filesystem;

namespace {

const char* const kSong = "data/Cat/Song/";

void MakeProgramFolder(const TempFolder& root) {
    root.MakeFolder("conf");
    root.Write(std::string(kSong) + "conf.txt", "NovG5=5.50\r\n");
}

std::string ReadOrEmpty(const std::string& path) { return ReadWholeFile(path).value_or(std::string()); }

std::vector<std::string> TempFilesUnder(const std::string& root) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (IsAtomicTempName(entry.path().filename().string())) found.push_back(entry.path().string());
    }
    return found;
}

// A file is whole when it is exactly what the writer makes of the values read back from it.
void ExpectWholeSettings(const std::string& bytes) {
    const Settings read = ParseSettingsText(bytes);
    Settings expected;
    expected.TIMING = read.TIMING;
    EXPECT_EQ(bytes, FormatSettingsText(expected)) << "seq.conf is not a whole file";
}

void ExpectWholeBindings(const std::string& bytes) {
    Bindings expected{};
    expected[0].value = ParseBindingsText(bytes)[0].value;
    EXPECT_EQ(bytes, FormatBindingsText(expected)) << "key.conf is not a whole file";
}

void ExpectWholeRecord(const std::string& bytes) {
    const size_t at = bytes.find("Perfect=");
    ASSERT_NE(at, std::string::npos) << "record without Perfect: " << bytes;
    const int32_t n = std::atoi(bytes.c_str() + at + 8);
    RecordFileContents expected;
    expected.rate = n / 100.0;
    expected.perfect = n;
    expected.maxCombo = n;
    EXPECT_EQ(bytes, FormatRecordFile(expected)) << "record file is not a whole file";
}

void ExpectWholeCache(const std::string& root, const std::string& bytes) {
    const SongLibrary library = ScanSongLibrary(root);
    ASSERT_EQ(library.categories.size(), 1u);
    EXPECT_EQ(bytes, FormatInfoFile(library.categories[0].songs[0], 9)) << "cache file is not a whole file";
}

struct Helper {
    pid_t pid = -1;
    int out = -1;
};

Helper StartHelper(const std::string& root, const char* mode = nullptr) {
    int pipeFds[2];
    EXPECT_EQ(pipe(pipeFds), 0);
    Helper h;
    h.pid = fork();
    if (h.pid == 0) {
        dup2(pipeFds[1], 1);
        close(pipeFds[0]);
        execl(PLEKTORA_FILE_WRITER_HELPER, "file_writer_helper", root.c_str(), mode, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    h.out = pipeFds[0];
    return h;
}

}  // namespace

TEST(CrashSafeFiles, KilledWriterLeavesWholeFilesAndNoPileOfTemporaryFiles) {
    TempFolder root;
    MakeProgramFolder(root);
    const std::string dir = root.path() + "/";
    const std::vector<std::string> files = {dir + "conf/seq.conf", dir + "conf/key.conf", dir + kSong + "NovG.ski",
                                            dir + kSong + "NovG5.info"};
    std::mt19937 random(14);
    std::uniform_int_distribution<int> delayMicros(0, 20000);
    std::vector<bool> existed(files.size(), false);
    constexpr int kKills = 120;
    for (int kill = 0; kill < kKills; ++kill) {
        Helper h = StartHelper(root.path());
        char ready[6] = {};
        ASSERT_EQ(read(h.out, ready, 6), 6) << "helper did not start";
        usleep(static_cast<useconds_t>(delayMicros(random)));
        ::kill(h.pid, SIGKILL);
        int status = 0;
        waitpid(h.pid, &status, 0);
        close(h.out);
        ASSERT_TRUE(WIFSIGNALED(status)) << "helper ended on its own";

        for (size_t i = 0; i < files.size(); ++i) {
            // Once a file exists it never goes away; the first kill may come before the first write.
            const bool exists = PathExists(files[i]);
            EXPECT_TRUE(exists || !existed[i]) << files[i] << " vanished after kill " << kill;
            existed[i] = existed[i] || exists;
        }
        if (existed[0]) ExpectWholeSettings(ReadOrEmpty(files[0]));
        if (existed[1]) ExpectWholeBindings(ReadOrEmpty(files[1]));
        if (existed[2]) ExpectWholeRecord(ReadOrEmpty(files[2]));
        if (existed[3]) ExpectWholeCache(root.path(), ReadOrEmpty(files[3]));
        // At most the one temporary file of the write that was cut short: start-up removed the rest.
        EXPECT_LE(TempFilesUnder(root.path()).size(), 1u) << "after kill " << kill;
        if (testing::Test::HasFailure()) break;
    }
    for (size_t i = 0; i < files.size(); ++i) EXPECT_TRUE(existed[i]) << files[i] << " never written";
    Helper clean = StartHelper(root.path(), "--clean-only");
    int status = 0;
    waitpid(clean.pid, &status, 0);
    close(clean.out);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(TempFilesUnder(root.path()).empty()) << "start-up left temporary files";
}

TEST(CrashSafeFiles, StartUpRemovesOnlyTheWritersTemporaryFiles) {
    TempFolder root;
    MakeProgramFolder(root);
    const std::vector<std::string> stale = {"conf/seq.conf.pvx-tmp", std::string(kSong) + "NovG.ski.pvx-tmp",
                                            std::string(kSong) + "music/AdjustTimer.txt.pvx-tmp",
                                            std::string(kSong) + "Movie/AdjustTimer.txt.pvx-tmp"};
    const std::vector<std::string> kept = {"conf/notes.tmp", std::string(kSong) + "NovG.ski",
                                           std::string(kSong) + "music/main.pvx-tmp.wav", "data/Cat/x.pvx-tmp"};
    for (const std::string& name : stale) root.Write(name, "half");
    for (const std::string& name : kept) root.Write(name, "mine");
    Helper clean = StartHelper(root.path(), "--clean-only");
    int status = 0;
    waitpid(clean.pid, &status, 0);
    close(clean.out);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (const std::string& name : stale) EXPECT_FALSE(PathExists(root.path() + "/" + name)) << name;
    for (const std::string& name : kept) EXPECT_EQ(ReadOrEmpty(root.path() + "/" + name), "mine") << name;
}

namespace {

enum class Trouble { kFullDisk, kReadOnly };

// Runs body in a child process whose program folder is a small file system of its own (a tmpfs in a
// private mount namespace, for root) that is then filled up or made read-only. Without the right to
// mount, a file size limit stands in for the full disk and the folder's write permission is removed
// for the read-only case. The child's test failures are printed by it and make it exit 1.
template <typename Body>
void WithTroubledFolder(Trouble trouble, const std::function<void(const std::string&)>& prepare, Body&& body) {
    TempFolder root;
    const pid_t pid = fork();
    if (pid == 0) {
        const std::string dir = root.path();
        const bool ownFileSystem = unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                                   mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") == 0;
        prepare(dir);
        if (trouble == Trouble::kFullDisk) {
            if (ownFileSystem) {
                // Fill the file system to the last byte.
                const int fd = ::open((dir + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
                const std::string block(512, 'x');
                while (::write(fd, block.data(), block.size()) > 0) {
                }
                while (::write(fd, "x", 1) > 0) {
                }
                ::close(fd);
            } else {
                signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{1, 1};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
        } else if (ownFileSystem) {
            mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr);
        } else {
            for (const auto& entry : fs::recursive_directory_iterator(dir))
                if (entry.is_directory()) chmod(entry.path().c_str(), 0555);
            chmod(dir.c_str(), 0555);
        }
        body(dir);
        if (!ownFileSystem && trouble == Trouble::kReadOnly)
            std::system(("chmod -R u+w " + dir).c_str());
        std::fflush(stdout);
        _exit(testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the checks in the child failed (above)";
}

void PrepareOldFiles(const std::string& dir) {
    MakeFolders(dir + "/conf");
    MakeFolders(dir + "/" + kSong + "music");
    ASSERT_TRUE(WriteFileAtomic(dir + "/" + kSong + "conf.txt", "NovG5=5.50\r\n"));
    ASSERT_TRUE(chdir(dir.c_str()) == 0);
    Settings old;
    old.TIMING = 123;
    ASSERT_TRUE(SaveSettings(old));
    ASSERT_TRUE(SaveBindings(Bindings{}));
    RecordFileContents record;
    record.rate = 50.0;
    record.perfect = 7;
    ASSERT_TRUE(WriteFileAtomic(std::string(kSong) + "NovG.ski", FormatRecordFile(record)));
    ASSERT_TRUE(WriteFileAtomic(std::string(kSong) + "music/AdjustTimer.txt", "500"));
}

// Every writer fails, says so, and leaves the old file; the library in memory goes on working.
void WritesFailCleanly(const std::string& dir) {
    ASSERT_TRUE(chdir(dir.c_str()) == 0);
    const std::string oldSettings = ReadOrEmpty("conf/seq.conf");
    const std::string oldBindings = ReadOrEmpty("conf/key.conf");
    const std::string oldRecord = ReadOrEmpty(std::string(kSong) + "NovG.ski");
    const std::string oldOffset = ReadOrEmpty(std::string(kSong) + "music/AdjustTimer.txt");
    Settings changed;
    changed.TIMING = 456;
    EXPECT_FALSE(SaveSettings(changed));
    Bindings bindings{};
    bindings[0].value = 99;
    EXPECT_FALSE(SaveBindings(bindings));
    SongLibrary library = ScanSongLibrary(".");
    ASSERT_EQ(library.categories.size(), 1u);
    RecordWriteInput play;
    play.rate = 90.0;
    play.perfect = 100;
    EXPECT_EQ(RecordWriter(library, play), RecordWriteOutcome::kWriteFailed);
    RadarOf(library.categories[0].songs[0], 9).values[0] = 46;
    EXPECT_FALSE(WriteInfoFile(library, 0, 0, 9));
    EXPECT_FALSE(WriteFileAtomic(std::string(kSong) + "music/AdjustTimer.txt", "-20"));
    const SetFile set = LoadSetFile();   // start-up goes on without its set file
    EXPECT_EQ(set.newVer, kDefaultNewVer);

    EXPECT_EQ(ReadOrEmpty("conf/seq.conf"), oldSettings);
    EXPECT_EQ(ReadOrEmpty("conf/key.conf"), oldBindings);
    EXPECT_EQ(ReadOrEmpty(std::string(kSong) + "NovG.ski"), oldRecord);
    EXPECT_EQ(ReadOrEmpty(std::string(kSong) + "music/AdjustTimer.txt"), oldOffset);
    EXPECT_FALSE(PathExists(std::string(kSong) + "NovG5.info"));
    EXPECT_TRUE(TempFilesUnder(".").empty());
    EXPECT_EQ(LoadSettings().TIMING, 123);
}

}  // namespace

TEST(CrashSafeFiles, FullDiskKeepsTheOldFiles) { WithTroubledFolder(Trouble::kFullDisk, PrepareOldFiles, WritesFailCleanly); }

TEST(CrashSafeFiles, ReadOnlyFolderKeepsTheOldFiles) { WithTroubledFolder(Trouble::kReadOnly, PrepareOldFiles, WritesFailCleanly); }
