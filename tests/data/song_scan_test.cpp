// Library scan over real folders: listing rules, conf.txt levels, cache files, record files.
#include <gtest/gtest.h>

#include <string>

#include "kit/text_encoding.h"
#include "library/song_scan.h"
#include "temp_folder.h"

namespace {

// Searches categories in order, then songs by folder name, and returns the first match or nullptr;
// several tests below dereference the result without checking it, so a renamed folder there
// crashes instead of failing.
const SongEntry* FindSong(const SongLibrary& library, const std::string& category, const std::string& song) {
    for (const SongCategory& c : library.categories)
        if (c.folderName == category)
            for (const SongEntry& s : c.songs)
                if (s.folderName == song) return &s;
    return nullptr;
}

// Plain files in data/ or in a category are skipped, and an empty category folder is kept with no
// songs. "first" comes before "Second" although 'S' is the lower byte, so the listing order
// ignores letter case. A-cat is created last yet listed first.
TEST(SongScan, FoldersOnlyInListingOrder) {
    TempFolder temp;
    temp.Write("data/readme.txt", "not a category");
    temp.Write("data/b-cat/Second/conf.txt", "NovG5=1\r\n");
    temp.Write("data/b-cat/first/conf.txt", "NovG5=1\r\n");
    temp.Write("data/b-cat/notes.txt", "not a song");
    temp.MakeFolder("data/A-cat");
    const SongLibrary library = ScanSongLibrary(temp.path());
    ASSERT_EQ(library.categories.size(), 2u);
    EXPECT_EQ(library.categories[0].folderName, "A-cat");
    EXPECT_TRUE(library.categories[0].songs.empty());
    ASSERT_EQ(library.categories[1].songs.size(), 2u);
    EXPECT_EQ(library.categories[1].songs[0].folderName, "first");
    EXPECT_EQ(library.categories[1].songs[1].folderName, "Second");
}

TEST(SongScan, MissingDataFolderGivesEmptyLibrary) {
    TempFolder temp;
    // No data folder is no error, just no categories.
    EXPECT_TRUE(ScanSongLibrary(temp.path()).categories.empty());
}

TEST(SongScan, ProgressFramesAndPausesInOrder) {
    TempFolder temp;
    temp.MakeFolder("data/c/s");
    std::string calls;
    // Both callbacks append to one string, so the order of frames and pauses is checked as well as
    // their count: one song folder gives three frames with a 100 ms pause between each.
    const ScanProgress progress{[&](int frame) { calls += "f" + std::to_string(frame); },
                                [&](int ms) { calls += "w" + std::to_string(ms); }};
    ScanSongLibrary(temp.path(), progress);
    EXPECT_EQ(calls, "f1w100f2w100f3");
}

TEST(SongScan, ConfLevelsAndPresenceFlags) {
    TempFolder temp;
    // Slots used below: 9 NovG, 10 NovB, 11 RegG, 12 RegB, 13 ExpG, 15 MstG, 16 MstB. "5.50" gives
    // 550 and "720" gives 720, but "5.5" gives 55: digits are joined without scaling.
    temp.Write("data/c/five/conf.txt", "NovG5=5.50\r\nRegG5=720\r\nExpG5 =9.00\r\nMstG5=5.5\r\nMstB5= 3\r\nNovB5=1\r\nNovB5=2\r\n");
    temp.Write("data/c/classic/conf.txt", "BscG3=3\r\nExtO3=12\r\n");
    // A classic-only conf.txt leaves the five-string slots at -1. Only a cache "lv" with digits
    // puts slot 9 back to 0.
    temp.Write("data/c/classicInfo/conf.txt", "BscG3=3\r\n");
    temp.Write("data/c/classicInfo/MstB5.info", "lv = 12.345\r\n");
    temp.Write("data/c/lettersInfo/conf.txt", "BscG3=3\r\n");
    temp.Write("data/c/lettersInfo/MstB5.info", "lv = abc\r\n");
    temp.MakeFolder("data/c/noconf");
    temp.Write("data/c/caseFolded/CONF.TXT", "RegB5=400\r\n");
    // Both spellings: the exact name is read; the other case only stands in when it is missing.
    temp.Write("data/c/both/conf.txt", "RegB5=720\r\n");
    temp.Write("data/c/both/CONF.TXT", "RegB5=100\r\n");
    temp.Write("data/c/both/Conf.txt", "RegB5=200\r\n");
    const SongLibrary library = ScanSongLibrary(temp.path());

    const SongEntry* five = FindSong(library, "c", "five");
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(five->levels[9], 550);
    EXPECT_EQ(five->levels[11], 720);
    // Unlike these, a song whose conf.txt has five-string keys gets 0 in a slot whose key is
    // mismatched or unreadable. The classic slots stay -1.
    EXPECT_EQ(five->levels[13], 0);     // space before "=" matches no key
    EXPECT_EQ(five->levels[15], 55);
    EXPECT_EQ(five->levels[16], 0);     // value starting with a space
    EXPECT_EQ(five->levels[10], 2);     // the last line wins
    EXPECT_EQ(five->levels[0], -1);     // no classic chart

    const SongEntry* classic = FindSong(library, "c", "classic");
    EXPECT_EQ(classic->levels[0], 3);
    EXPECT_EQ(classic->levels[8], 12);
    EXPECT_EQ(classic->levels[9], -1);

    const SongEntry* classicInfo = FindSong(library, "c", "classicInfo");
    // The cache reader keeps two decimals, so 12.345 becomes 1234.
    EXPECT_EQ(classicInfo->levels[16], 1234);
    EXPECT_EQ(classicInfo->levels[9], 0);   // an "lv" with digits lists the song again
    EXPECT_EQ(FindSong(library, "c", "lettersInfo")->levels[9], -1);

    const SongEntry* noconf = FindSong(library, "c", "noconf");
    EXPECT_EQ(noconf->levels[0], -1);
    EXPECT_EQ(noconf->levels[9], -1);
    // With no conf.txt, the title falls back to the folder name.
    EXPECT_EQ(noconf->title, "noconf");
    // The upper-case spelling is read only because conf.txt is absent here.
    EXPECT_EQ(FindSong(library, "c", "caseFolded")->levels[12], 400);
    EXPECT_EQ(FindSong(library, "c", "both")->levels[12], 720);
}

TEST(SongScan, CacheFileTextsRadarAndReading) {
    TempFolder temp;
    const std::string jp = "\xe6\x9b\xb2";   // a Japanese title character (UTF-8)
    temp.Write("data/c/jp/conf.txt", "NovG5=1\r\n");
    // Cache files are written in CP932 and read back as UTF-8. "radar5 =  21x" still gives 21:
    // extra spaces after '=' are skipped and digits stop at 'x'. The line with no '=' is ignored.
    temp.Write("data/c/jp/NovG5.info",
               Utf8ToCp932("music = " + jp + "名\r\nmusich = よみ\r\nartist=First\r\ncomment = c1\r\n"
                           "radar0 = 46\r\nradar5 =  21x\r\nradar9 = 5\r\nbpm = 120-150\r\nno equals here\r\n"));
    // Read after NovG5.info, so its artist replaces "First". Its radar fills chart 11, not chart
    // 9.
    temp.Write("data/c/jp/RegG5.info", Utf8ToCp932("artist = Second\r\nradar0 = 12\r\n"));
    temp.Write("data/c/latin/conf.txt", "NovG5=1\r\n");
    temp.Write("data/c/latin/ExpG5.info", "music = Abc\r\nmusich = reading\r\n");
    temp.Write("data/c/empty/conf.txt", "NovG5=1\r\n");
    // An empty music value falls back to the folder name for both title and reading.
    temp.Write("data/c/empty/NovG5.info", "music =\r\nmusich = \r\n");
    temp.Write("data/c/digit/conf.txt", "NovG5=1\r\n");
    temp.Write("data/c/digit/NovG5.info", Utf8ToCp932("music = 1st Song\r\nmusich = いち\r\n"));
    // "lv" without digits sets the level to 0, whatever conf.txt said.
    temp.Write("data/c/lvLetters/conf.txt", "NovG5=1\r\nMstB5=500\r\n");
    temp.Write("data/c/lvLetters/MstB5.info", "lv = high\r\n");
    const SongLibrary library = ScanSongLibrary(temp.path());

    const SongEntry* song = FindSong(library, "c", "jp");
    EXPECT_EQ(song->title, jp + "名");
    EXPECT_EQ(song->reading, "よみ");
    EXPECT_EQ(song->artist, "Second");   // the file read last wins
    EXPECT_EQ(song->comment, "c1");
    EXPECT_EQ(song->bpmText, "120-150");
    EXPECT_EQ(RadarOf(*song, 9).values[0], 46);
    EXPECT_EQ(RadarOf(*song, 9).values[5], 21);
    EXPECT_EQ(RadarOf(*song, 11).values[0], 12);

    const SongEntry* latin = FindSong(library, "c", "latin");
    EXPECT_EQ(latin->title, "Abc");
    EXPECT_EQ(latin->reading, "latin");   // a title starting with a letter reads as the folder name
    const SongEntry* empty = FindSong(library, "c", "empty");
    EXPECT_EQ(empty->title, "empty");
    EXPECT_EQ(empty->reading, "empty");
    const SongEntry* digit = FindSong(library, "c", "digit");
    EXPECT_EQ(digit->title, "1st Song");
    EXPECT_EQ(digit->reading, "digit");   // a title starting with a digit reads as the folder name too
    EXPECT_EQ(FindSong(library, "c", "lvLetters")->levels[16], 0);
    // Only the chart of that cache file is zeroed. Slot 9 keeps its conf.txt level of 1.
    EXPECT_EQ(FindSong(library, "c", "lvLetters")->levels[9], 1);
}

TEST(SongScan, RecordFilesOfBothPlayers) {
    TempFolder temp;
    temp.Write("data/c/s/conf.txt", "NovG5=1\r\n");
    // Record files carry no "5" in their names, and "2P" before ".ski" marks player 2. An empty
    // file (NovB) gives 0, not -1. A missing Fc key gives 0 (ExpG), while an unreadable value
    // gives -1 (RegB).
    temp.Write("data/c/s/NovG.ski", "AchievementRate=85.23\r\nFc=1\r\nClear=1\r\nPerfect=3\r\n");
    temp.Write("data/c/s/NovB.ski", "");
    temp.Write("data/c/s/RegG.ski", "AchievementRate= 5.23\r\nFc=0\r\n");
    temp.Write("data/c/s/RegB.ski", "AchievementRate=\r\nFc=x\r\n");
    temp.Write("data/c/s/ExpG.ski", "AchievementRate=100.00\r\n");
    temp.Write("data/c/s/NovG2P.ski", "AchievementRate=50.00\r\nFc=1\r\n");
    const SongLibrary library = ScanSongLibrary(temp.path());
    const SongEntry& s = library.categories[0].songs[0];
    struct Case {
        int code;
        int32_t rate, fullCombo;
    };
    // Code 12 has an empty or non-numeric rate, and code 14 has no file; both read as -1.
    const Case cases[] = {{9, 8523, 1}, {10, 0, 0}, {11, 523, 0}, {12, -1, -1}, {13, 10000, 0}, {14, -1, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(s.records[c.code].rate, c.rate) << c.code;
        EXPECT_EQ(s.records[c.code].fullCombo, c.fullCombo) << c.code;
    }
    EXPECT_EQ(s.records[0].rate, 0);   // classic slots are never read
    EXPECT_EQ(s.recordsSecond[9].rate, 5000);
    EXPECT_EQ(s.recordsSecond[9].fullCombo, 1);
    EXPECT_EQ(s.recordsSecond[10].rate, -1);
}

TEST(SongScan, ValueReaders) {
    struct Case {
        const char* value;
        int32_t level, cache, cacheTaken, record;
    };
    // The level reader treats a leading space or an empty value as 0 and keeps every decimal. The
    // record reader skips the space and gives -1 for no digits. The cache reader stops after two
    // decimals and reports the characters it used (the dot included), e.g. "85.23x9" uses 5. Every
    // reader clamps overflow to INT32_MAX; the cache reader still counts all 20 digits.
    const Case cases[] = {
        {"5.50", 550, 550, 4, 550},      {"550", 550, 550, 3, 550},    {"5.5", 55, 55, 3, 55},
        {"12.345", 12345, 1234, 5, 12345}, {" 5.23", 0, 0, 0, 523},   {"", 0, 0, 0, -1},
        {"abc", 0, 0, 0, -1},            {"85.23x9", 8523, 8523, 5, 8523},
        {"99999999999999999999", 2147483647, 2147483647, 20, 2147483647},
    };
    for (const Case& c : cases) {
        int taken = -1;
        EXPECT_EQ(ReadLevelValue(c.value), c.level) << c.value;
        EXPECT_EQ(ReadCacheNumber(c.value, &taken), c.cache) << c.value;
        EXPECT_EQ(taken, c.cacheTaken) << c.value;
        EXPECT_EQ(ReadRecordNumber(c.value), c.record) << c.value;
    }
}

TEST(SongScan, ShiftJisAndLongFolderNames) {
    TempFolder temp;
    // The raw CP932 bytes are the folder name on disk.
    const std::string sjisFolder = Utf8ToCp932("曲");   // raw Shift_JIS bytes as a folder name
    const std::string longName(250, 'n');
    temp.Write("data/" + sjisFolder + "/" + longName + "/conf.txt", "NovG5=1\r\n");
    const SongLibrary library = ScanSongLibrary(temp.path());
    ASSERT_EQ(library.categories.size(), 1u);
    EXPECT_EQ(library.categories[0].folderName, sjisFolder);
    // folderName keeps the raw bytes while name holds the UTF-8 text. The long song name checks
    // that a 250-byte name is not cut short.
    EXPECT_EQ(library.categories[0].name, "曲");
    EXPECT_EQ(library.categories[0].songs[0].folderName, longName);
    EXPECT_EQ(library.categories[0].songs[0].levels[9], 1);
}

// Shift_JIS names whose second byte is 0x5C ("\\" in ASCII): ソ 83 5C, 表 95 5C, 能 94 5C. The byte is
// part of the name, never a folder separator.
TEST(SongScan, ShiftJisNamesWithTheByte5CKeepTheirSongsAndFiles) {
    TempFolder temp;
    const std::string category = "\x83\x5c\x83\x93\x83\x4f";   // ソング
    const std::string song = "\x95\x5c\x8e\xa6";                 // 表示
    const std::string second = "\x94\x5c";                         // 能
    // Proves the hand-written bytes are the intended characters before the scan results are judged
    // by them.
    ASSERT_EQ(Cp932ToUtf8(category), "ソング");
    const std::string folder = "data/" + category + "/" + song + "/";
    temp.Write(folder + "conf.txt", "RegG5=720\r\n");
    temp.Write(folder + "RegG5.info", Utf8ToCp932("music = 表示の曲\r\nradar0 = 46\r\n"));
    temp.Write(folder + "RegG.ski", "AchievementRate=85.23\r\nFc=1\r\n");
    temp.Write(folder + "RegG2P.ski", "AchievementRate=50.00\r\n");
    temp.Write("data/" + category + "/" + second + "/conf.txt", "NovG5=1\r\n");
    const SongLibrary library = ScanSongLibrary(temp.path());
    ASSERT_EQ(library.categories.size(), 1u);
    EXPECT_EQ(library.categories[0].name, "ソング");
    ASSERT_EQ(library.categories[0].songs.size(), 2u);
    // The lookup matches the raw bytes, as the scan stored them.
    const SongEntry* s = FindSong(library, category, song);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->levels[11], 720);
    EXPECT_EQ(s->title, "表示の曲");
    EXPECT_EQ(RadarOf(*s, 11).values[0], 46);
    EXPECT_EQ(s->records[11].rate, 8523);
    EXPECT_EQ(s->records[11].fullCombo, 1);
    EXPECT_EQ(s->recordsSecond[11].rate, 5000);
    // This name ends in 0x5C, so a trailing 5C byte must not swallow the path that follows it.
    EXPECT_EQ(FindSong(library, category, second)->levels[9], 1);
}

TEST(SongScan, GarbageFilesFallBackToDefaults) {
    TempFolder temp;
    std::string noise;
    // A fixed formula fills 100000 bytes covering every byte value. The same noise goes into
    // conf.txt, the cache file and the record file.
    for (int i = 0; i < 100000; ++i) noise += static_cast<char>((i * 7919 + 13) % 256);
    // A 100000-byte line of '=' sits before the valid key. The scan must get past it and still
    // read NovG5=2 on the next line.
    temp.Write("data/c/s/conf.txt", noise + std::string(100000, '=') + "\r\nNovG5=2\r\n");
    temp.Write("data/c/s/NovG5.info", noise);
    temp.Write("data/c/s/NovG.ski", noise);
    const SongLibrary library = ScanSongLibrary(temp.path());
    EXPECT_EQ(library.categories[0].songs[0].levels[9], 2);
}

}  // namespace
