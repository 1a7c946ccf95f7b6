// The threaded, batched library scan against the single-threaded reader on a generated library,
// and the batch reader on names that are not what the listing said.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "kit/plain_file_batch.h"
#include "library/song_scan.h"
#include "tests/data/generated_library.h"
#include "tests/data/temp_folder.h"

namespace {

namespace gl = generated_library;

const SongEntry* FindSong(const SongLibrary& library, const std::string& folder) {
    for (const SongCategory& category : library.categories)
        for (const SongEntry& song : category.songs)
            if (song.folderName == folder) return &song;
    return nullptr;
}

// A library of 400 generated songs plus the folders a careless or hostile song pack leaves.
class GeneratedLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl::WriteLibrary(dir_.path(), 400, true));
        const std::string odd = "data/Category 3/";
        // A FIFO, a folder and a link to a FIFO in place of files: not opened, never waited on.
        ::unlink((dir_.path() + "/" + odd + "Song 3/NovB5.info").c_str());
        ASSERT_EQ(::mkfifo((dir_.path() + "/" + odd + "Song 3/NovB5.info").c_str(), 0644), 0);
        ::unlink((dir_.path() + "/" + odd + "Song 13/conf.txt").c_str());
        dir_.MakeFolder(odd + "Song 13/conf.txt");
        ASSERT_EQ(::mkfifo((dir_.path() + "/fifo").c_str(), 0644), 0);
        ::unlink((dir_.path() + "/" + odd + "Song 23/RegG.ski").c_str());
        ASSERT_EQ(::symlink((dir_.path() + "/fifo").c_str(), (dir_.path() + "/" + odd + "Song 23/RegG.ski").c_str()), 0);
        // Links to plain files are read through.
        ::unlink((dir_.path() + "/" + odd + "Song 33/MstB.ski").c_str());
        dir_.Write("linked.ski", "AchievementRate=77.77\r\nFc=1\r\n");
        ASSERT_EQ(::symlink("../../../linked.ski", (dir_.path() + "/" + odd + "Song 33/MstB.ski").c_str()), 0);
        // A cache file longer than one batch read, with a line longer than the line reader's 255.
        dir_.Write(odd + "Song 43/MstB5.info",
                   "artist = " + std::string(400, 'a') + "\r\n" + std::string(20000, '#') + "\r\nmusic = Long\r\nlv = 7.25\r\n");
        // Two names that differ only in letter case: the first in byte order is read.
        dir_.Write(odd + "Song 53/MSTB5.INFO", "music = Upper\r\n");
        dir_.Write(odd + "Song 53/mstb5.info", "music = Lower\r\n");
        ::unlink((dir_.path() + "/" + odd + "Song 53/MstB5.info").c_str());
        // Stale temporary files of the writer, beside the records and in the music folder.
        dir_.Write(odd + "Song 63/NovG.ski.pvx-tmp", "AchievementRate=1\r\n");
        dir_.Write(odd + "Song 63/Music/AdjustTimer.txt.pvx-tmp", "1");
        dir_.Write("data/readme.txt", "not a category");
    }

    TempFolder dir_;
};

TEST_F(GeneratedLibrary, EveryWayOfReadingBuildsTheSingleThreadedLibrary) {
    // The threaded scan runs first, so it is the one that meets the stale temporary files.
    ScanCounts counts;
    const SongLibrary threaded = ScanSongLibraryWith(dir_.path(), {}, ScanOptions{3, true}, &counts);
    EXPECT_EQ(counts.threads, 3);
    EXPECT_FALSE(dir_.Exists("data/Category 3/Song 63/NovG.ski.pvx-tmp"));
    EXPECT_FALSE(dir_.Exists("data/Category 3/Song 63/Music/AdjustTimer.txt.pvx-tmp"));
    const SongLibrary serial = ScanSongLibrarySerial(dir_.path());
    const std::string expected = gl::Serialize(serial);
    EXPECT_EQ(gl::Serialize(threaded), expected);

    struct Way {
        int threads;
        bool ring;
    };
    for (const Way way : {Way{1, true}, Way{1, false}, Way{2, false}, Way{8, true}, Way{0, true}}) {
        SCOPED_TRACE("threads " + std::to_string(way.threads) + (way.ring ? " io_uring" : " openat"));
        EXPECT_EQ(gl::Serialize(ScanSongLibraryWith(dir_.path(), {}, ScanOptions{way.threads, way.ring})), expected);
    }
    EXPECT_EQ(gl::Serialize(ScanSongLibrary(dir_.path())), expected);

    // The reference itself reads what the files say (values worked out from the generator).
    size_t songs = 0;
    for (const SongCategory& category : serial.categories) songs += category.songs.size();
    EXPECT_EQ(songs, 400u);
    EXPECT_EQ(serial.categories.size(), 10u);
    const SongEntry* japanese = FindSong(serial, "Song 14");   // kind 1
    ASSERT_NE(japanese, nullptr);
    EXPECT_EQ(japanese->title, "テスト曲 14");
    EXPECT_EQ(japanese->reading, "てすと");
    const SongEntry* second = FindSong(serial, "Song 15");   // kind 2: player 2's records
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->recordsSecond[9].rate, 523);
    EXPECT_EQ(second->records[9].rate, 6515);   // "65.15"
    EXPECT_EQ(second->records[10].fullCombo, 0);
    const SongEntry* fifo = FindSong(serial, "Song 3");
    ASSERT_NE(fifo, nullptr);
    EXPECT_EQ(RadarOf(*fifo, 10).values[0], 0);   // the FIFO cache file was not read
    EXPECT_EQ(FindSong(serial, "Song 13")->levels[0], -1);      // conf.txt is a folder
    EXPECT_EQ(FindSong(serial, "Song 23")->records[11].rate, -1);   // a link to a FIFO
    EXPECT_EQ(FindSong(serial, "Song 33")->records[16].rate, 7777);
    EXPECT_EQ(FindSong(serial, "Song 43")->title, "Long");
    EXPECT_EQ(FindSong(serial, "Song 43")->levels[16], 725);
    EXPECT_EQ(FindSong(serial, "Song 43")->artist, std::string(246, 'a'));
    EXPECT_EQ(FindSong(serial, "Song 53")->title, "Upper");
}

// Which folders of a category are community songs: a community chart (".chart" or "notes.mid",
// any letter case) and no conf.txt of ours (a folder a converter left half done included). Those
// that do not read are reported once, then not again until they change.
TEST(SongScanCounts, CommunityFoldersAndTheirReportsOncePerChange) {
    TempFolder dir;
    dir.Write("data/Cat/Chart only/notes.chart", "[Song]\n");
    dir.Write("data/Cat/Mid only/Notes.MID", "MThd");
    dir.Write("data/Cat/Upper case/SONG.CHART", "[Song]\n");
    dir.Write("data/Cat/Half converted/notes.chart", "[Song]\n");
    dir.Write("data/Cat/Half converted/MstG5.dat", "");
    dir.Write("data/Cat/Ours/conf.txt", "");
    dir.Write("data/Cat/Ours/MstG5.DAT", "");
    dir.Write("data/Cat/Ours/notes.chart", "[Song]\n");
    dir.MakeFolder("data/Cat/Folder named so/notes.chart");
    dir.Write("data/Cat/Ini only/song.ini", "[song]\n");
    dir.Write("data/Other/Another/other.chart", "[Song]\n");
    for (const bool ring : {true, false}) {
        SCOPED_TRACE(ring ? "io_uring" : "openat");
        ScanCounts counts;
        ScanSongLibraryWith(dir.path(), {}, ScanOptions{1, ring}, &counts);
        EXPECT_EQ(counts.communitySongs, 5);
        // Reported at the first scan only; the second finds each note of it unchanged.
        EXPECT_EQ(counts.unreadable.size(), ring ? 5u : 0u);
    }
    dir.Write("data/Cat/Chart only/notes.chart", "[Song]\n{\n}\n");   // changed: reported again
    ScanCounts counts;
    ScanSongLibraryWith(dir.path(), {}, ScanOptions{2, true}, &counts);
    ASSERT_EQ(counts.unreadable.size(), 1u);
    EXPECT_EQ(counts.unreadable[0], "data/Cat/Chart only: notes.chart: no resolution in [Song]");
}

// Names the listing reported as plain files that are something else by the time they open.
TEST(PlainFileBatchReader, NamesThatChangedSinceTheListingTakeTheCheckedOpen) {
    TempFolder dir;
    dir.Write("plain.txt", "a=1\r\n");
    dir.Write("empty.txt", "");
    dir.Write("large.txt", std::string(PlainFileBatchReader::kWholeFileBytes, 'x'));
    dir.MakeFolder("folder");
    ASSERT_EQ(::mkfifo((dir.path() + "/fifo").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((dir.path() + "/fed-fifo").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("plain.txt", (dir.path() + "/link").c_str()), 0);
    ASSERT_EQ(::symlink("fifo", (dir.path() + "/link-to-fifo").c_str()), 0);
    // A FIFO with a writer that sends nothing: a blocking open or read would wait for ever.
    const int writer = ::open((dir.path() + "/fed-fifo").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);

    using Status = PlainFileRead::Status;
    struct Case {
        const char* name;
        Status status;
        const char* bytes;
    };
    const Case cases[] = {
        {"plain.txt", Status::Whole, "a=1\r\n"}, {"empty.txt", Status::Whole, ""},
        {"large.txt", Status::TooLarge, ""},     {"missing.txt", Status::NotOpened, ""},
        {"folder", Status::NotOpened, ""},       {"fifo", Status::NotOpened, ""},
        {"fed-fifo", Status::NotOpened, ""},     {"link", Status::Whole, "a=1\r\n"},
        {"link-to-fifo", Status::NotOpened, ""},
    };
    constexpr size_t kCases = sizeof cases / sizeof cases[0];
    for (const bool ring : {true, false}) {
        for (const bool listedPlain : {true, false}) {
            PlainFileBatchReader reader(ring);
            SCOPED_TRACE(std::string(reader.UsesRing() ? "io_uring" : "openat") + (listedPlain ? " listed" : ""));
            PlainFileRead reads[kCases];
            for (size_t i = 0; i < kCases; ++i) {
                reads[i].folderFd = folder;
                reads[i].name = cases[i].name;
                reads[i].listedPlain = listedPlain;
            }
            reader.Read(reads, kCases);
            for (size_t i = 0; i < kCases; ++i) {
                SCOPED_TRACE(cases[i].name);
                EXPECT_EQ(reads[i].status, cases[i].status);
                EXPECT_EQ(reads[i].bytes, cases[i].bytes);
            }
        }
    }
    ::close(folder);
    ::close(writer);
}

// More files than one submission holds, in one call.
TEST(PlainFileBatchReader, ManyFilesInOneCall) {
    TempFolder dir;
    constexpr size_t kFiles = PlainFileBatchReader::kBatchFiles * 2 + 5;
    std::string names[kFiles];
    for (size_t i = 0; i < kFiles; ++i) {
        names[i] = "f" + std::to_string(i);
        dir.Write(names[i], std::string(i, 'a' + static_cast<char>(i % 26)));
    }
    const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    PlainFileBatchReader reader;
    PlainFileRead reads[kFiles];
    for (size_t i = 0; i < kFiles; ++i) {
        reads[i].folderFd = folder;
        reads[i].name = names[i].c_str();
        reads[i].listedPlain = true;
    }
    reader.Read(reads, kFiles);
    // Through the ring: one submission per batch of files, the slots of one batch reused by the
    // next. The empty file f0 takes the checked open (four calls, a read and a close).
    if (reader.UsesRing()) {
        EXPECT_EQ(reader.SystemCalls(), 3u + 6u);
    }
    for (size_t i = 0; i < kFiles; ++i) {
        EXPECT_EQ(reads[i].status, PlainFileRead::Status::Whole);
        EXPECT_EQ(reads[i].bytes, std::string(i, 'a' + static_cast<char>(i % 26)));
    }
    ::close(folder);
}

}  // namespace
