// Files that are not what they seem: the writer's temporary name already taken (by a stale file, a
// folder, a FIFO, or a link planted to point outside the folder), start-up clean-up of such names,
// and readers given a FIFO, a folder or a device where a file is expected. Every reader case runs
// in a child process with a deadline, so a reader that blocks fails the test instead of hanging it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kit/files.h"
#include "tests/data/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Every path below root, as a set of relative names (links listed, not followed).
std::set<std::string> TreeOf(const std::string& root) {
    // std::filesystem does not follow directory links by default, so a link to the outside folder
    // is listed by its own name only, and a FIFO or a dangling link still shows as an entry.
    std::set<std::string> names;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
        names.insert(it->path().lexically_relative(root).string());
    return names;
}

// lstat looks at the link itself, not its target, so a link to a plain file still counts as a
// link; a missing path gives false.
bool IsLink(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// What a planted or stale temporary name can be. `outside` is a folder the game must never touch.
enum class Planted { kFile, kFolderWithFiles, kDanglingLink, kLinkToOutsideFile, kLinkToOutsideFolder, kFifo };

// The ASSERTs here return only from Plant, not from the calling test, so a failed plant is
// recorded and the loop goes on with the next case.
void Plant(Planted kind, const std::string& path, const std::string& outside) {
    switch (kind) {
        case Planted::kFile: ASSERT_TRUE(WriteFileAtomic(path, "half a file")); break;
        case Planted::kFolderWithFiles:
            ASSERT_TRUE(MakeFolders(path + "/inner"));
            ASSERT_TRUE(WriteFileAtomic(path + "/inner/x.txt", "x"));
            break;
        // The target does not exist, so a writer that followed the link would create
        // outside/created-through-link, which ExpectOutsideUntouched then reports.
        case Planted::kDanglingLink: ASSERT_EQ(symlink((outside + "/created-through-link").c_str(), path.c_str()), 0); break;
        case Planted::kLinkToOutsideFile: ASSERT_EQ(symlink((outside + "/precious.txt").c_str(), path.c_str()), 0); break;
        case Planted::kLinkToOutsideFolder: ASSERT_EQ(symlink(outside.c_str(), path.c_str()), 0); break;
        // Opening a FIFO for writing blocks until a reader opens it, which is why the writer runs
        // under EndsPromptly.
        case Planted::kFifo: ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); break;
    }
}

// Drives both the writer test and the clean-up test; each entry gets a fresh Sandbox.
const struct PlantedCase {
    const char* name;
    Planted kind;
} kPlantedCases[] = {
    {"stale file", Planted::kFile},
    {"folder with files", Planted::kFolderWithFiles},
    {"dangling link to outside", Planted::kDanglingLink},
    {"link to an outside file", Planted::kLinkToOutsideFile},
    {"link to an outside folder", Planted::kLinkToOutsideFolder},
    {"FIFO", Planted::kFifo},
};

struct Sandbox {
    TempFolder temp;
    std::string folder;    // where the game writes
    std::string outside;   // elsewhere: must stay as it is
    std::set<std::string> outsideBefore;
    // temp is declared first, so it is built before folder and outside read temp.path();
    // reordering the fields would break this.
    Sandbox() : folder(temp.path() + "/song"), outside(temp.path() + "/outside") {
        temp.Write("song/.keep", "");
        temp.Write("outside/precious.txt", "precious");
        temp.Write("outside/sub/other.txt", "other");
        // Taken last, so the snapshot holds precious.txt, sub and sub/other.txt.
        outsideBefore = TreeOf(outside);
    }
    // Compares names and contents, so it catches a file added or removed outside and also one
    // overwritten through a link.
    void ExpectOutsideUntouched(const char* name) const {
        EXPECT_EQ(TreeOf(outside), outsideBefore) << name << ": a file appeared or went outside";
        EXPECT_EQ(temp.Read("outside/precious.txt"), "precious") << name;
        EXPECT_EQ(temp.Read("outside/sub/other.txt"), "other") << name;
    }
};

}  // namespace

namespace {

// Runs body in a child process; true when it ends (with exit code 0) within the deadline. A child
// still running then is killed: a reader that blocks shows as a failure, never as a hung test.
bool EndsPromptly(const std::function<bool()>& body, std::string& why) {
    // The body's own EXPECTs are not reported from the child; only its exit code comes back.
    const pid_t child = fork();
    // _exit skips atexit handlers and destructors, so the child does not run the test framework's
    // shutdown a second time.
    if (child == 0) _exit(body() ? 0 : 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs, so this loop polls every 5 ms
    // until the child ends or the deadline passes.
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            // Reaps the killed child so no zombie is left behind.
            waitpid(child, &status, 0);
            why = "still blocked after 10 s";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // why is set even on success, and callers print it only on failure; a child ended by a signal
    // is reported as crashed.
    why = WIFEXITED(status) ? "wrong answer" : "crashed";
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

TEST(FileSafety, WriterReplacesWhateverHasItsTemporaryNameAndWritesOnlyItsOwnFile) {
    for (const PlantedCase& c : kPlantedCases) {
        Sandbox box;
        const std::string target = box.folder + "/AdjustTimer.txt";
        // The target already holds "old", so the writer must replace an existing file and not just
        // create one.
        ASSERT_TRUE(WriteFileAtomic(target, "old"));
        Plant(c.kind, target + kAtomicTempSuffix, box.outside);
        std::string why;
        // The write happens in the child, but the parent checks the result on disk, which both
        // processes share.
        EXPECT_TRUE(EndsPromptly([&] { return WriteFileAtomic(target, "-20"); }, why)) << c.name << ": " << why;
        EXPECT_EQ(box.temp.Read("song/AdjustTimer.txt"), "-20") << c.name;
        EXPECT_FALSE(IsLink(target)) << c.name;
        // Proves that whatever held the temporary name is gone, including the folder and its inner
        // file, and that nothing else was left.
        EXPECT_EQ(TreeOf(box.folder), (std::set<std::string>{".keep", "AdjustTimer.txt"})) << c.name;
        box.ExpectOutsideUntouched(c.name);
    }
}

// Here the target itself is a link to precious.txt: the write must replace the link, not write
// through it.
TEST(FileSafety, AFileWrittenWhereALinkStoodReplacesTheLink) {
    Sandbox box;
    const std::string target = box.folder + "/NovG.ski";
    ASSERT_EQ(symlink((box.outside + "/precious.txt").c_str(), target.c_str()), 0);
    EXPECT_TRUE(WriteFileAtomic(target, "record"));
    EXPECT_FALSE(IsLink(target));
    EXPECT_EQ(box.temp.Read("song/NovG.ski"), "record");
    box.ExpectOutsideUntouched("link as the target");
}

TEST(FileSafety, StartUpCleanUpRemovesTemporaryNamesOfEveryKindAndFollowsNoLink) {
    for (const PlantedCase& c : kPlantedCases) {
        Sandbox box;
        Plant(c.kind, box.folder + "/seq.conf" + kAtomicTempSuffix, box.outside);
        box.temp.Write("song/seq.conf", "kept");
        box.temp.Write("song/main.pvx-tmp.wav", "kept too");
        // Exactly one removal for every kind, including a whole folder or a FIFO; seq.conf and
        // main.pvx-tmp.wav, which has pvx-tmp before its extension, are kept.
        EXPECT_EQ(RemoveStaleTempFiles(box.folder), 1) << c.name;
        EXPECT_EQ(TreeOf(box.folder), (std::set<std::string>{".keep", "seq.conf", "main.pvx-tmp.wav"})) << c.name;
        box.ExpectOutsideUntouched(c.name);
    }
}

TEST(FileSafety, CleanUpBelowASheetFolderReachesEveryRealSubfolderButNoLinkedOne) {
    Sandbox box;
    // Written after the Sandbox took its snapshot, so the snapshot is taken again on the next
    // line.
    box.temp.Write("outside/linked.png.pvx-tmp", "not ours to remove");
    box.outsideBefore = TreeOf(box.outside);
    const std::string sheets = box.folder + "/output_img";
    // These writes also create output_img and its subfolders, which the symlink and mkfifo calls
    // below need.
    box.temp.Write("song/output_img/Cat A/Song_NovG5.png.pvx-tmp", "half");
    box.temp.Write("song/output_img/Cat A/Song_NovG5.png", "whole");
    box.temp.Write("song/output_img/Cat B/deeper/x.png.pvx-tmp", "half");
    ASSERT_EQ(symlink(box.outside.c_str(), (sheets + "/Linked").c_str()), 0);
    ASSERT_EQ(mkfifo((sheets + "/Cat B/y.txt.pvx-tmp").c_str(), 0644), 0);
    ASSERT_EQ(symlink("/nowhere", (sheets + "/z.png.pvx-tmp").c_str()), 0);
    // Four removals: the two half .png files, the FIFO in Cat B and the dangling link z.png;
    // outside/linked.png.pvx-tmp, reachable only through Linked, is not touched.
    EXPECT_EQ(RemoveStaleTempFilesBelow(sheets), 4);
    // Linked itself stays, as a link.
    EXPECT_EQ(TreeOf(sheets), (std::set<std::string>{"Cat A", "Cat A/Song_NovG5.png", "Cat B", "Cat B/deeper", "Linked"}));
    box.ExpectOutsideUntouched("linked folder below");
}


TEST(FileSafety, ReadersRefuseFifosFoldersAndDevicesAtOnceAndStillReadPlainFiles) {
    TempFolder temp;
    const std::string dir = temp.path();
    temp.Write("plain.txt", "bpm=120\r\nnote=r4;\r\n");
    ASSERT_EQ(symlink((dir + "/plain.txt").c_str(), (dir + "/link.txt").c_str()), 0);
    // A FIFO with no writer blocks an open for reading, so a reader that opens before checking the
    // kind hangs here, and EndsPromptly turns that into a failure.
    ASSERT_EQ(mkfifo((dir + "/NovG5.dat").c_str(), 0644), 0);
    ASSERT_EQ(symlink((dir + "/NovG5.dat").c_str(), (dir + "/fifo-link.dat").c_str()), 0);
    temp.MakeFolder("folder.txt");
    const struct {
        const char* name;
        std::string path;
        bool plain;
    } cases[] = {
        {"plain file", dir + "/plain.txt", true},
        {"link to a plain file", dir + "/link.txt", true},
        {"plain file, other case", dir + "/PLAIN.TXT", true},
        {"FIFO", dir + "/NovG5.dat", false},
        {"link to a FIFO", dir + "/fifo-link.dat", false},
        {"FIFO, other case", dir + "/novg5.DAT", false},
        {"folder", dir + "/folder.txt", false},
        {"character device", "/dev/zero", false},
        {"missing", dir + "/missing.txt", false},
    };
    for (const auto& c : cases) {
        const std::string path = c.path;
        const bool plain = c.plain;
        std::string why;
        EXPECT_TRUE(EndsPromptly(
            [&] {
                const std::optional<std::string> whole = ReadWholeFile(path);
                // For plain cases the whole text must come back byte for byte, CRLFs included.
                if (whole.has_value() != plain || (plain && *whole != "bpm=120\r\nnote=r4;\r\n")) return false;
                const int handle = FileRead_open(path.c_str());
                char line[256];
                // KitFileGets returns the length without the line end, so "bpm=120" gives 7.
                if ((handle != 0) != plain || (plain && (KitFileGets(line, 256, handle) != 7 || std::string(line) != "bpm=120")))
                    return false;
                KitFileClose(handle);
                // Only plain.txt and link.txt should pass: the PLAIN.TXT case expects false, so
                // this check does not match names case-insensitively, although the two readers
                // above do.
                return IsPlainFileForReading(path) == (plain && path.find("PLAIN") == std::string::npos);
            },
            why))
            << c.name << ": " << why;
    }
}
