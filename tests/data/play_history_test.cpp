// The play history file in a real temporary folder: lines written and read back, odd folder names,
// broken lines skipped, plays added across loads, and the summaries the screens show.
#include <gtest/gtest.h>

#include "kit/files.h"
#include "library/play_history.h"
#include "tests/data/temp_folder.h"

namespace {

// Play fixes the score, hit counts, combo and auto value, so each test varies only the stamp, song
// path, chart code, rate and clear.
PlayRecord Play(int64_t stamp, const std::string& path, int32_t chart, int32_t rate, int32_t clear = 1) {
    PlayRecord p;
    p.stamp = stamp;
    p.songPath = path;
    p.chartCode = chart;
    p.score = 123456;
    p.rateHundredths = rate;
    p.perfect = 90;
    p.great = 5;
    p.good = 3;
    p.poor = 1;
    p.miss = 1;
    p.maxCombo = 77;
    p.clear = clear;
    p.autoValue = 0;
    return p;
}

TEST(PlayHistory, LinesAreAsciiAndReadBackExactly) {
    const PlayRecord p = Play(20261214223105, "Rock 100%/夜の\tsong\x82\xA0", 13, 8523);
    const std::string line = FormatPlayRecord(p);
    // The line is twelve tab-separated numbers (stamp, chart, score, rate, perfect, great, good,
    // poor, miss, combo, clear, auto), then the path, then CRLF; in the path, space, percent, tab
    // and every non-ASCII byte become %XX escapes, while letters and the slash stay as they are.
    EXPECT_EQ(line, "20261214223105\t13\t123456\t8523\t90\t5\t3\t1\t1\t77\t1\t0\t"
                    "Rock%20100%25/%E5%A4%9C%E3%81%AE%09song%82%A0\r\n");
    PlayRecord back;
    // Parsing reverses the escapes, so the raw bytes at the end of the path come back unchanged.
    ASSERT_TRUE(ParsePlayRecord(line, back));
    EXPECT_EQ(back.songPath, p.songPath);
    EXPECT_EQ(back.stamp, p.stamp);
    EXPECT_EQ(back.rateHundredths, 8523);
    EXPECT_EQ(back.maxCombo, 77);

    const char* const broken[] = {
        "",
        "20261214223105\t13\t1\t2\t3\t4\t5\t6\t7\t8\t1\t0\t",          // no song
        "20261214223105\t3\t1\t2\t3\t4\t5\t6\t7\t8\t1\t0\tCat/Song",   // not a five-button chart
        "20261214223105\t13\t1\t2\t3\tx\t5\t6\t7\t8\t1\t0\tCat/Song",  // not a number
        "20261214223105\t13\t1\t2\t3\t4\t5\t6\t7\t8\t1\t0\tCat/%G1",   // bad escape
        "2026121422310",                                                // cut short
    };
    for (const char* line2 : broken) EXPECT_FALSE(ParsePlayRecord(line2, back)) << line2;
}

TEST(PlayHistory, PlaysAreAddedToTheFileAndSurviveALoad) {
    TempFolder folder;
    const std::string path = folder.path() + "/conf/history.txt";
    ASSERT_TRUE(MakeFolders(folder.path() + "/conf"));
    PlayHistory history = LoadPlayHistory(path);
    EXPECT_TRUE(history.plays.empty());
    // Each AddPlay appends to the in-memory list and to the file at path.
    ASSERT_TRUE(AddPlay(history, Play(20261201100000, "A/one", 9, 5000), path));
    ASSERT_TRUE(AddPlay(history, Play(20261202100000, "A/two", 9, 6000, 0), path));

    // A line of garbage and a last line without its end, as another program might leave them.
    ASSERT_TRUE(WriteFileAtomic(path, *ReadWholeFile(path) + "garbage\r\n" +
                                          "20261203100000\t9\t1\t7000\t1\t0\t0\t0\t0\t1\t1\t0\tA/one"));
    // On load, the garbage line is skipped but the last line without its end is kept, so the count
    // is the two added plays plus one.
    history = LoadPlayHistory(path);
    ASSERT_EQ(history.plays.size(), 3u);
    ASSERT_TRUE(AddPlay(history, Play(20261204100000, "A/one", 11, 9000), path));
    const PlayHistory again = LoadPlayHistory(path);
    ASSERT_EQ(again.plays.size(), 4u);
    // Plays keep file order: index 2 is the line added by hand, and index 3 is the play added
    // after the reload.
    EXPECT_EQ(again.plays[2].rateHundredths, 7000);
    EXPECT_EQ(again.plays[3].chartCode, 11);
    EXPECT_EQ(again.plays[1].clear, 0);
}

TEST(PlayHistory, AFileThatCannotBeReadIsNeverWrittenOver) {
    TempFolder folder;
    const std::string path = folder.path() + "/history.txt";
    // A folder now stands at the file's path, so the load cannot read it.
    ASSERT_TRUE(MakeFolders(path));   // a folder where the file should be
    PlayHistory history = LoadPlayHistory(path);
    // The write fails, but the play stays in memory and the folder is left in place.
    EXPECT_FALSE(AddPlay(history, Play(20261201100000, "A/one", 9, 5000), path));
    EXPECT_EQ(history.plays.size(), 1u);   // kept for this run
    EXPECT_TRUE(IsFolder(path));
}

TEST(PlayHistory, ChartSummaryAndLastPlayed) {
    std::vector<PlayRecord> plays;
    // Eight plays of chart 13 with rising stamps and rates 0, 1000 … 7000.
    for (int i = 0; i < 8; ++i) plays.push_back(Play(20261201000000 + i, "A/one", 13, 1000 * i));
    plays.push_back(Play(20261210000000, "A/one", 15, 9900));
    plays.push_back(Play(20261205000000, "B/two", 13, 100));
    const ChartPlays summary = PlaysOfChart(plays, "A/one", 13);
    EXPECT_EQ(summary.playCount, 8);
    // Only the five newest of the eight are kept, so the rates run from 7000 down to 3000.
    ASSERT_EQ(summary.latest.size(), 5u);
    EXPECT_EQ(summary.latest[0].rateHundredths, 7000);   // newest first
    EXPECT_EQ(summary.latest[4].rateHundredths, 3000);
    EXPECT_EQ(PlaysOfChart(plays, "A/one", 9).playCount, 0);
    const auto last = LastPlayedBySong(plays);
    // The newest stamp counts across charts, so the chart 15 play wins here.
    EXPECT_EQ(last.at("A/one"), 20261210000000);
    EXPECT_EQ(last.at("B/two"), 20261205000000);
    EXPECT_EQ(last.count("C/three"), 0u);
}

}  // namespace
