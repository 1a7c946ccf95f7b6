// Whole community song folders copied into a program folder: the command's lines and exit codes,
// names, refreshing a copy made before, nothing written outside the target, robustness.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "import/import_command.h"
#include "kit/text_encoding.h"
#include "library/community_folder.h"
#include "tests/data/temp_folder.h"
#include "tests/import/midi_builder.h"

namespace fs = std::filesystem;

namespace {

// Two sections hold notes, ExpertSingle and HardDoubleBass, which is what the expected "2 charts"
// lines count; the re-import below adds EasySingle and expects 3.
const std::string kChart =
    "[Song]\r\n{\r\n  Resolution = 192\r\n  Name = \"Chart Name\"\r\n  Artist = \"Chart Artist\"\r\n}\r\n"
    "[SyncTrack]\r\n{\r\n  0 = TS 4\r\n  0 = B 120000\r\n}\r\n"
    "[ExpertSingle]\r\n{\r\n  0 = N 0 0\r\n  192 = N 1 0\r\n  384 = N 2 0\r\n}\r\n"
    "[HardDoubleBass]\r\n{\r\n  0 = N 3 0\r\n  384 = N 4 0\r\n}\r\n";

// exitCode stays -1 only if the command never ran.
struct CommandRun {
    int exitCode = -1;
    std::string output;
};

// The command's lines go to a memory stream; the buffer and size are only valid after fclose, and
// the buffer is released with free.
CommandRun Import(const std::string& root, const std::vector<std::string>& sources,
                  const std::string& category = kDefaultImportCategory) {
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    CommandRun run;
    run.exitCode = RunImportCommand(root, sources, category, out);
    std::fclose(out);
    run.output.assign(buffer, size);
    std::free(buffer);
    return run;
}

// Paths come back relative to folder, with directories marked by a trailing slash so "temp/" and
// "data/" can be told from files; a set makes the comparison independent of listing order.
std::set<std::string> FilesUnder(const std::string& folder) {
    std::set<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        files.insert(fs::relative(e.path(), folder).string() + (e.is_directory() ? "/" : ""));
    return files;
}

// Binary mode keeps CRLF line ends, so the copy is compared byte for byte with kChart; a missing
// file reads as an empty string.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(SongImport, CommandLinesExitCodesAndTheFilesOfASong) {
    TempFolder t;
    t.Write("src/Pack/Song A/notes.chart", kChart);
    t.Write("src/Pack/Song A/song.ini", "[song]\nname = Ini Name\nartist = Ini Artist\ncharter = Ini Charter\ndiff_guitar = 6\n");
    t.Write("src/Pack/Song A/song.ogg", "not really sound");
    // The expected file set below leaves this record out: the source's own MstG.ski is not copied.
    t.Write("src/Pack/Song A/MstG.ski", "AchievementRate=99.00\n");   // the source's own record stays behind
    // A folder with no chart gives no line at all in this run, so the output holds the one
    // imported song.
    t.Write("src/Pack/Empty/readme.txt", "nothing");
    t.Write("root/data/.keep", "");
    const std::string root = t.path() + "/root";
    const CommandRun run = Import(root, {t.path() + "/src"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "import: data/Imported/Song A: 2 charts\n");
    // A copy as it is: nothing converted, nothing added.
    EXPECT_EQ(FilesUnder(root + "/data/Imported/Song A"), (std::set<std::string>{"notes.chart", "song.ini", "song.ogg"}));
    EXPECT_EQ(Read(root + "/data/Imported/Song A/notes.chart"), kChart);
    // Nothing else anywhere under the program folder: temp/ is left empty.
    for (const std::string& f : FilesUnder(root)) {
        // rfind with position 0 is a starts-with test; an empty temp/ folder is allowed to exist.
        if (f.rfind("data/Imported", 0) == 0 || f == "temp/") continue;
        EXPECT_TRUE(f == "data/" || f == "data/.keep") << f;
    }

    // The author's fix imported again refreshes the song: its files are the new ones, the player's
    // record stays with it, and no second song appears.
    t.Write("root/data/Imported/Song A/MstG.ski", "AchievementRate=90.00\n");
    const std::string fixed = kChart + "[EasySingle]\r\n{\r\n  0 = N 0 0\r\n}\r\n";
    t.Write("src/Pack/Song A/notes.chart", fixed);
    // The song folder itself is given as source here, not its parent, and is still matched to the
    // earlier copy.
    const CommandRun again = Import(root, {t.path() + "/src/Pack/Song A"}, "Imported");
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(again.output, "import: data/Imported/Song A: 3 charts\n");
    EXPECT_EQ(Read(root + "/data/Imported/Song A/notes.chart"), fixed);
    EXPECT_EQ(Read(root + "/data/Imported/Song A/MstG.ski"), "AchievementRate=90.00\n");
    EXPECT_FALSE(fs::exists(root + "/data/Imported/Song A (2)"));
    // A folder of that name that is one of our own songs is never touched: the copy gets a suffix.
    t.Write("root/data/Imported/Song B/conf.txt", "MstG5=5.00\r\n");
    t.Write("src/Other/Song B/notes.chart", kChart);
    EXPECT_EQ(Import(root, {t.path() + "/src/Other"}).output, "import: data/Imported/Song B (2): 2 charts\n");
    // The existing folder still holds only its own file after the suffixed copy is made.
    EXPECT_EQ(FilesUnder(root + "/data/Imported/Song B"), (std::set<std::string>{"conf.txt"}));

    // Nothing to import: exit 1 with one line per reason.
    const CommandRun none = Import(root, {t.path() + "/src/Pack/Empty", t.path() + "/missing"});
    EXPECT_EQ(none.exitCode, 1);
    // Only the missing folder gets a line; the empty one is still skipped without a reason, and
    // exit 1 means no song was imported.
    EXPECT_EQ(none.output, "import: skipped " + t.path() + "/missing: no such folder\n");
    // A category that cannot be a folder name, or no program folder: exit 2.
    EXPECT_EQ(Import(root, {t.path() + "/src"}, "a/b").exitCode, 2);
    // ".records" is refused like a name with a slash, with exit 2 before any song is read.
    EXPECT_EQ(Import(root, {t.path() + "/src"}, ".records").exitCode, 2);
    EXPECT_EQ(Import(t.path() + "/nowhere", {t.path() + "/src"}).exitCode, 2);
}

// A link in the source to a file outside the song folder (a planted ~/.ssh/id_rsa, a 0600 file) is
// neither read nor copied; a link inside the folder is.
TEST(SongImport, LinksOutOfTheSongFolderAreNotCopied) {
    TempFolder t;
    t.Write("secret.png", "private");
    ::chmod((t.path() + "/secret.png").c_str(), 0600);
    t.Write("src/Song/notes.chart", kChart);
    t.Write("src/Song/real.ogg", "sound");
    // An absolute link to a file outside the song folder, next to a relative link (650) to a
    // sibling inside it.
    fs::create_symlink(t.path() + "/secret.png", t.path() + "/src/Song/album.png");
    fs::create_symlink("real.ogg", t.path() + "/src/Song/song.ogg");
    t.Write("root/data/.keep", "");
    EXPECT_EQ(Import(t.path() + "/root", {t.path() + "/src"}).exitCode, 0);
    // album.png is absent and song.ogg is present, holding the content of the file it linked to.
    EXPECT_EQ(FilesUnder(t.path() + "/root/data/Imported/Song"),
              (std::set<std::string>{"notes.chart", "real.ogg", "song.ogg"}));
    EXPECT_FALSE(fs::is_symlink(t.path() + "/root/data/Imported/Song/song.ogg"));
}

TEST(SongImport, NamesKeepShiftJisCharactersAndLoseTheRest) {
    TempFolder t;
    t.Write("src/東京 ★ Café?/notes.chart", kChart);
    t.Write("root/data/.keep", "");
    const CommandRun run = Import(t.path() + "/root", {t.path() + "/src"}, "輸入");
    EXPECT_EQ(run.exitCode, 0);
    // Replacement is per character, not per byte: "é" (two UTF-8 bytes) and "?" each become one
    // underscore, so "Café?" turns into "Caf__", while 東京 and ★ pass through.
    EXPECT_EQ(run.output, "import: data/輸入/東京 ★ Caf__: 2 charts\n");
    EXPECT_TRUE(fs::exists(t.path() + "/root/data/輸入/東京 ★ Caf__/notes.chart"));
}

struct RobustCase {
    const char* name;
    const char* file;
    std::string bytes;
    // A line starting with ": " means the song imports; any other text is the reason it is
    // skipped.
    const char* expectedLine;   // the part after "import: " and the song's path
};

TEST(SongImport, MessyFoldersImportOrAreSkippedWithTheirReason) {
    MidiBuilder midi(480);
    midi.Track("");
    const int g = midi.Track("PART GUITAR");
    midi.Note(g, 0, 10, 96);
    std::string brokenMidi = midi.Build();
    // Dropping the last 6 bytes removes the end-of-track event and part of the last note-off, so
    // the track's declared length runs past the data.
    brokenMidi.resize(brokenMidi.size() - 6);   // the guitar track cut short: skipped whole
    const RobustCase cases[] = {
        {"BOM, CRLF, tabs and unknown sections", "notes.chart",
         "\xEF\xBB\xBF[Song]\r\n{\r\n\tResolution = 192\r\n}\r\n[Unknown]\r\n{\r\n  x = y\r\n}\r\n[ExpertSingle]\r\n{\r\n"
         "  192 = N 1 0\r\n  0 = N 0 0\r\n}\r\n",
         ": 1 charts"},
        {"lone CR line ends, no [SyncTrack]", "notes.chart", "[Song]\r{\rResolution = 480\r}\r[EasySingle]\r{\r0 = N 0 0\r}\r",
         ": 1 charts"},
        {"zero-length and overlapping sustains", "notes.chart",
         "[Song]\n{\nResolution = 192\n}\n[ExpertSingle]\n{\n0 = N 0 0\n0 = N 0 900\n96 = N 0 -5\n100 = N 1 0\n}\n", ": 1 charts"},
        {"huge resolution", "notes.chart",
         "[Song]\n{\nResolution = 1000000000\n}\n[SyncTrack]\n{\n0 = B 1\n}\n[ExpertSingle]\n{\n0 = N 0 0\n1000000000 = N 1 0\n}\n",
         ": 1 charts"},
        {"no resolution", "notes.chart", "[ExpertSingle]\n{\n0 = N 0 0\n}\n", "notes.chart: no resolution in [Song]"},
        {"tempo of zero", "notes.chart", "[Song]\n{\nResolution = 192\n}\n[SyncTrack]\n{\n0 = B 0\n}\n",
         "notes.chart: tempo of 0 or less at tick 0"},
        {"no guitar or bass", "notes.chart", "[Song]\n{\nResolution = 192\n}\n[ExpertDrums]\n{\n0 = N 0 0\n}\n",
         "no five-fret guitar or bass notes"},
        {"broken MIDI", "notes.mid", brokenMidi, "no five-fret guitar or bass notes"},
        {"not MIDI at all", "notes.mid", "hello", "notes.mid: not a MIDI file"},
    };
    for (const RobustCase& c : cases) {
        TempFolder t;
        t.Write(std::string("src/song/") + c.file, c.bytes);
        t.Write("root/data/.keep", "");
        const CommandRun run = Import(t.path() + "/root", {t.path() + "/src"});
        const std::string ok = std::string("import: data/Imported/song") + c.expectedLine + "\n";
        const std::string skipped = "import: skipped " + t.path() + "/src/song: " + c.expectedLine + "\n";
        // The form of expectedLine picks which of the two whole-output lines must match and which
        // exit code is due.
        const bool imported = std::string(c.expectedLine).rfind(": ", 0) == 0;
        EXPECT_EQ(run.output, imported ? ok : skipped) << c.name;
        EXPECT_EQ(run.exitCode, imported ? 0 : 1) << c.name;
        if (!imported) EXPECT_FALSE(fs::exists(t.path() + "/root/data/Imported/song")) << c.name;
        // After every case, imported or skipped, temp/ is either absent or empty.
        EXPECT_TRUE(!fs::exists(t.path() + "/root/temp") || fs::is_empty(t.path() + "/root/temp")) << c.name;
    }
}

TEST(SongImport, ChartFileChoiceFollowsTheNamingRules) {
    struct Case {
        std::vector<std::string> files;
        std::string chosen;
    };
    // Each case lists a folder's files and the expected choice: ".mid" beats ".chart" in any
    // letter case, "notes.chart" beats other charts, bracketed or parenthesised tags can outrank
    // alphabetical order, plain names fall back to alphabetical order, and ".midi" is no chart at
    // all, giving an empty string.
    const Case cases[] = {
        {{"song.ini", "NOTES.CHART", "Notes.mid"}, "Notes.mid"},
        {{"b.chart", "notes.chart"}, "notes.chart"},
        {{"A [N].chart", "B (y).chart", "C.chart"}, "B (y).chart"},
        {{"Zed [F].chart", "Alpha.chart"}, "Zed [F].chart"},
        {{"b.chart", "a.chart"}, "a.chart"},
        {{"notes.midi", "song.ogg"}, ""},
    };
    // The message names the expected file, which is empty for the case with no chart.
    for (const Case& c : cases) EXPECT_EQ(ChooseCommunityChartFile(c.files), c.chosen) << c.chosen;
}

}  // namespace
