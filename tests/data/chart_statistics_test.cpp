// Chart statistics (radar values) and the cache file they are written to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/text_encoding.h"
#include "library/chart_statistics.h"
#include "library/song_scan.h"
#include "play/chart_parse.h"
#include "temp_folder.h"

namespace {

struct Chart {
    std::vector<int32_t> positions;
    std::vector<NoteRecord> notes;
};

Chart FromText(const std::string& text, int hiSpeed = 10) {
    ChartContext chart;
    EXPECT_EQ(ParseChartText(text, 120, hiSpeed, false, chart).error, 0);
    return {chart.notePositions, chart.notes};
}

// Notes of the given lane masks at the given positions.
Chart FromMasks(const std::vector<int32_t>& positions, const std::vector<int>& masks) {
    Chart chart{positions, {}};
    for (const int mask : masks) {
        NoteRecord note;
        for (int lane = 0; lane < kLaneCount; ++lane) note.lanes[lane] = (mask >> lane) & 1;
        chart.notes.push_back(note);
    }
    return chart;
}

RadarValues Radar(const Chart& chart, int hiSpeed = 10) {
    return ComputeRadarValues(chart.positions, chart.notes, hiSpeed);
}

TEST(ChartStatistics, FourQuartersByHand) {
    // r4 g4 b4 y4 at 120 bpm, hi-speed 1.0: positions 0, 57, 114, 171; masks 1, 2, 4, 8; gaps 570.
    // radar0 = 4 * 10 * 200 / 171 = 46.
    // radar1: notes 1 and 2 lie within 1400 of note 0 (570, 1140): S = 180 + 180 = 360. Sliding from
    //   note 3: S = 540, L = 114 - 1400; 57 > |0 - L| is false, so nothing leaves; M = 540;
    //   (540 / 40) * 10 / 40 = 13 * 10 / 40 = 3.
    // radar2: one run of 4 notes at 570; value 4 * (1700 / 570)^3 / 2739 = 0.04 -> 0.
    // radar3: only Y moves the hand (low -> middle): f = 1; A = 10 * 1000 / 171 = 58; B = 600 / 4 = 150;
    //   sqrt(8700) = 93.
    // radar4: three single -> single changes, 20000 / 570 = 35 each: 105 / 4 = 26.
    // radar5: 3 * (17000 / 570) / 4 = 3 * 29 / 4 = 21.
    const RadarValues r = Radar(FromText("r4g4b4y4"));
    EXPECT_EQ(r.values, (std::array<int32_t, 6>{46, 3, 0, 93, 26, 21}));
}

TEST(ChartStatistics, TwoRunClassesByHand) {
    // Seven R notes at 0, 10, 20, 30, 60, 90, 120 (hi-speed 1.0): gaps 100, 100, 100, 300, 300, 300.
    // radar0 = 7 * 10 * 200 / 120 = 116. radar1: all within 1400 of the first: 6 * 100 = 600;
    //   (600 / 40) * 10 / 40 = 3.
    // radar2: runs (100, 4 notes) then (300, 4 notes), inserted in interval order. Merged: class 1
    //   (100 * 4 + 300 * 4) / 8 = 200 with 8, classes 2 and 3 the same. Values: class 0
    //   (4 * 17000 / 100) / 212 = 3; the others 8 * 8.5^3 / 2739 = 1. radar2 = 3.
    // radar3 and radar4: no hand movement, no mask change: 0. radar5 = 3 * (17000 / 100) / 4 = 127.
    const RadarValues r = Radar(FromMasks({0, 10, 20, 30, 60, 90, 120}, {1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(r.values, (std::array<int32_t, 6>{116, 3, 3, 0, 0, 127}));
}

TEST(ChartStatistics, DangerWindowDropsNotesThatFallBehind) {
    // Masks 1, 2, 2, 4 at 0, 100, 1300, 1500: growing stops at note 2 (S = 180). Sliding: note 2
    // adds 100 (S 280, L -1300 -> -100); note 3 adds 180 and its step 200 exceeds |0 - L| = 100,
    // so the change into note 1 (180) leaves: S = 280. M = 280; (280 / 40) * 10 / 40 = 1.
    // Without the drop M would be 460 and radar1 2.
    EXPECT_EQ(Radar(FromMasks({0, 100, 1300, 1500}, {1, 2, 2, 4})).values[1], 1);
}

TEST(ChartStatistics, DangerWeighsRepeatsLessThanChanges) {
    // Five notes 10 pixels apart all fall in the first window: four changes.
    EXPECT_EQ(Radar(FromMasks({0, 10, 20, 30, 40}, {1, 1, 1, 1, 1})).values[1], (400 / 40) * 10 / 40);
    EXPECT_EQ(Radar(FromMasks({0, 10, 20, 30, 40}, {1, 2, 1, 2, 1})).values[1], (720 / 40) * 10 / 40);
}

TEST(ChartStatistics, ConstantGapIsOneRunCappedAt160) {
    std::vector<int32_t> positions;
    std::vector<int> masks;
    for (int i = 0; i < 200; ++i) {
        positions.push_back(i * 10);   // gap 100 at hi-speed 1.0
        masks.push_back(1);
    }
    const RadarValues r = Radar(FromMasks(positions, masks));
    EXPECT_EQ(r.values[2], (160 * 17000 / 100) / 212);
    EXPECT_EQ(r.values[5], 3 * (17000 / 100) / 4);
}

TEST(ChartStatistics, SlideCountsHandMovements) {
    // R -> P -> R: 2 + 2. A = 10 * 4 * 1000 / 200 = 200, B = 4 * 600 / 3 = 800, sqrt(160000) = 400.
    EXPECT_EQ(Radar(FromMasks({0, 100, 200}, {1, 16, 1})).values[3], 400);
    // R -> Y -> P -> G: 1 + 1 + 1. A = 30000 / 300 = 100, B = 1800 / 4 = 450, sqrt(45000) = 212.
    EXPECT_EQ(Radar(FromMasks({0, 100, 200, 300}, {1, 8, 16, 2})).values[3], 212);
}

TEST(ChartStatistics, TechniqueByChordSizeChange) {
    // Single -> triple at gap 100 adds 40000 / 100 = 400; over two notes 200.
    EXPECT_EQ(Radar(FromMasks({0, 10}, {1, 7})).values[4], 200);
    // Open note (size 1, mask 0) -> single: same size, 20000 / 100.
    Chart open = FromMasks({0, 10}, {0, 2});
    open.notes[0].open = 1;
    EXPECT_EQ(Radar(open).values[4], 20000 / 100 / 2);
    // A note with no lane and no open flag ("[]", size 0) after a pair: the sizes differ by 2 and
    // one is 0, so the change weighs 26666: 26666 / 100 = 266 over two notes 133.
    EXPECT_EQ(Radar(FromMasks({0, 10}, {3, 0})).values[4], 26666 / 100 / 2);
    // Pair -> size 0 -> pair one pixel apart at hi-speed 10.0 (gap 1): (26666 + 26666) / 3 = 17777,
    // which any other weight changes.
    EXPECT_EQ(Radar(FromMasks({0, 1, 2}, {3, 0, 3}), 100).values[4], 17777);
}

TEST(ChartStatistics, DegenerateChartsStayZero) {
    const std::array<int32_t, 6> zeros{};
    EXPECT_EQ(Radar(FromMasks({}, {})).values, zeros);
    EXPECT_EQ(Radar(FromMasks({50}, {1})).values, zeros);
    // All notes on one position: no span, no gap; nothing divides by zero.
    const RadarValues same = Radar(FromMasks({0, 0, 0}, {1, 2, 4}));
    EXPECT_EQ(same.values[0], 0);
    EXPECT_EQ(same.values[3], 0);
    EXPECT_EQ(same.values[4], 0);
}

TEST(ChartStatistics, LongChartByHand) {
    // 20000 singles 10 pixels apart (gap 100 at hi-speed 1.0) cycling R, Y, P, G; span 199990.
    // radar0 = 20000 * 10 * 200 / 199990 = 200.
    // radar1: the window holds the changes of 1400 pixels, 140 of them at 180: M = 25200;
    //   (25200 / 40) * 10 / 40 = 157.
    // radar2: one run of 20000 notes at 100, capped at 160: (160 * 17000 / 100) / 212 = 128 in every
    //   merged class.
    // radar3: R -> Y -> P -> G -> R ... moves the hand at every note: f = 19999; A = 10 * 19999 * 1000
    //   / 199990 = 1000; B = 19999 * 600 / 20000 = 599; sqrt(599000) = 773.
    // radar4: 19999 single -> single changes of 20000 / 100 = 200: 3999800 / 20000 = 199.
    // radar5: 3 * (17000 / 100) / 4 = 127.
    // (The time it takes per note is measured in bench/data_bench.cpp.)
    std::vector<int32_t> positions;
    std::vector<int> masks;
    for (int i = 0; i < 20000; ++i) {
        positions.push_back(i * 10);
        masks.push_back(std::array<int, 4>{1, 8, 16, 2}[i % 4]);
    }
    const RadarValues r = Radar(FromMasks(positions, masks));
    EXPECT_EQ(r.values, (std::array<int32_t, 6>{200, 157, 128, 773, 199, 127}));
}

SongLibrary OneSongLibrary() {
    SongLibrary library;
    SongCategory category;
    category.folderName = category.name = "Cat";
    SongEntry song;
    song.folderName = "Song";
    ResetSongTexts(song);
    song.title = "曲名";
    song.reading = "きょくめい";
    song.artist = "Artist";
    song.designer = "Designer";
    song.comment = "lost on rewrite";
    song.bpmText = "120-150";
    song.levels[11] = 550;
    category.songs.push_back(song);
    library.categories.push_back(category);
    return library;
}

TEST(ChartStatistics, UpdateMeasuresOnceAndWritesTheCacheFile) {
    TempFolder temp;
    temp.MakeFolder("data/Cat/Song");
    SongLibrary library = OneSongLibrary();
    ChartContext chart;
    ParseChartText("r4g4b4y4", 120, 10, false, chart);
    chart.categoryIndex = 0;
    chart.songIndex = 0;
    chart.chartCode = 11;

    EXPECT_EQ(UpdateChartStatistics(library, chart, temp.path()), 0);
    EXPECT_EQ(RadarOf(library.categories[0].songs[0], 11).values[0], 46);
    const std::string expected = Utf8ToCp932(
        "music = 曲名\r\nmusich = きょくめい\r\nartist = Artist\r\ndesigner = Designer\r\nbpm = 120-150\r\n"
        "lv =   5.50\r\nradar0 = 46\r\nradar1 = 3\r\nradar2 = 0\r\nradar3 = 93\r\nradar4 = 26\r\nradar5 = 21\r\n");
    EXPECT_EQ(temp.Read("data/Cat/Song/RegG5.info"), expected);

    // Once radar0 is set (here: edited by hand), playing again changes nothing.
    RadarOf(library.categories[0].songs[0], 11).values[0] = 7;
    temp.Write("data/Cat/Song/RegG5.info", "kept");
    EXPECT_EQ(UpdateChartStatistics(library, chart, temp.path()), 1);
    EXPECT_EQ(temp.Read("data/Cat/Song/RegG5.info"), "kept");
    EXPECT_EQ(RadarOf(library.categories[0].songs[0], 11).values[0], 7);
}

// A folder name with characters Shift_JIS cannot hold (a UTF-8 "Café"): the cache file gets what
// Shift_JIS can hold, and the next scan still shows the folder's own name, not "Caf?".
TEST(ChartStatistics, TitleWithoutAShiftJisFormKeepsTheFolderName) {
    TempFolder temp;
    SongLibrary library = OneSongLibrary();
    SongEntry& song = library.categories[0].songs[0];
    song.folderName = "Café";
    ResetSongTexts(song);
    song.artist = "Café Trio";   // no folder name: written as far as Shift_JIS goes
    temp.Write("data/Cat/Café/conf.txt", "RegG5=5.50\r\n");
    ASSERT_TRUE(WriteInfoFile(library, 0, 0, 11, temp.path()));
    const std::string info = temp.Read("data/Cat/Café/RegG5.info");
    EXPECT_EQ(info.substr(0, info.find("bpm")), "music = \r\nmusich = \r\nartist = Caf? Trio\r\ndesigner = \r\n");

    const SongLibrary scanned = ScanSongLibrary(temp.path());
    const SongEntry& again = scanned.categories[0].songs[0];
    EXPECT_EQ(again.title, "Café");
    EXPECT_EQ(again.reading, "Café");
    EXPECT_EQ(again.levels[11], 550);
}

TEST(ChartStatistics, UnwritableCacheFileKeepsTheValuesInTheLibrary) {
    TempFolder temp;   // no song folder: the file cannot be created
    SongLibrary library = OneSongLibrary();
    ChartContext chart;
    ParseChartText("r4g4b4y4", 120, 10, false, chart);
    chart.chartCode = 11;
    EXPECT_EQ(UpdateChartStatistics(library, chart, temp.path()), 0);
    EXPECT_EQ(RadarOf(library.categories[0].songs[0], 11).values[0], 46);
    EXPECT_FALSE(temp.Exists("data/Cat/Song/RegG5.info"));
}

}  // namespace
