// Community song folders in the library, read in place from real temporary folders: where the scan
// finds them, the levels and texts it takes, its caches, where records go, and that nothing is
// written outside data/ or through a link.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "library/community_folder.h"
#include "library/records.h"
#include "library/song_scan.h"
#include "tests/data/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Expert guitar: 8 single notes a quarter apart at 120 bpm, Hard bass: 2 notes.
const std::string kChart =
    "[Song]\r\n{\r\n  Resolution = 192\r\n  Name = \"Chart Name\"\r\n}\r\n"
    "[SyncTrack]\r\n{\r\n  0 = TS 4\r\n  0 = B 120000\r\n}\r\n"
    "[ExpertSingle]\r\n{\r\n  0 = N 0 0\r\n  192 = N 1 0\r\n  384 = N 2 0\r\n  576 = N 3 0\r\n"
    "  768 = N 0 0\r\n  960 = N 1 0\r\n  1152 = N 2 0\r\n  1344 = N 3 0\r\n}\r\n"
    "[HardDoubleBass]\r\n{\r\n  0 = N 3 0\r\n  384 = N 4 0\r\n}\r\n";

const SongEntry* FindSong(const SongLibrary& library, const std::string& folder) {
    for (const SongCategory& category : library.categories)
        for (const SongEntry& song : category.songs)
            if (song.folderName == folder) return &song;
    return nullptr;
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every file below folder with its bytes: to show that a scan changed nothing there.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(e.path(), folder).string();
        files[name] = e.is_symlink() ? "link" : e.is_directory() ? "/" : Read(e.path().string());
    }
    return files;
}

void SetModified(const std::string& path, time_t seconds) {
    const timeval times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimes(path.c_str(), times), 0);
}

// Songs in Artist/Album/Song trees, at any depth, beside our own folders; SONG is the path below
// the category. Our own song folders stay as they were.
TEST(CommunityScan, FoldersAreFoundAtAnyDepthBesideOurOwn) {
    TempFolder t;
    t.Write("data/Cat/Artist/Album/Deep Song/notes.chart", kChart);
    t.Write("data/Cat/Artist/Album/Deep Song/song.ini", "[song]\nname = Deep\nartist = Someone\ncharter = Me\n");
    t.Write("data/Cat/Flat Song/notes.chart", kChart);
    t.Write("data/Cat/Ours/conf.txt", "MstG5=5.50\r\n");
    t.Write("data/Cat/Ours/music/notes.chart", kChart);   // a chart inside one of our songs is no song
    const SongLibrary library = ScanSongLibrary(t.path());
    ASSERT_EQ(library.categories.size(), 1u);
    std::vector<std::string> names;
    for (const SongEntry& song : library.categories[0].songs) names.push_back(song.folderName);
    EXPECT_EQ(names, (std::vector<std::string>{"Artist", "Artist/Album/Deep Song", "Flat Song", "Ours"}));
    const SongEntry* deep = FindSong(library, "Artist/Album/Deep Song");
    ASSERT_NE(deep, nullptr);
    EXPECT_TRUE(deep->community);
    EXPECT_EQ(deep->title, "Deep");
    EXPECT_EQ(deep->artist, "Someone");
    EXPECT_EQ(deep->designer, "Me");
    EXPECT_EQ(deep->bpmText, "120");
    EXPECT_GT(deep->levels[15], 0);   // MstG5 from Expert guitar
    EXPECT_GT(deep->levels[14], 0);   // ExpB5 from Hard bass
    EXPECT_EQ(deep->levels[9], 0);    // no Easy guitar, but five-button charts exist
    EXPECT_EQ(deep->levels[0], -1);   // no classic charts
    EXPECT_EQ(deep->records[15].rate, -1);
    EXPECT_EQ(FindSong(library, "Flat Song")->title, "Chart Name");
    EXPECT_FALSE(HasFiveButtonCharts(*FindSong(library, "Artist")));
    EXPECT_FALSE(FindSong(library, "Ours")->community);
    EXPECT_EQ(FindSong(library, "Ours")->levels[15], 550);
    // The caches sit beside the chart; nothing else was written.
    EXPECT_TRUE(t.Exists("data/Cat/Artist/Album/Deep Song/MstG5.info"));
    EXPECT_TRUE(t.Exists("data/Cat/Artist/Album/Deep Song/ExpB5.info"));
    EXPECT_FALSE(t.Exists("data/Cat/Artist/Album/Deep Song/MstB5.info"));
    EXPECT_FALSE(t.Exists("data/Cat/Ours/music/MstG5.info"));
    EXPECT_FALSE(t.Exists("data/.records"));
}

// song.ini tiers: -1 means the song has no such part; a song whose every tier is 0 (left at the
// template's value) takes its levels from note density, as a song without tiers does, instead of
// the lowest tier's 2.00.
TEST(CommunityScan, LevelsFromTiersDensityAndMissingParts) {
    TempFolder t;
    t.Write("data/Cat/No tiers/notes.chart", kChart);
    t.Write("data/Cat/All zero/notes.chart", kChart);
    t.Write("data/Cat/All zero/song.ini", "[song]\ndiff_guitar = 0\ndiff_bass = 0\ndiff_drums = 0\ndiff_band = 0\n");
    t.Write("data/Cat/Tier six/notes.chart", kChart);
    t.Write("data/Cat/Tier six/song.ini", "[song]\ndiff_guitar = 6\ndiff_bass = -1\ndiff_drums = 0\n");
    const SongLibrary library = ScanSongLibrary(t.path());
    const SongEntry* none = FindSong(library, "No tiers");
    const SongEntry* zero = FindSong(library, "All zero");
    const SongEntry* six = FindSong(library, "Tier six");
    ASSERT_TRUE(none && zero && six);
    // Tier 0 would put Master guitar at 2.00 (the lowest tier's Master).
    EXPECT_NE(zero->levels[15], 200);
    EXPECT_EQ(zero->levels[15], none->levels[15]);
    EXPECT_EQ(zero->levels[14], none->levels[14]);
    // Tier 6: Master 2.0 + 1.2 × 6 = 9.20; no bass part at all.
    EXPECT_EQ(six->levels[15], 920);
    EXPECT_EQ(six->levels[14], 0);
    EXPECT_EQ(six->levels[10], 0);
}

// A later start reads the caches, not the chart: a chart whose bytes changed but whose size and
// time did not is not read again. A new time rebuilds the caches; a chart that no longer reads is
// reported once and then not again until it changes; the folder stays in the library, unlisted.
TEST(CommunityScan, CachesHoldUntilTheChartChangesAndFailuresAreReportedOnce) {
    TempFolder t;
    const std::string chart = t.Write("data/Cat/Song/notes.chart", kChart);
    SetModified(chart, 1700000000);
    ScanCounts counts;
    const SongLibrary first = ScanSongLibraryWith(t.path(), {}, ScanOptions{}, &counts);
    EXPECT_TRUE(counts.unreadable.empty());
    const int32_t level = FindSong(first, "Song")->levels[15];
    ASSERT_GT(level, 0);

    std::string garbage(kChart.size(), 'x');
    t.Write("data/Cat/Song/notes.chart", garbage);
    SetModified(chart, 1700000000);
    const SongLibrary cached = ScanSongLibraryWith(t.path(), {}, ScanOptions{}, &counts);
    EXPECT_EQ(FindSong(cached, "Song")->levels[15], level);
    EXPECT_TRUE(counts.unreadable.empty());

    SetModified(chart, 1700000100);
    const SongLibrary rebuilt = ScanSongLibraryWith(t.path(), {}, ScanOptions{}, &counts);
    ASSERT_EQ(counts.unreadable.size(), 1u);
    EXPECT_EQ(counts.unreadable[0], "data/Cat/Song: notes.chart: no resolution in [Song]");
    EXPECT_FALSE(HasFiveButtonCharts(*FindSong(rebuilt, "Song")));
    EXPECT_FALSE(t.Exists("data/Cat/Song/MstG5.info"));   // caches of charts it no longer has go
    ScanSongLibraryWith(t.path(), {}, ScanOptions{}, &counts);
    EXPECT_TRUE(counts.unreadable.empty());

    t.Write("data/Cat/Song/notes.chart", kChart);
    const SongLibrary mended = ScanSongLibraryWith(t.path(), {}, ScanOptions{}, &counts);
    EXPECT_TRUE(counts.unreadable.empty());
    EXPECT_EQ(FindSong(mended, "Song")->levels[15], level);
    EXPECT_FALSE(t.Exists("data/Cat/Song/unreadable.info"));
}

// A record names the chart it was made on: after the author's fix the record stays and is marked
// as made on an older chart; a new record on the new chart clears the mark.
TEST(CommunityScan, RecordsRememberTheirChart) {
    TempFolder t;
    t.Write("data/Cat/Song/notes.chart", kChart);
    SongLibrary library = ScanSongLibrary(t.path());
    RecordWriteInput input;
    input.chartCode = 15;
    input.rate = 80.0;
    input.perfect = 8;
    ASSERT_EQ(RecordWriter(library, input, t.path()), RecordWriteOutcome::kWritten);
    const std::string record = Read(t.path() + "/data/Cat/Song/MstG.ski");
    EXPECT_NE(record.find("AchievementRate=80.00\r\n"), std::string::npos);
    EXPECT_NE(record.find("ChartHash=" + FindSong(library, "Song")->chartHash + "\r\n"), std::string::npos);
    EXPECT_FALSE(ScanSongLibrary(t.path()).categories[0].songs[0].records[15].olderChart);

    t.Write("data/Cat/Song/notes.chart", kChart + "[EasySingle]\r\n{\r\n  0 = N 0 0\r\n}\r\n");
    library = ScanSongLibrary(t.path());
    EXPECT_EQ(library.categories[0].songs[0].records[15].rate, 8000);
    EXPECT_TRUE(library.categories[0].songs[0].records[15].olderChart);

    input.rate = 90.0;
    ASSERT_EQ(RecordWriter(library, input, t.path()), RecordWriteOutcome::kWritten);
    EXPECT_FALSE(library.categories[0].songs[0].records[15].olderChart);
    EXPECT_FALSE(ScanSongLibrary(t.path()).categories[0].songs[0].records[15].olderChart);
}

// A song folder that is a link (or is reached through one) is read but never written: its caches
// and records go under data/.records/, and nothing outside data/ changes. A file that links out of
// the song folder is not read at all.
TEST(CommunityScan, LinkedFoldersAreReadAndNeverWritten) {
    TempFolder t;
    t.Write("elsewhere/Song/notes.chart", kChart);
    t.Write("elsewhere/Song/song.ini", "[song]\nname = Linked\n");
    t.Write("elsewhere/Pack/Inner/notes.chart", kChart);
    t.Write("secret.png", "private");
    t.Write("elsewhere/Song/album.png", "");
    fs::remove(t.path() + "/elsewhere/Song/album.png");
    fs::create_symlink(t.path() + "/secret.png", t.path() + "/elsewhere/Song/album.png");
    t.Write("data/Cat/.keep", "");
    fs::create_symlink(t.path() + "/elsewhere/Song", t.path() + "/data/Cat/Linked");
    fs::create_symlink(t.path() + "/elsewhere/Pack", t.path() + "/data/Cat/Pack");
    const auto before = Snapshot(t.path() + "/elsewhere");

    SongLibrary library = ScanSongLibrary(t.path());
    const SongEntry* linked = FindSong(library, "Linked");
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked->title, "Linked");
    EXPECT_EQ(linked->recordFolder, ".records/Cat/Linked/");
    ASSERT_NE(FindSong(library, "Pack/Inner"), nullptr);
    EXPECT_EQ(FindSong(library, "Pack/Inner")->recordFolder, ".records/Cat/Pack/Inner/");
    EXPECT_TRUE(t.Exists("data/.records/Cat/Linked/MstG5.info"));
    RecordWriteInput input;
    input.categoryIndex = 0;
    for (size_t i = 0; i < library.categories[0].songs.size(); ++i)
        if (library.categories[0].songs[i].folderName == "Linked") input.songIndex = static_cast<int32_t>(i);
    input.chartCode = 15;
    input.rate = 50.0;
    ASSERT_EQ(RecordWriter(library, input, t.path()), RecordWriteOutcome::kWritten);
    EXPECT_TRUE(t.Exists("data/.records/Cat/Linked/MstG.ski"));
    EXPECT_EQ(Snapshot(t.path() + "/elsewhere"), before);
    // The records folder is no category, and the record is read back at the next start.
    const SongLibrary again = ScanSongLibrary(t.path());
    EXPECT_EQ(again.categories.size(), 1u);
    EXPECT_EQ(FindSong(again, "Linked")->records[15].rate, 5000);

    const SongFolderListing listing = ListSongFolderFiles(t.path() + "/data/Cat/Linked");
    EXPECT_EQ(listing.Find("album.png"), nullptr);
    EXPECT_NE(listing.Find("notes.chart"), nullptr);
}

}  // namespace
