// Whole community song folders converted into a program folder: the command's lines and exit
// codes, names, never overwriting, nothing written outside the target, robustness.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "import/import_command.h"
#include "kit/text_encoding.h"
#include "tests/data/temp_folder.h"
#include "tests/import/midi_builder.h"

namespace fs = std::filesystem;

namespace {

const std::string kChart =
    "[Song]\r\n{\r\n  Resolution = 192\r\n  Name = \"Chart Name\"\r\n  Artist = \"Chart Artist\"\r\n}\r\n"
    "[SyncTrack]\r\n{\r\n  0 = TS 4\r\n  0 = B 120000\r\n}\r\n"
    "[ExpertSingle]\r\n{\r\n  0 = N 0 0\r\n  192 = N 1 0\r\n  384 = N 2 0\r\n}\r\n"
    "[HardDoubleBass]\r\n{\r\n  0 = N 3 0\r\n  384 = N 4 0\r\n}\r\n";

struct CommandRun {
    int exitCode = -1;
    std::string output;
};

CommandRun Import(const std::string& root, const std::vector<std::string>& sources,
                  const std::string& category = kDefaultImportCategory) {
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    CommandRun run;
    SongImportOptions options;
    options.withAudio = false;
    run.exitCode = RunImportCommand(root, sources, category, out, options);
    std::fclose(out);
    run.output.assign(buffer, size);
    std::free(buffer);
    return run;
}

std::set<std::string> FilesUnder(const std::string& folder) {
    std::set<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        files.insert(fs::relative(e.path(), folder).string() + (e.is_directory() ? "/" : ""));
    return files;
}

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
    t.Write("src/Pack/Empty/readme.txt", "nothing");
    t.Write("root/data/.keep", "");
    const std::string root = t.path() + "/root";
    const CommandRun run = Import(root, {t.path() + "/src"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "import: data/Imported/Song A: 2 charts\n");
    EXPECT_EQ(FilesUnder(root + "/data/Imported/Song A"),
              (std::set<std::string>{"MstG5.dat", "MstG5.info", "ExpB5.dat", "ExpB5.info", "conf.txt"}));
    // Tier 6 puts Master guitar at 9.20; Hard bass from density.
    const std::string conf = Read(root + "/data/Imported/Song A/conf.txt");
    EXPECT_NE(conf.find("MstG5=9.20\r\n"), std::string::npos) << conf;
    EXPECT_NE(conf.find("ExpB5="), std::string::npos);
    const std::string info = Cp932ToUtf8(Read(root + "/data/Imported/Song A/MstG5.info"));
    EXPECT_EQ(info.substr(0, info.find("lv")),
              "music = Ini Name\r\nmusich = Ini Name\r\nartist = Ini Artist\r\ndesigner = Ini Charter\r\nbpm = 120\r\n");
    // Nothing else anywhere under the program folder: temp/ is left empty.
    std::set<std::string> all = FilesUnder(root);
    std::set<std::string> expected = {"data/", ".keep", "data/.keep"};
    for (const std::string& f : all) {
        if (f.rfind("data/Imported", 0) == 0 || f == "temp/") continue;
        EXPECT_TRUE(f == "data/" || f == "data/.keep") << f;
    }

    // Again: a new folder with a suffix, the first one untouched (its record file too).
    t.Write("root/data/Imported/Song A/MstG.ski", "AchievementRate=90.00\n");
    const CommandRun again = Import(root, {t.path() + "/src/Pack/Song A"}, "Imported");
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(again.output, "import: data/Imported/Song A (2): 2 charts\n");
    EXPECT_EQ(Read(root + "/data/Imported/Song A/MstG.ski"), "AchievementRate=90.00\n");

    // Nothing to import: exit 1 with one line per reason.
    const CommandRun none = Import(root, {t.path() + "/src/Pack/Empty", t.path() + "/missing"});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.output, "import: skipped " + t.path() + "/missing: no such folder\n");
    // A category that cannot be a folder name, or no program folder: exit 2.
    EXPECT_EQ(Import(root, {t.path() + "/src"}, "a/b").exitCode, 2);
    EXPECT_EQ(Import(t.path() + "/nowhere", {t.path() + "/src"}).exitCode, 2);
}

TEST(SongImport, NamesKeepShiftJisCharactersAndLoseTheRest) {
    TempFolder t;
    t.Write("src/東京 ★ Café?/notes.chart", kChart);
    t.Write("root/data/.keep", "");
    const CommandRun run = Import(t.path() + "/root", {t.path() + "/src"}, "輸入");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "import: data/輸入/東京 ★ Caf__: 2 charts\n");
    // Texts: the chart's own [Song] when there is no song.ini.
    const std::string info = Cp932ToUtf8(Read(t.path() + "/root/data/輸入/東京 ★ Caf__/MstG5.info"));
    EXPECT_EQ(info.substr(0, 30), "music = Chart Name\r\nmusich = C");
}

struct RobustCase {
    const char* name;
    const char* file;
    std::string bytes;
    const char* expectedLine;   // the part after "import: " and the song's path
};

TEST(SongImport, MessyFoldersImportOrAreSkippedWithTheirReason) {
    MidiBuilder midi(480);
    midi.Track("");
    const int g = midi.Track("PART GUITAR");
    midi.Note(g, 0, 10, 96);
    std::string brokenMidi = midi.Build();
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
        const bool imported = std::string(c.expectedLine).rfind(": ", 0) == 0;
        EXPECT_EQ(run.output, imported ? ok : skipped) << c.name;
        EXPECT_EQ(run.exitCode, imported ? 0 : 1) << c.name;
        if (!imported) EXPECT_FALSE(fs::exists(t.path() + "/root/data/Imported/song")) << c.name;
        EXPECT_TRUE(fs::is_empty(t.path() + "/root/temp")) << c.name;
    }
}

TEST(SongImport, ChartFileChoiceFollowsTheNamingRules) {
    struct Case {
        std::vector<std::string> files;
        std::string chosen;
    };
    const Case cases[] = {
        {{"song.ini", "NOTES.CHART", "Notes.mid"}, "Notes.mid"},
        {{"b.chart", "notes.chart"}, "notes.chart"},
        {{"A [N].chart", "B (y).chart", "C.chart"}, "B (y).chart"},
        {{"Zed [F].chart", "Alpha.chart"}, "Zed [F].chart"},
        {{"b.chart", "a.chart"}, "a.chart"},
        {{"notes.midi", "song.ogg"}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ChooseCommunityChartFile(c.files), c.chosen) << c.chosen;
}

TEST(SongImport, DroppedFolderIsConvertedOnceInPlace) {
    TempFolder t;
    t.Write("root/data/Drop/Song B/notes.chart", kChart);
    t.Write("root/data/Drop/Song B/song.ini", "[song]\nname = Dropped\n");
    t.Write("root/data/Drop/Own/NovG5.dat", "bpm=120\r\nnote=r4\r\n");
    t.Write("root/data/Drop/Own/notes.chart", kChart);
    std::vector<std::pair<int, int>> progress;
    const int converted = ImportDroppedSongs(t.path() + "/root", [&](int d, int n) { progress.emplace_back(d, n); });
    EXPECT_EQ(converted, 1);
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}}));
    const std::string song = t.path() + "/root/data/Drop/Song B";
    EXPECT_EQ(FilesUnder(song), (std::set<std::string>{"notes.chart", "song.ini", "MstG5.dat", "MstG5.info",
                                                       "ExpB5.dat", "ExpB5.info", "conf.txt"}));
    EXPECT_FALSE(fs::exists(t.path() + "/root/data/Drop/Own/conf.txt"));
    // Once: the next scan leaves it alone.
    EXPECT_EQ(ImportDroppedSongs(t.path() + "/root", nullptr), 0);
}

}  // namespace
