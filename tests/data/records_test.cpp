// Record writer over a sequence of plays, and the skill table.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "library/records.h"
#include "library/skill_table.h"
#include "library/song_scan.h"
#include "temp_folder.h"

namespace {

SongLibrary LibraryWithOneSong(const TempFolder& temp) {
    temp.Write("data/Cat/Song/conf.txt", "NovG5=5.50\r\n");
    return ScanSongLibrary(temp.path());
}

RecordWriteInput Play(double rate, int fullCombo, int perfect) {
    RecordWriteInput in;
    in.chartCode = 9;
    in.rate = rate;
    in.fullCombo = fullCombo;
    in.perfect = perfect;
    in.great = 2;
    in.good = 3;
    in.poor = 4;
    in.miss = 5;
    in.maxCombo = 6;
    return in;
}

std::string RecordText(const char* rate, int fc, int perfect, int rest = 1) {
    return std::string("AchievementRate=") + rate + "\r\nFc=" + std::to_string(fc) + "\r\nClear=1\r\nPerfect=" +
           std::to_string(perfect) + "\r\nGreat=" + (rest ? "2" : "0") + "\r\nGood=" + (rest ? "3" : "0") +
           "\r\nPoor=" + (rest ? "4" : "0") + "\r\nMiss=" + (rest ? "5" : "0") + "\r\nMaxCombo=" +
           (rest ? "6" : "0") + "\r\n";
}

// A song in folders named ソング (83 5C 83 93 83 4F) and 表示 (95 5C 8E A6): the record is written
// beside its chart, and a better stored record there is read back.
TEST(RecordWriter, ShiftJisFolderNamesKeepTheirRecords) {
    TempFolder temp;
    const std::string folder = "data/\x83\x5c\x83\x93\x83\x4f/\x95\x5c\x8e\xa6/";
    temp.Write(folder + "conf.txt", "NovG5=5.50\r\n");
    SongLibrary library = ScanSongLibrary(temp.path());
    ASSERT_EQ(library.categories.size(), 1u);
    ASSERT_EQ(library.categories[0].songs.size(), 1u);
    EXPECT_EQ(RecordWriter(library, Play(72.4, 0, 100), temp.path()), RecordWriteOutcome::kWritten);
    EXPECT_EQ(temp.Read(folder + "NovG.ski"), RecordText("72.40", 0, 100));
    RecordWriter(library, Play(60.0, 1, 50), temp.path());
    EXPECT_EQ(temp.Read(folder + "NovG.ski"), RecordText("72.40", 1, 100));
}

TEST(RecordWriter, SequenceOfPlaysKeepsTheBestAndTheFullCombo) {
    TempFolder temp;
    SongLibrary library = LibraryWithOneSong(temp);
    ChartRecord& record = library.categories[0].songs[0].records[9];
    ASSERT_EQ(record.rate, -1);
    const std::string file = "data/Cat/Song/NovG.ski";

    // First play: written as played; 72.4 % is 7240 hundredths.
    EXPECT_EQ(RecordWriter(library, Play(72.4, 0, 100), temp.path()), RecordWriteOutcome::kWritten);
    EXPECT_EQ(temp.Read(file), RecordText("72.40", 0, 100));
    EXPECT_EQ(record.rate, 7240);

    // A worse full-combo play: the better play stays whole, the full combo is added.
    RecordWriter(library, Play(60.0, 1, 50), temp.path());
    EXPECT_EQ(temp.Read(file), RecordText("72.40", 1, 100));
    EXPECT_EQ(record.rate, 7240);

    // A better play without full combo: new rate and counts, the stored full combo is never lost.
    RecordWriter(library, Play(90.5, 0, 120), temp.path());
    EXPECT_EQ(temp.Read(file), RecordText("90.50", 1, 120));
    EXPECT_EQ(record.rate, 9050);

    // 90.49 is worse than 90.50 although both are 90 in whole per cent.
    RecordWriter(library, Play(90.49, 0, 1), temp.path());
    EXPECT_EQ(temp.Read(file), RecordText("90.50", 1, 120));
    EXPECT_EQ(record.rate, 9050);
}

TEST(RecordWriter, AutoAndMusicSpeedRules) {
    struct Case {
        const char* name;
        int autoValue, mspeed;
        double rate;
        const char* expected;   // nullptr: nothing written
        int counts;             // 1: play counts, 0: zeros
    };
    const Case cases[] = {
        {"manual", 0, 100, 85.23, "85.23", 1},   {"wailing auto stores counts", 4, 100, 85.0, "85.00", 1},
        {"neck auto stores zeros", 1, 100, 45.0, "45.00", 0}, {"pick auto stores zeros", 2, 100, 5.5, " 5.50", 0},
        {"full auto stores nothing", 3, 100, 99.0, nullptr, 0}, {"slow music stores nothing", 0, 90, 99.0, nullptr, 0},
        {"fast music stores", 0, 150, 100.0, "100.00", 1},
    };
    for (const Case& c : cases) {
        TempFolder temp;
        SongLibrary library = LibraryWithOneSong(temp);
        RecordWriteInput in = Play(c.rate, 0, 7);
        in.autoValue = c.autoValue;
        in.mspeed = c.mspeed;
        RecordWriter(library, in, temp.path());
        if (c.expected == nullptr) {
            EXPECT_FALSE(temp.Exists("data/Cat/Song/NovG.ski")) << c.name;
            EXPECT_EQ(library.categories[0].songs[0].records[9].rate, -1) << c.name;
        } else {
            EXPECT_EQ(temp.Read("data/Cat/Song/NovG.ski"), RecordText(c.expected, 0, c.counts ? 7 : 0, c.counts))
                << c.name;
        }
    }
}

TEST(RecordWriter, UnwritableFileLeavesTheOldRecordAndPlayGoesOn) {
    TempFolder temp;
    SongLibrary library = LibraryWithOneSong(temp);
    // The record path is taken by a folder: the write fails without touching it.
    temp.MakeFolder("data/Cat/Song/NovG.ski/inside");
    EXPECT_EQ(RecordWriter(library, Play(80.0, 0, 1), temp.path()), RecordWriteOutcome::kWriteFailed);
    EXPECT_TRUE(temp.Exists("data/Cat/Song/NovG.ski/inside"));
    // No temporary file is left beside it.
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(temp.path() + "/data/Cat/Song")) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 2);   // conf.txt and the folder
}

TEST(RecordWriter, ScanReadsBackWhatWasWritten) {
    TempFolder temp;
    SongLibrary library = LibraryWithOneSong(temp);
    RecordWriter(library, Play(85.23, 1, 9), temp.path());
    const SongLibrary again = ScanSongLibrary(temp.path());
    EXPECT_EQ(again.categories[0].songs[0].records[9].rate, 8523);
    EXPECT_EQ(again.categories[0].songs[0].records[9].fullCombo, 1);
}

TEST(SkillTable, SkillValue) {
    EXPECT_EQ(SkillValue(8523, 550), 9375);
    EXPECT_EQ(SkillValue(10000, 0), 0);
    EXPECT_EQ(SkillValue(10000, 2000000000), 2147483647);   // held to 32 bits
}

SongEntry SongWithRecord(int code, int32_t rate, int32_t level) {
    SongEntry song;
    for (ChartRecord& r : song.records) r = ChartRecord{-1, -1};
    song.records[code].rate = rate;
    song.levels[code] = level;
    return song;
}

TEST(SkillTable, BestChartRanksAndTotal) {
    SongLibrary library;
    SongCategory newCat{"New", "New", {}};
    SongCategory oldCat{"Old", "Old", {}};
    // 27 new songs with best values 2700, 2600, ..., 100 in reverse scan order.
    for (int i = 0; i < 27; ++i) newCat.songs.push_back(SongWithRecord(9, 100 * (i + 1), 500));
    // Old: equal values keep scan order; a record on a level-0 chart counts nothing.
    SongEntry twoCharts = SongWithRecord(10, 5000, 500);   // skill 5000
    twoCharts.records[12] = ChartRecord{10000, 0};
    twoCharts.levels[12] = 250;                            // also 5000: the earlier chart stays
    oldCat.songs.push_back(twoCharts);
    oldCat.songs.push_back(SongWithRecord(11, 5000, 500));
    oldCat.songs.push_back(SongWithRecord(13, 9000, 0));
    SongEntry noRecord = SongWithRecord(9, -1, 800);
    oldCat.songs.push_back(noRecord);
    library.categories = {newCat, oldCat};

    BuildSkillTable(library, "New");
    const auto& n = library.categories[0].songs;
    const auto& o = library.categories[1].songs;
    EXPECT_EQ(n[26].skill.best, 2700);
    EXPECT_EQ(n[26].skill.rank, 0);
    EXPECT_EQ(n[0].skill.rank, 26);
    EXPECT_EQ(n[0].skill.old, 0);
    EXPECT_EQ(o[0].skill.bestChart, 10);
    EXPECT_EQ(o[0].skill.rank, 0);
    EXPECT_EQ(o[1].skill.rank, 1);
    EXPECT_EQ(o[2].skill.best, 0);
    EXPECT_EQ(o[2].skill.bestChart, 0);
    EXPECT_EQ(o[3].skill.best, 0);
    EXPECT_EQ(o[3].skill.old, 1);
    // 25 best new: 2700 + ... + 300 = 37500; the 26th and 27th add nothing. Old: 5000 + 5000.
    EXPECT_EQ(library.TotalSkill, 37500 + 10000);

    BuildSkillTable(library, "");   // every song old: one list of 31
    EXPECT_EQ(library.categories[0].songs[0].skill.old, 1);
    EXPECT_EQ(library.TotalSkill, 5000 + 5000 + (2700 + 500) * 23 / 2);   // 2700 ... 500
}

// A record stored during the run counts in the skill table at once (the summary and the name plate
// read it), with the rate rounded once, to the hundredths the file stores: 63.544 % is stored as
// 63.54, and 6354 x 550 / 500 = 6989.4 gives 69.89, which the result must show too (the unrounded
// rate gives 69.8984, printed 69.90).
TEST(SkillTable, AStoredRecordCountsAtOnceWithTheRateRoundedOnce) {
    TempFolder temp;
    SongLibrary library = LibraryWithOneSong(temp);
    BuildSkillTable(library, "");
    const SongEntry& song = library.categories[0].songs[0];
    ASSERT_EQ(library.TotalSkill, 0);

    EXPECT_EQ(StoreResultRecord(library, Play(63.544, 0, 100), "", temp.path()), RecordWriteOutcome::kWritten);
    EXPECT_EQ(song.skill.best, 6989);
    EXPECT_EQ(song.skill.bestChart, 9);
    EXPECT_EQ(library.TotalSkill, 6989);
    EXPECT_EQ(ResultSkillValue(63.544, 550), 6989);

    // A worse play leaves the skill; a better one raises it (72.40 % x 5.50 = 79.64).
    StoreResultRecord(library, Play(60.0, 0, 1), "", temp.path());
    EXPECT_EQ(library.TotalSkill, 6989);
    StoreResultRecord(library, Play(72.4, 0, 1), "", temp.path());
    EXPECT_EQ(library.TotalSkill, 7964);
    // The category named as NewVer puts the song in the new list; the total is the same.
    StoreResultRecord(library, Play(10.0, 0, 1), "Cat", temp.path());
    EXPECT_EQ(song.skill.old, 0);
    EXPECT_EQ(library.TotalSkill, 7964);
}

}  // namespace
